/*
 * Rewrites self-closed, non-void tags such as "<div/>" as start and end tags, and drops every
 * `</br>`, copying all other markup unchanged.
 */
#include "XhtmlAsHtml.h"

#include "MarkupTags.h"

#include <cstring>

namespace xhtmlashtml {

std::string ForHtmlParser(const std::string& markup)
{
    if (markup.find("/>") == std::string::npos && strcasestr(markup.c_str(), "</br") == nullptr)
        return markup; // nothing self-closed, no </br>
    std::string out;
    size_t copied = 0;
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        // `tag.end` is one past '>', so `tag.end - 2` is the character before it, the '/' of
        // "<div/>".
        const bool selfClosed = !tag.closing && markup[tag.end - 2] == '/';
        const bool lineBreakEnd = tag.closing && tag.name == "br";
        if (!lineBreakEnd && !(selfClosed && !markuptags::IsVoidElement(tag.name)))
            continue;
        out.append(markup, copied, tag.begin - copied);
        copied = tag.end;
        if (selfClosed) {
            size_t end = tag.end - 2;
            // Spaces before the slash are trimmed, so "<div />" becomes "<div></div>". A `</br>`
            // appends nothing here, which removes it.
            while (end > tag.begin && isspace(static_cast<unsigned char>(markup[end - 1])))
                --end;
            out.append(markup, tag.begin, end - tag.begin);
            out += "></" + markup.substr(tag.begin + 1, tag.name.size()) + ">";
        }
    }
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace xhtmlashtml
