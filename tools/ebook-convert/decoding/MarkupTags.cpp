/*
 * Scans markup held as a string for tags and attributes without building a tree. TagEnd finds
 * where a tag, comment or CDATA section ends while honouring quoted values. NextTag builds on it
 * to yield each element tag with a lower-cased name, stepping over comments, declarations and
 * stray '<'. FindAttribute reads one attribute within a span. The editing helpers return altered
 * copies, and FindBody and ForEachStyleElement locate the regions that other passes work in.
 */
#include "MarkupTags.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <string_view>
#include <utility>
#include <vector>

namespace markuptags {

namespace {

// HTML's white space; isspace() asks the locale for every byte, which the walks over a whole
// book's markup felt.
inline bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f'; }

} // namespace

bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix)
{
    const size_t n = strlen(prefix);
    return text.size() - at >= n && strncasecmp(text.c_str() + at, prefix, n) == 0;
}

// A '<' opens markup only before a letter, '/', '!' or '?'; "a < b" and "<3" are text.
bool OpensMarkup(const std::string& markup, size_t lt)
{
    const char next = lt + 1 < markup.size() ? markup[lt + 1] : '\0';
    return isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!' || next == '?';
}

// Returns the index just past the closing '>', "-->" or "]]>", or npos when `lt` does not open
// markup or nothing ends it before `to`. Example: <a title='x>y'> ends after the last '>', since
// the first sits inside a quoted value.
size_t TagEnd(const std::string& markup, size_t lt, size_t to)
{
    to = std::min(to, markup.size());
    if (lt + 1 >= to || !OpensMarkup(markup, lt))
        return std::string::npos;
    const char next = markup[lt + 1];
    if (next == '!' && (StartsWithNoCase(markup, lt, "<!--") || StartsWithNoCase(markup, lt, "<![CDATA["))) {
        // Searched no further than `to`: a caller that walks a stretch of the markup must not pay
        // for the rest of the markup at every "<!--" in it.
        const size_t end = std::string_view(markup.data(), to).find(markup[lt + 2] == '-' ? "-->" : "]]>", lt);
        return end == std::string::npos ? std::string::npos : end + 3;
    }
    // As an HTML parser reads a tag: a quote opens a quoted value only where a value starts,
    // after '='; an apostrophe in a bare value (title=it's) or a name is part of it.
    char quote = 0;
    bool valueStarts = false;
    for (size_t i = lt + 1; i < to; ++i) {
        const char c = markup[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '>') {
            return i + 1;
        } else if ((c == '"' || c == '\'') && valueStarts) {
            quote = c;
            valueStarts = false;
        } else if (c == '=') {
            // White space after '=' keeps a value pending, so title= "x" is still quoted.
            valueStarts = true;
        } else if (!IsSpace(c)) {
            valueStarts = false;
        }
    }
    return std::string::npos;
}

// The table must stay sorted for binary_search; the length check also keeps every lowered name
// inside the 8-byte buffer.
bool IsVoidElement(const std::string& name)
{
    static const std::string_view names[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", // sorted
                                             "link", "meta", "param", "source", "track", "wbr"};
    if (name.size() < 2 || name.size() > 6)
        return false;
    char lower[8];
    for (size_t i = 0; i < name.size(); ++i)
        lower[i] = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    return std::binary_search(std::begin(names), std::end(names), std::string_view(lower, name.size()));
}

// The name after "<" or "</", made of letters, digits and ':', which must be followed by white
// space, '/' or '>'; otherwise "", as for "<!DOCTYPE" or a "<p" that ends the text.
std::string TagName(const std::string& text, size_t lt)
{
    size_t at = lt + 1;
    if (at < text.size() && text[at] == '/')
        ++at;
    size_t end = at;
    while (end < text.size() && (isalnum(static_cast<unsigned char>(text[end])) || text[end] == ':'))
        ++end;
    if (end == at || end >= text.size() || !strchr(" \t\r\n/>", text[end]))
        return {};
    return text.substr(at, end - at);
}

// Finds the first element tag at or after `pos`; false when none remains or the next one never
// closes.
bool NextTag(const std::string& markup, size_t pos, Tag& tag)
{
    while (true) {
        const size_t lt = markup.find('<', pos);
        if (lt == std::string::npos || lt + 1 >= markup.size())
            return false;
        const char first = markup[lt + 1];
        if (StartsWithNoCase(markup, lt, "<!--")) {
            pos = TagEnd(markup, lt);
            if (pos == std::string::npos)
                return false;
            continue;
        }
        const bool closing = first == '/';
        const char nameStart = closing && lt + 2 < markup.size() ? markup[lt + 2] : first;
        // Covers "<!", "<?" and a '<' not followed by a letter, including "</" before a
        // non-letter.
        if (first == '!' || first == '?' || !isalpha(static_cast<unsigned char>(nameStart))) {
            pos = lt + 1; // a declaration, or a "<" that is text
            continue;
        }
        const size_t end = TagEnd(markup, lt);
        if (end == std::string::npos)
            return false;
        const size_t gt = end - 1;
        // The name stops at white space, '/' or the '>', so "<br/>" yields "br".
        size_t nameEnd = lt + (closing ? 2 : 1);
        while (nameEnd < gt && !IsSpace(markup[nameEnd]) && markup[nameEnd] != '/')
            ++nameEnd;
        tag.begin = lt;
        tag.end = end;
        tag.name.assign(markup, lt + (closing ? 2 : 1), nameEnd - lt - (closing ? 2 : 1));
        for (char& c : tag.name)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        tag.closing = closing;
        // Self-closing means written with "/>" or a void element such as <img>.
        tag.selfClosing = !closing && (markup[gt - 1] == '/' || IsVoidElement(tag.name));
        return true;
    }
}

