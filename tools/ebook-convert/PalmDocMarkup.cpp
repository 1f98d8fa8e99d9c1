/*
 * Decides whether decoded book text is HTML, and rewrites picture tags that refer to a record by
 * number so that they name a picture file instead. This file keeps its own local TagName and
 * FindAttribute; this FindAttribute does not skip quoted values. LooksLikeMarkup accepts text that
 * opens with <html or a doctype; otherwise it counts known element tags near the start.
 * LinkRecordPictures builds a new string: it copies the markup between img tags and splices each
 * rewritten tag in its place.
 */
#include "PalmDocMarkup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace mobibook {

namespace {

// How far into the text the markup test looks: tags appear from the first lines on.
constexpr size_t MarkupProbeBytes = 64 * 1024;

bool IsHtmlElement(const std::string& name)
{
    // The comparison ignores case. "mbp:pagebreak" is the reason TagName accepts ':' in a name.
    static const char* const names[] = {"html", "head", "body", "title", "p", "div", "span", "br", "hr",
                                        "b", "i", "u", "em", "strong", "font", "center", "img", "a",
                                        "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "table",
                                        "tr", "td", "blockquote", "pre", "mbp:pagebreak"};
    for (const char* n : names)
        if (strcasecmp(name.c_str(), n) == 0)
            return true;
    return false;
}

// The name of the element whose tag starts at `lt` ("<p ...>", "</P>"), or "".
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

// The value of attribute `name` inside the tag text [from, to), with where the attribute
// starts and ends; false when the tag has no such attribute.
bool FindAttribute(const std::string& text, size_t from, size_t to, const char* name, size_t& start,
                   size_t& end, std::string& value)
{
    const size_t n = strlen(name);
    for (size_t at = from; at + n < to; ++at) {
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
            end = valueEnd < to ? valueEnd + 1 : to;
        } else {
            valueEnd = p;
            while (valueEnd < to && !isspace(static_cast<unsigned char>(text[valueEnd])) && text[valueEnd] != '>')
                ++valueEnd;
            end = valueEnd;
        }
        start = at;
        value = text.substr(valueStart, valueEnd - valueStart);
        return true;
    }
    return false;
}

} // namespace

bool LooksLikeMarkup(const std::string& text)
{
    // Leading whitespace and the UTF-8 byte-order mark are skipped before the opening is tested.
    const size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first != std::string::npos
        && (strncasecmp(text.c_str() + first, "<html", 5) == 0 || strncasecmp(text.c_str() + first, "<!doctype", 9) == 0))
        return true;
    const size_t limit = std::min(text.size(), MarkupProbeBytes);
    int tags = 0;
    // npos is larger than any limit, so a missing '<' also ends the loop. Only a tag that starts
    // within the first MarkupProbeBytes is counted, and the count stops at three.
    for (size_t lt = text.find('<'); lt < limit && tags < 3; lt = text.find('<', lt + 1))
        if (IsHtmlElement(TagName(text, lt)))
            ++tags;
    // Closing tags count too: "<p>a</p><br>" gives p, p and br, which is three.
    return tags >= 3;
}

std::string LinkRecordPictures(const std::string& markup, const std::vector<std::string>& names)
{
    std::string out;
    out.reserve(markup.size());
    size_t pos = 0;
    for (size_t lt = markup.find('<'); lt != std::string::npos; lt = markup.find('<', lt + 1)) {
        // The name is compared without regard to case; a closing "</img>" is skipped.
        if (strcasecmp(TagName(markup, lt).c_str(), "img") != 0 || markup[lt + 1] == '/')
            continue;
        const size_t gt = markup.find('>', lt);
        if (gt == std::string::npos)
            break;
        size_t start, end;
        std::string value;
        if (!FindAttribute(markup, lt, gt, "recindex", start, end, value))
            continue;
        // The index is 1-based: "3" selects names[2]. A value that is not a number, or is out of
        // range, gives no name, so the tag loses its src and gets none.
        const long index = strtol(value.c_str(), nullptr, 10);
        const std::string name = index >= 1 && static_cast<size_t>(index) <= names.size() ? names[index - 1] : "";
        // The tag again, without its src and recindex, then the picture's file name.
        std::string tag = markup.substr(lt, gt - lt);
        std::string old;
        size_t srcStart, srcEnd;
        // Every src is removed, since a tag may carry more than one.
        while (FindAttribute(tag, 0, tag.size(), "src", srcStart, srcEnd, old))
            tag.erase(srcStart, srcEnd - srcStart);
        if (FindAttribute(tag, 0, tag.size(), "recindex", start, end, value))
            tag.erase(start, end - start);
        out.append(markup, pos, lt - pos);
        // In "<img recindex=2 />", erasing the attribute leaves "<img /". The '/' is moved after
        // the new src.
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        if (selfClosing)
            tag.pop_back();
        out += tag;
        if (!name.empty())
            out += " src=\"" + name + "\"";
        out += selfClosing ? "/>" : ">";
        pos = gt + 1;
        // The next search resumes after this tag's '>'.
        lt = gt;
    }
    out.append(markup, pos, std::string::npos);
    return out;
}

} // namespace mobibook
