#include "PreformattedTabs.h"

#include "MarkupTags.h"

#include <cstdlib>

namespace preformattedtabs {

namespace {

bool IsPreformatted(const std::string& name)
{
    return name == "pre" || name == "xmp" || name == "listing" || name == "plaintext";
}

// A character that adds nothing to the width of a line.
bool TakesNoRoom(unsigned long c)
{
    return (c >= 0x300 && c <= 0x36F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
}

// The character a reference at `at` ("&...;") stands for, and where it ends; 0 for a named one
// (they all take room, but for &shy; and the zero-width ones).
unsigned long Reference(const std::string& text, size_t at, size_t& end)
{
    end = text.find(';', at);
    if (end == std::string::npos || end - at > 32) {
        end = at + 1;
        return '&';
    }
    ++end;
    const std::string name = text.substr(at + 1, end - at - 2);
    if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        return strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
    }
    if (name == "shy")
        return 0xAD;
    if (name == "zwsp" || name == "ZeroWidthSpace")
        return 0x200B;
    if (name == "zwj")
        return 0x200D;
    if (name == "zwnj")
        return 0x200C;
    return '?';
}

// Copies the text [from, to) of a preformatted element to `out`, its tabs expanded, counting
// the columns on from `column`.
void CopyText(const std::string& markup, size_t from, size_t to, int& column, std::string& out)
{
    for (size_t i = from; i < to;) {
        const unsigned char c = static_cast<unsigned char>(markup[i]);
        if (c == '\t') {
            const int spaces = TabWidth - column % TabWidth;
            out.append(spaces, ' ');
            column += spaces;
            ++i;
            continue;
        }
        size_t next = i + 1;
        if (c == '\n' || c == '\r') {
            column = 0;
        } else if (c == '&') {
            column += TakesNoRoom(Reference(markup, i, next)) ? 0 : 1;
            next = std::min(next, to);
        } else if (c >= 0xC0) {
            // A UTF-8 sequence: its lead byte and continuation bytes.
            unsigned long code = c & (c >= 0xF0 ? 0x07 : c >= 0xE0 ? 0x0F : 0x1F);
            while (next < to && (static_cast<unsigned char>(markup[next]) & 0xC0) == 0x80)
                code = (code << 6) | (static_cast<unsigned char>(markup[next++]) & 0x3F);
            column += TakesNoRoom(code) ? 0 : 1;
        } else if (c < 0x80) {
            ++column;
        }
        out.append(markup, i, next - i);
        i = next;
    }
}

} // namespace

std::string ExpandTabs(const std::string& markup)
{
    if (markup.find('\t') == std::string::npos)
        return markup;
    std::string out;
    out.reserve(markup.size() + 256);
    size_t copied = 0;
    int depth = 0;  // preformatted elements open
    int column = 0; // of the line of preformatted text so far
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (depth > 0)
            CopyText(markup, copied, tag.begin, column, out);
        else
            out.append(markup, copied, tag.begin - copied);
        out.append(markup, tag.begin, tag.end - tag.begin);
        copied = tag.end;
        if (IsPreformatted(tag.name) && !tag.selfClosing) {
            if (!tag.closing) {
                if (depth++ == 0)
                    column = 0;
            } else if (depth > 0) {
                --depth;
            }
        } else if (tag.name == "br") {
            column = 0;
        }
    }
    if (depth > 0)
        CopyText(markup, copied, markup.size(), column, out);
    else
        out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace preformattedtabs