// An attribute name counts only after white space and not as the start of a longer name; quoted
// values are jumped over so nothing inside them matches. A name with no '=' is skipped or reported
// with an empty value according to `valueless`. An unquoted value ends at white space or '>', and
// an unclosed quote runs to `to`.
bool FindAttribute(const std::string& text, size_t from, size_t to, const char* name, Attribute& found,
                   Valueless valueless)
{
    const size_t n = strlen(name);
    // `at + n < to` leaves room for the white space and the whole name.
    for (size_t at = from; at + n < to; ++at) {
        if (text[at] == '"' || text[at] == '\'') { // a quoted value: no attribute starts inside it
            const size_t close = text.find(text[at], at + 1);
            if (close == std::string::npos || close >= to)
                return false;
            at = close;
            continue;
        }
        if (!IsSpace(text[at]) || strncasecmp(text.c_str() + at + 1, name, n) != 0)
            continue;
        size_t p = at + 1 + n;
        if (p < to && (isalnum(static_cast<unsigned char>(text[p])) || text[p] == '-'))
            continue; // a longer name
        while (p < to && IsSpace(text[p]))
            ++p;
        if (p >= to || text[p] != '=') {
            if (valueless == Valueless::Skipped)
                continue;
            found.start = at;
            found.end = found.valueBegin = found.valueEnd = p;
            found.value.clear();
            return true;
        }
        ++p;
        while (p < to && IsSpace(text[p]))
            ++p;
        size_t valueStart = p, valueEnd;
        if (p < to && (text[p] == '"' || text[p] == '\'')) {
            valueStart = p + 1;
            valueEnd = text.find(text[p], valueStart);
            if (valueEnd == std::string::npos || valueEnd >= to)
                valueEnd = to;
            found.end = valueEnd < to ? valueEnd + 1 : to;
        } else {
            valueEnd = p;
            while (valueEnd < to && !IsSpace(text[valueEnd]) && text[valueEnd] != '>')
                ++valueEnd;
            found.end = valueEnd;
        }
        found.start = at;
        found.valueBegin = valueStart;
        found.valueEnd = valueEnd;
        found.value = text.substr(valueStart, valueEnd - valueStart);
        return true;
    }
    return false;
}

// The same search over a whole tag string, with valueless attributes reported; only the value's
// span is returned.
bool FindAttribute(const std::string& tag, const char* name, size_t& valueBegin, size_t& valueEnd)
{
    Attribute found;
    if (!FindAttribute(tag, 0, tag.size(), name, found, Valueless::Found))
        return false;
    valueBegin = found.valueBegin;
    valueEnd = found.valueEnd;
    return true;
}

namespace {

// The start tag with `text` added at the end of the quoted value of attribute `name`, after
// `separator`, or with the attribute added when it has none (or an unquoted value).
std::string WithAttributeText(const std::string& tag, const char* name, const char* separator, const std::string& text)
{
    size_t begin = 0, end = 0;
    // Only a quoted value is extended: <p style="color:red"> with "margin:0" becomes <p
    // style="color:red;margin:0">. An unquoted value falls through and a second attribute is
    // added.
    if (FindAttribute(tag, name, begin, end) && begin > 0 && (tag[begin - 1] == '"' || tag[begin - 1] == '\''))
        return tag.substr(0, end) + separator + text + tag.substr(end);
    // The new attribute goes before "/>" or before ">".
    const size_t close = tag.size() >= 2 && tag[tag.size() - 2] == '/' ? tag.size() - 2 : tag.size() - 1;
    return tag.substr(0, close) + " " + name + "=\"" + text + "\"" + tag.substr(close);
}

} // namespace

std::string WithStyle(const std::string& tag, const std::string& declarations)
{
    return WithAttributeText(tag, "style", ";", declarations);
}

// The <style> goes after <html>, or after <head> when that is the first tag after it; at the very
// start when the markup begins with neither.
std::string WithFirstStyle(const std::string& markup, const std::string& css)
{
    size_t at = 0;
    Tag tag;
    for (size_t pos = 0; NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.closing)
            continue;
        if (tag.name == "html" || tag.name == "head")
            at = tag.end; // after <html>, better after <head>
        if (tag.name != "html")
            break;
    }
    return markup.substr(0, at) + "<style type=\"text/css\">" + css + "</style>" + markup.substr(at);
}

