/*
 * Turns `white-space: pre` into `pre-wrap` and `white-space: nowrap` into `normal`, either across
 * a whole style sheet or only inside the <style> elements that markuptags::ForEachStyleElement
 * reports in a chapter's markup. Both paths share RewriteRange, which copies untouched text and
 * splices in the replacement values.
 */
#include "WhiteSpace.h"

#include "MarkupTags.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace whitespace {

namespace {

bool IsNameCharacter(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// Rewrites the white-space declarations of css[from, to) into `out`.
void RewriteRange(const std::string& css, size_t from, size_t to, std::string& out)
{
    static const char property[] = "white-space";
    const size_t n = sizeof property - 1;
    size_t pos = from;
    for (size_t at = from; at + n <= to; ++at) {
        // A match preceded by a name character is part of a longer property, such as
        // `x-white-space`, and is skipped. No character before `from` is checked.
        if (strncasecmp(css.c_str() + at, property, n) != 0 || (at > from && IsNameCharacter(css[at - 1])))
            continue;
        size_t i = at + n;
        while (i < to && isspace(static_cast<unsigned char>(css[i])))
            ++i;
        if (i >= to || css[i] != ':')
            continue;
        ++i;
        while (i < to && isspace(static_cast<unsigned char>(css[i])))
            ++i;
        size_t end = i;
        while (end < to && IsNameCharacter(css[end]))
            ++end;
        // The value is read as a whole name, so `pre-line` reads as `pre-line` and is left alone
        // rather than taken as `pre`.
        const std::string value = css.substr(i, end - i);
        const char* replacement = strcasecmp(value.c_str(), "pre") == 0      ? "pre-wrap"
                                  : strcasecmp(value.c_str(), "nowrap") == 0 ? "normal"
                                                                             : nullptr;
        if (!replacement)
            continue;
        out.append(css, pos, i - pos);
        out += replacement;
        pos = end;
        // The scan resumes after the value. `end - 1` is used because the loop's increment
        // follows.
        at = end - 1;
    }
    out.append(css, pos, to - pos);
}

} // namespace

std::string WrappingStyleSheet(const std::string& css)
{
    std::string out;
    out.reserve(css.size() + 64);
    RewriteRange(css, 0, css.size(), out);
    return out;
}

std::string WrappingStyleElements(const std::string& markup)
{
    // A chapter that never names the property is returned as it is, without walking its tags.
    if (strcasestr(markup.c_str(), "white-space") == nullptr)
        return markup;
    std::string out;
    size_t copied = 0;
    markuptags::ForEachStyleElement(markup, [&](size_t begin, size_t end) {
        out.append(markup, copied, begin - copied);
        RewriteRange(markup, begin, end, out);
        copied = end;
    });
    // With no style element reported, nothing was appended past the start, and the markup is
    // returned unchanged.
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace whitespace
