#include "MarkupTags.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace mobibook {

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

bool FindAttribute(const std::string& text, size_t from, size_t to, const char* name, Attribute& found)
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
            found.end = valueEnd < to ? valueEnd + 1 : to;
        } else {
            valueEnd = p;
            while (valueEnd < to && !isspace(static_cast<unsigned char>(text[valueEnd])) && text[valueEnd] != '>')
                ++valueEnd;
            found.end = valueEnd;
        }
        found.start = at;
        found.value = text.substr(valueStart, valueEnd - valueStart);
        return true;
    }
    return false;
}

} // namespace mobibook