std::string WithClass(const std::string& tag, const std::string& name)
{
    return WithAttributeText(tag, "class", " ", name);
}

bool FindBodyStart(const std::string& markup, size_t& contentBegin)
{
    Tag tag;
    for (size_t pos = 0; NextTag(markup, pos, tag); pos = tag.end)
        if (!tag.closing && tag.name == "body") {
            contentBegin = tag.end;
            return true;
        }
    return false;
}

// The end is the last "</body" found searching back from the end, so a "</body" inside the content
// cannot cut it short; false without one after the start tag.
bool FindBody(const std::string& markup, size_t& contentBegin, size_t& contentEnd)
{
    size_t begin = 0;
    if (!FindBodyStart(markup, begin))
        return false;
    const char* text = markup.c_str();
    for (size_t at = markup.size(); at-- > begin;)
        if (text[at] == '<' && strncasecmp(text + at, "</body", 6) == 0) {
            contentBegin = begin;
            contentEnd = at;
            return true;
        }
    return false;
}

void ForEachStyleElement(const std::string& markup, const std::function<void(size_t, size_t)>& visit)
{
    // Only "<style" and comments matter here: a scan for them, not a walk over every tag, since
    // several passes ask this of every chapter.
    for (size_t lt = markup.find('<'); lt != std::string::npos; lt = markup.find('<', lt + 1)) {
        if (StartsWithNoCase(markup, lt, "<!--")) {
            const size_t end = TagEnd(markup, lt);
            if (end == std::string::npos)
                return;
            lt = end - 1;
            continue;
        }
        // The character after "<style" must end the name, so "<stylesheet" is not taken for a
        // style element.
        if (!StartsWithNoCase(markup, lt, "<style") || lt + 6 >= markup.size() || !strchr(" \t\r\n\f/>", markup[lt + 6]))
            continue;
        const size_t end = TagEnd(markup, lt);
        if (end == std::string::npos)
            return;
        // "<style/>" has no content to visit.
        if (markup[end - 2] == '/') {
            lt = end - 1;
            continue;
        }
        // The content is CSS, not markup: it ends at the first "</style", whatever comes before.
        size_t close = end;
        // Stepping past each "</" that is not "</style" finds the first real close.
        while ((close = markup.find("</", close)) != std::string::npos && !StartsWithNoCase(markup, close, "</style"))
            close += 2;
        if (close == std::string::npos)
            close = markup.size();
        // `visit` gets the span of the CSS; an unclosed style runs to the end of the markup and
        // ends the scan.
        visit(end, close);
        if (close == markup.size())
            return;
        lt = close;
    }
}

// Lower-cases element and attribute names and leaves values and text alone: <P CLASS="Big">
// becomes <p class="Big">.
std::string LowerCaseNames(const std::string& markup)
{
    std::string out = markup;
    size_t at = 0;
    while ((at = out.find('<', at)) != std::string::npos) {
        if (StartsWithNoCase(out, at, "<!--")) {
            const size_t end = TagEnd(out, at);
            at = end == std::string::npos ? out.size() : end;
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
                at = close == std::string::npos ? out.size() - 1 : close;
                inName = false;
            } else if (c == '=') {
                inName = false;
            } else if (IsSpace(c)) {
                // An attribute name may follow, unless this space leads to a bare value.
                size_t next = at;
                while (next + 1 < out.size() && IsSpace(out[next + 1]))
                    ++next;
                // A space that follows '=' leads to a bare value, which keeps its case: in a= B,
                // the B stays upper-case.
                inName = out[at - 1] != '=';
                at = next;
            } else if (inName) {
                out[at] = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            }
        }
    }
    return out;
}

// Every charset a <meta> declares, by charset= or inside content=, is rewritten to "utf-8"; an
// empty charset and a meta with neither attribute are left alone.
std::string DeclareUtf8(const std::string& markup)
{
    std::string out = markup;
    // Edits from the end, so that earlier positions stay valid.
    std::vector<std::pair<size_t, size_t>> values; // where a declared set starts and ends
    ForEachTag(markup, "meta", [&](size_t lt, size_t gt) {
        Attribute attribute;
        if (FindAttribute(markup, lt, gt, "charset", attribute)) {
            if (attribute.value.empty())
                return;
            // The value is located by searching for its text from the attribute's start.
            const size_t at = markup.find(attribute.value, attribute.start);
            values.emplace_back(at, at + attribute.value.size());
        } else if (FindAttribute(markup, lt, gt, "content", attribute)) {
            const size_t content = markup.find(attribute.value, attribute.start);
            const char* found = strcasestr(attribute.value.c_str(), "charset=");
            if (!found)
                return;
            const size_t start = content + size_t(found - attribute.value.c_str()) + 8;
            size_t end = start;
            while (end < content + attribute.value.size() && markup[end] != ';' && !IsSpace(markup[end]))
                ++end;
            values.emplace_back(start, end);
        }
    });
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        out.replace(it->first, it->second - it->first, "utf-8");
    return out;
}

} // namespace markuptags
