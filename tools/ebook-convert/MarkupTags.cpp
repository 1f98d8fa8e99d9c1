/*
 * Scans raw markup text for tag names and attribute values, and uses them for two whole-document
 * edits: lower-casing element and attribute names, and rewriting the character sets declared in
 * meta elements to utf-8. TagName and FindAttribute do the reading. DeclareUtf8 drives them
 * through ForEachTag, collects value ranges in document order, and then replaces them from the
 * last to the first so that earlier offsets stay valid. LowerCaseNames changes single bytes of a
 * copy in place, so its positions never shift.
 */
#include "MarkupTags.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

namespace mobibook {

std::string TagName(const std::string& text, size_t lt)
{
    size_t at = lt + 1;
    if (at < text.size() && text[at] == '/')
        ++at;
    size_t end = at;
    while (end < text.size() && (isalnum(static_cast<unsigned char>(text[end])) || text[end] == ':'))
        ++end;
    // The name must be followed by a space, '/' or '>': "<br/>" gives "br", but "<a=1>" and a name
    // that runs to the end of the text give "".
    if (end == at || end >= text.size() || !strchr(" \t\r\n/>", text[end]))
        return {};
    return text.substr(at, end - at);
}

bool FindAttribute(const std::string& text, size_t from, size_t to, const char* name, Attribute& found)
{
    const size_t n = strlen(name);
    // The name is matched one byte after `at`, so the whole name must fit before `to`.
    for (size_t at = from; at + n < to; ++at) {
        // Skipping quoted values keeps a value such as title="x src=y" from being read as an
        // attribute.
        if (text[at] == '"' || text[at] == '\'') { // a quoted value: no attribute starts inside it
            const size_t close = text.find(text[at], at + 1);
            if (close == std::string::npos || close >= to)
                return false;
            at = close;
            continue;
        }
        // The match needs whitespace before it and ignores case. A longer name such as "srcset" is
        // rejected below, because '=' does not follow "src".
        if (!isspace(static_cast<unsigned char>(text[at])) || strncasecmp(text.c_str() + at + 1, name, n) != 0)
            continue;
        size_t p = at + 1 + n;
        while (p < to && isspace(static_cast<unsigned char>(text[p])))
            ++p;
        if (p >= to || text[p] != '=')
            continue;
        ++p;
        while (p < to && isspace(static_cast<unsigned char>(text[p])))
            ++p;
        size_t valueStart = p, valueEnd;
        if (p < to && (text[p] == '"' || text[p] == '\'')) {
            valueStart = p + 1;
            valueEnd = text.find(text[p], valueStart);
            if (valueEnd == std::string::npos || valueEnd >= to)
                valueEnd = to;
            // This is one past the closing quote, or `to` when the quote is never closed inside
            // the tag.
            found.end = valueEnd < to ? valueEnd + 1 : to;
        } else {
            valueEnd = p;
            // A bare value ends at whitespace or '>'.
            while (valueEnd < to && !isspace(static_cast<unsigned char>(text[valueEnd])) && text[valueEnd] != '>')
                ++valueEnd;
            found.end = valueEnd;
        }
        // The start is the space before the name, so erasing [start, end) removes the attribute
        // together with its leading space.
        found.start = at;
        found.value = text.substr(valueStart, valueEnd - valueStart);
        return true;
    }
    return false;
}

std::string LowerCaseNames(const std::string& markup)
{
    std::string out = markup;
    size_t at = 0;
    while ((at = out.find('<', at)) != std::string::npos) {
        // A comment is skipped whole; an unterminated one ends the scan.
        if (out.compare(at, 4, "<!--") == 0) {
            const size_t end = out.find("-->", at);
            at = end == std::string::npos ? out.size() : end + 3;
            continue;
        }
        const std::string name = TagName(out, at);
        if (name.empty()) { // a declaration, a processing instruction or a lone '<'
            ++at;
            continue;
        }
        // The name, then every attribute name up to the tag's end; quoted values are skipped.
        bool inName = true;
        for (++at; at < out.size() && out[at] != '>'; ++at) {
            const char c = out[at];
            if (c == '"' || c == '\'') {
                const size_t close = out.find(c, at + 1);
                // An unterminated quote moves to the last byte, so the loop ends.
                at = close == std::string::npos ? out.size() - 1 : close;
                inName = false;
            } else if (c == '=') {
                inName = false;
            } else if (isspace(static_cast<unsigned char>(c))) {
                // An attribute name may follow, unless this space leads to a bare value.
                size_t next = at;
                while (next + 1 < out.size() && isspace(static_cast<unsigned char>(out[next + 1])))
                    ++next;
                // In "a= b" the space follows '=', so "b" is a value and is kept as it is. In "a
                // =b" the space follows a name, and the '=' then clears inName.
                inName = out[at - 1] != '=';
                at = next;
            } else if (inName) {
                // For example, "<P CLASS=Intro>" becomes "<p class=Intro>".
                out[at] = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            }
        }
    }
    return out;
}

std::string DeclareUtf8(const std::string& markup)
{
    std::string out = markup;
    // Edits from the end, so that earlier positions stay valid.
    std::vector<std::pair<size_t, size_t>> values; // where a declared set starts and ends
    ForEachTag(markup, "meta", [&](size_t lt, size_t gt) {
        Attribute attribute;
        if (FindAttribute(markup, lt, gt, "charset", attribute)) {
            // An empty value is left alone.
            if (attribute.value.empty())
                return;
            // The value's offset in the markup is found by searching from the attribute's start.
            const size_t at = markup.find(attribute.value, attribute.start);
            values.emplace_back(at, at + attribute.value.size());
        } else if (FindAttribute(markup, lt, gt, "content", attribute)) {
            const size_t content = markup.find(attribute.value, attribute.start);
            const char* found = strcasestr(attribute.value.c_str(), "charset=");
            if (!found)
                return;
            // The 8 skips "charset=". For content="text/html; charset=windows-1252", the range
            // runs from the 'w' to the end of the value, or to an earlier ';' or space.
            const size_t start = content + size_t(found - attribute.value.c_str()) + 8;
            size_t end = start;
            while (end < content + attribute.value.size() && markup[end] != ';' && !isspace(static_cast<unsigned char>(markup[end])))
                ++end;
            values.emplace_back(start, end);
        }
    });
    // Ranges were appended in document order, so replacing them in reverse leaves the earlier ones
    // unshifted.
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        out.replace(it->first, it->second - it->first, "utf-8");
    return out;
}

} // namespace mobibook
