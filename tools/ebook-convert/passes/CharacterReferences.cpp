#include "CharacterReferences.h"

#include "MarkupTags.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

namespace characterreferences {

namespace {

bool IsDigit(char c, bool hex)
{
    return hex ? isxdigit(static_cast<unsigned char>(c)) != 0 : isdigit(static_cast<unsigned char>(c)) != 0;
}

// Written after an ampersand of the text that the layout would read as the start of a reference:
// MuPDF decodes the text of the markup a second time, so "&amp;lt;" printed "<", "&amp;#38;" "&",
// and "&#;" lost the rest of its paragraph. U+2060 WORD JOINER is invisible and keeps the line.
const char WordJoiner[] = "&#x2060;";

// Whether text that could start a reference follows at `at`: a letter or '#'.
bool ReferenceCouldFollow(const std::string& markup, size_t at)
{
    return at < markup.size() && (isalpha(static_cast<unsigned char>(markup[at])) || markup[at] == '#');
}

// Appends the reference or ampersand of the text at markup[at] as the layout can read it, and
// answers where the markup goes on after it.
size_t AppendReference(const std::string& markup, size_t at, std::string& out)
{
    // A reference that stands for an ampersand: the one written in the book's text.
    for (const char* ampersand : {"&amp;", "&#38;", "&#x26;", "&#X26;"}) {
        if (markup.compare(at, strlen(ampersand), ampersand) != 0)
            continue;
        const size_t end = at + strlen(ampersand);
        out.append(markup, at, end - at);
        if (ReferenceCouldFollow(markup, end))
            out += WordJoiner;
        return end;
    }
    if (at + 1 >= markup.size() || markup[at + 1] != '#') { // a named reference, or a bare '&'
        out += '&';
        return at + 1;
    }
    const bool hex = at + 2 < markup.size() && (markup[at + 2] == 'x' || markup[at + 2] == 'X');
    const size_t digits = at + (hex ? 3 : 2);
    size_t end = digits;
    uint32_t value = 0;
    while (end < markup.size() && IsDigit(markup[end], hex)) {
        const char c = static_cast<char>(tolower(static_cast<unsigned char>(markup[end])));
        value = std::min<uint32_t>(0x110000, value * (hex ? 16 : 10) + static_cast<uint32_t>(isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10));
        ++end;
    }
    if (end == digits) { // no digits: the '&' is text
        out += "&amp;";
        out += WordJoiner;
        return at + 1;
    }
    if (value > 0x10FFFF || value == 0 || (value >= 0xD800 && value <= 0xDFFF)) {
        out += "&#xFFFD;";
        return end < markup.size() && markup[end] == ';' ? end + 1 : end;
    }
    out.append(markup, at, end - at);
    return end;
}

void AppendWithoutNul(const std::string& markup, size_t from, size_t to, std::string& out)
{
    for (size_t at = from; at < to;) {
        // Searched no further than `to`: this runs for every tag.
        const void* found = memchr(markup.data() + at, '\0', to - at);
        const size_t nul = found ? size_t(static_cast<const char*>(found) - markup.data()) : to;
        out.append(markup, at, nul - at);
        at = nul + 1;
    }
}

} // namespace

std::string Clean(const std::string& markup)
{
    if (markup.find('\0') == std::string::npos && markup.find('&') == std::string::npos
        && markup.find("</>") == std::string::npos)
        return markup;
    std::string out;
    out.reserve(markup.size());
    static const std::string special("&<\0", 3);
    for (size_t i = 0; i < markup.size();) {
        const size_t next = std::min(markup.find_first_of(special, i), markup.size());
        out.append(markup, i, next - i);
        i = next;
        if (i == markup.size())
            break;
        if (markup[i] == '\0') {
            ++i;
        } else if (markup[i] == '&') {
            i = AppendReference(markup, i, out);
        } else if (!markuptags::OpensMarkup(markup, i)) {
            out += '<';
            ++i;
        } else if (markup.compare(i, 3, "</>") == 0) {
            i += 3; // an end tag without a name, which HTML ignores and MuPDF 1.21 crashes on
        } else {
            // A tag, a comment: copied as it is. A style sheet or script too: its content is
            // not markup, and CSS reads no references.
            size_t end = markuptags::TagEnd(markup, i);
            if (end != std::string::npos) {
                const std::string name = markuptags::TagName(markup, i);
                if (markup[i + 1] != '/' && (strcasecmp(name.c_str(), "style") == 0 || strcasecmp(name.c_str(), "script") == 0)) {
                    const std::string close = "</" + name;
                    size_t at = end;
                    while ((at = markup.find("</", at)) != std::string::npos && !markuptags::StartsWithNoCase(markup, at, close.c_str()))
                        at += 2;
                    end = at == std::string::npos ? markup.size() : at;
                }
            }
            end = end == std::string::npos ? markup.size() : end;
            AppendWithoutNul(markup, i, end, out);
            i = end;
        }
    }
    return out;
}

} // namespace characterreferences
