/*
 * Finds tags and attributes in chapter markup by plain scanning, without building a tree. NextTag
 * steps from one element tag to the next, skipping comments, declarations and stray '<'
 * characters; callers pass back tag.end as the next position. FindAttribute and WithStyle work on
 * the text of a single tag, and FindBody on a whole chapter; each gives offsets into the string it
 * was passed.
 */
#include "XhtmlTags.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace markuptags {

bool IsVoidElement(const std::string& name)
{
    static const char* const names[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                        "link", "meta", "param", "source", "track", "wbr"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

bool NextTag(const std::string& markup, size_t pos, Tag& tag)
{
    while (true) {
        const size_t lt = markup.find('<', pos);
        // A '<' as the last character cannot start a tag.
        if (lt == std::string::npos || lt + 1 >= markup.size())
            return false;
        if (markup.compare(lt, 4, "<!--") == 0) {
            const size_t end = markup.find("-->", lt + 4);
            // An unclosed comment hides the rest of the markup, so no further tags are found.
            if (end == std::string::npos)
                return false;
            pos = end + 3;
            continue;
        }
        const char first = markup[lt + 1];
        const bool closing = first == '/';
        const char nameStart = closing && lt + 2 < markup.size() ? markup[lt + 2] : first;
        // "<!DOCTYPE", "<?xml" and a '<' not followed by a letter (after an optional '/'), as in
        // "a < b", are stepped over by one character.
        if (first == '!' || first == '?' || !isalpha(static_cast<unsigned char>(nameStart))) {
            pos = lt + 1; // a declaration, or a "<" that is text
            continue;
        }
        // The tag ends at the first ">" outside a quoted attribute value.
        char quote = 0;
        size_t gt = lt + 1;
        for (; gt < markup.size(); ++gt) {
            const char c = markup[gt];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        // Markup that ends inside a tag yields no tag.
        if (gt >= markup.size())
            return false;
        size_t nameEnd = lt + (closing ? 2 : 1);
        // The name ends at whitespace, a '/' or the '>'.
        while (nameEnd < gt && !isspace(static_cast<unsigned char>(markup[nameEnd])) && markup[nameEnd] != '/')
            ++nameEnd;
        tag.begin = lt;
        tag.end = gt + 1;
        tag.name.assign(markup, lt + (closing ? 2 : 1), nameEnd - lt - (closing ? 2 : 1));
        for (char& c : tag.name)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        tag.closing = closing;
        // Example: <IMG src="a.png"> gives name "img" with selfClosing true, while "</br>" is
        // closing and not selfClosing.
        tag.selfClosing = !closing && (markup[gt - 1] == '/' || IsVoidElement(tag.name));
        return true;
    }
}

bool FindAttribute(const std::string& tag, const char* name, size_t& valueBegin, size_t& valueEnd)
{
    const size_t length = strlen(name);
    // Candidates are the positions after each run of whitespace, and the name is compared ignoring
    // case.
    for (size_t at = 0; (at = tag.find_first_of(" \t\r\n", at)) != std::string::npos;) {
        while (at < tag.size() && isspace(static_cast<unsigned char>(tag[at])))
            ++at;
        // The character after the name must not be a letter, digit or '-', so "style" does not
        // match "style-x".
        if (strncasecmp(tag.c_str() + at, name, length) != 0 || isalnum(static_cast<unsigned char>(tag[at + length]))
            || tag[at + length] == '-')
            continue;
        size_t p = at + length;
        while (p < tag.size() && isspace(static_cast<unsigned char>(tag[p])))
            ++p;
        if (p >= tag.size() || tag[p] != '=') {
            // An attribute without '=' gives an empty range just after its name.
            valueBegin = valueEnd = p;
            return true;
        }
        ++p;
        while (p < tag.size() && isspace(static_cast<unsigned char>(tag[p])))
            ++p;
        if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
            const size_t close = tag.find(tag[p], p + 1);
            // An unclosed quote ends the search with false.
            if (close == std::string::npos)
                return false;
            valueBegin = p + 1;
            valueEnd = close;
            return true;
        }
        valueBegin = valueEnd = p;
        // An unquoted value runs to whitespace or '>'.
        while (valueEnd < tag.size() && !isspace(static_cast<unsigned char>(tag[valueEnd])) && tag[valueEnd] != '>')
            ++valueEnd;
        return true;
    }
    return false;
}

std::string WithStyle(const std::string& tag, const std::string& declarations)
{
    size_t begin = 0, end = 0;
    // A quoted style gets ";declarations" just before its closing quote: <td style="color:red">
    // with "border:1px solid" becomes <td style="color:red;border:1px solid">.
    if (FindAttribute(tag, "style", begin, end) && begin > 0 && (tag[begin - 1] == '"' || tag[begin - 1] == '\''))
        return tag.substr(0, end) + ";" + declarations + tag.substr(end);
    // Otherwise a new style attribute goes before "/>" or ">". An unquoted style is left in place
    // and a second style attribute is added.
    const size_t close = tag.size() >= 2 && tag[tag.size() - 2] == '/' ? tag.size() - 2 : tag.size() - 1;
    return tag.substr(0, close) + " style=\"" + declarations + "\"" + tag.substr(close);
}

bool FindBody(const std::string& markup, size_t& contentBegin, size_t& contentEnd)
{
    Tag tag;
    size_t pos = 0;
    while (NextTag(markup, pos, tag)) {
        pos = tag.end;
        // Only the first <body> start tag counts.
        if (!tag.closing && tag.name == "body") {
            contentBegin = tag.end;
            const char* text = markup.c_str();
            // The end is the last "</body" after it, searched backward ignoring case, so a
            // "</body" inside the content does not cut it short.
            for (size_t at = markup.size(); at-- > contentBegin;)
                if (text[at] == '<' && strncasecmp(text + at, "</body", 6) == 0) {
                    contentEnd = at;
                    return true;
                }
            return false;
        }
    }
    return false;
}

} // namespace markuptags
