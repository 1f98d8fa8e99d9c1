#include "CharacterReferences.h"

#include "MarkupTags.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

namespace characterreferences {

namespace {

bool IsDigit(char c, bool hex)
{
    return hex ? isxdigit(static_cast<unsigned char>(c)) != 0 : isdigit(static_cast<unsigned char>(c)) != 0;
}

// Appends the numeric reference that starts at markup[at] ("&#") as the layout can read it, and
// answers where the markup goes on after it.
size_t AppendNumeric(const std::string& markup, size_t at, std::string& out)
{
    const bool hex = at + 2 < markup.size() && (markup[at + 2] == 'x' || markup[at + 2] == 'X');
    const size_t digits = at + (hex ? 3 : 2);
    size_t end = digits;
    uint32_t value = 0;
    bool tooLarge = false;
    while (end < markup.size() && IsDigit(markup[end], hex)) {
        const char c = static_cast<char>(tolower(static_cast<unsigned char>(markup[end])));
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
        tooLarge = tooLarge || value > 0x10FFFF;
        if (tooLarge)
            value = 0x110000; // kept above the range whatever digits follow
        ++end;
    }
    if (end == digits) { // no digits: the '&' is text
        out += "&amp;";
        return at + 1;
    }
    if (tooLarge || value == 0 || (value >= 0xD800 && value <= 0xDFFF)) {
        out += "&#xFFFD;";
        return end < markup.size() && markup[end] == ';' ? end + 1 : end;
    }
    out.append(markup, at, end - at);
    return end;
}

} // namespace

std::string Clean(const std::string& markup)
{
    if (markup.find('\0') == std::string::npos && markup.find("&#") == std::string::npos)
        return markup;
    // Style sheets read references their own way (CSS escapes): only their NUL bytes go.
    std::vector<std::pair<size_t, size_t>> sheets;
    markuptags::ForEachStyleElement(markup, [&](size_t begin, size_t end) { sheets.emplace_back(begin, end); });
    std::string out;
    out.reserve(markup.size());
    static const std::string special("&\0", 2);
    size_t sheet = 0;
    for (size_t i = 0; i < markup.size();) {
        const bool inSheet = sheet < sheets.size() && i >= sheets[sheet].first;
        const size_t stop = inSheet ? sheets[sheet].second : sheet < sheets.size() ? sheets[sheet].first : markup.size();
        const size_t next = std::min(markup.find_first_of(inSheet ? std::string(1, '\0') : special, i), stop);
        out.append(markup, i, next - i);
        i = next;
        if (i == stop) {
            sheet += inSheet ? 1 : 0;
        } else if (markup[i] == '\0') {
            ++i;
        } else if (i + 1 < markup.size() && markup[i + 1] == '#') {
            i = AppendNumeric(markup, i, out);
        } else {
            out += '&';
            ++i;
        }
    }
    return out;
}

} // namespace characterreferences
