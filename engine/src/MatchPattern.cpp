// Wildcard matching of include and exclude names against member paths.
#include "engine/src/EngineRun.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace vbuzip {

// A byte that starts no valid sequence becomes a code of its own, so it only matches itself.
std::u32string DecodeUtf8(const std::string& text)
{
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        size_t len = 0;
        char32_t c = 0;
        // Lead bytes C0 and C1 would only start overlong two-byte forms, so they fall through as
        // invalid.
        if (b < 0x80) {
            len = 1;
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            c = b & 0x07;
        }
        // A sequence cut off by the end of the text, or one with a byte that is not 10xxxxxx, is
        // invalid.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, UTF-16 surrogates and codes above U+10FFFF.
        if (ok && ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))))
            ok = false;
        if (!ok) {
            // Only bytes from 0x80 up get here, so these codes lie in 0xDC80 to 0xDCFF; "\xC3("
            // gives 0xDCC3 then '('.
            out.push_back(0xDC00 + b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += len;
    }
    return out;
}

namespace {

char32_t Fold(char32_t c)
{
    // ASCII folds without the locale.
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // The locale is made once for the process; when it cannot be made, only ASCII letters fold.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // Codes made from undecodable bytes are never folded, so they keep matching only themselves.
    if (utf8 == static_cast<locale_t>(nullptr) || (c >= 0xDC80 && c <= 0xDCFF))
        return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
}

bool Same(char32_t a, char32_t b, bool caseSensitive) { return a == b || (!caseSensitive && Fold(a) == Fold(b)); }

// Matches one character against the set starting after "[" at p[i]; sets `end` past "]".
// Answers false with end = npos when the set has no closing "]".
bool MatchSet(const std::u32string& p, size_t i, char32_t c, bool caseSensitive, size_t& end)
{
    bool negate = false;
    if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
        negate = true;
        ++i;
    }
    bool found = false;
    // A "]" first in the set, after "[" or "[!", is a member rather than the end.
    bool first = true;
    for (; i < p.size(); first = false) {
        if (p[i] == ']' && !first) {
            end = i + 1;
            return found != negate;
        }
        char32_t lo = p[i];
        char32_t hi = lo;
        // "a-z" is a range; a "-" just before "]" is taken as a plain character.
        if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
            hi = p[i + 2];
            i += 3;
        } else {
            ++i;
        }
        // Case-insensitive ranges compare folded ends: "[A-C]" takes 'b' because 'b' lies between
        // 'a' and 'c'.
        if ((c >= lo && c <= hi) || (!caseSensitive && Fold(c) >= Fold(lo) && Fold(c) <= Fold(hi)) ||
            Same(c, lo, caseSensitive))
            found = true;
    }
    end = std::u32string::npos;
    return false;
}

} // namespace

bool MatchPattern(const std::u32string& p, const std::u32string& s, bool caseSensitive)
{
    // An exact name always selects its member, even when it holds wildcard characters.
    if (p.size() == s.size()) {
        size_t k = 0;
        while (k < p.size() && Same(p[k], s[k], caseSensitive))
            ++k;
        if (k == p.size())
            return true;
    }

    // Greedy matching with one backtrack point: the last "*" seen.
    size_t pi = 0, si = 0;
    // starP stays npos until a "*" is seen; without one any mismatch fails at once.
    size_t starP = std::u32string::npos, starS = 0;
    while (si < s.size()) {
        bool step = false;
        if (pi < p.size()) {
            if (p[pi] == '*') {
                starP = pi++;
                starS = si;
                continue;
            }
            if (p[pi] == '?') {
                step = true;
                ++pi;
            } else if (p[pi] == '[') {
                size_t end = 0;
                const bool hit = MatchSet(p, pi + 1, s[si], caseSensitive, end);
                // An unclosed set makes "[" a plain character; a closed set that misses falls to
                // the backtrack.
                if (end == std::u32string::npos) { // no closing "]": a plain "["
                    step = Same('[', s[si], caseSensitive);
                    if (step)
                        ++pi;
                } else if (hit) {
                    step = true;
                    pi = end;
                }
            } else if (Same(p[pi], s[si], caseSensitive)) {
                step = true;
                ++pi;
            }
        }
        if (step) {
            ++si;
            continue;
        }
        if (starP == std::u32string::npos)
            return false;
        // Backtracking lets the last "*" take one more character: "*.txt" on "a.b.txt" retries at
        // 1, 2 and 3 until ".txt" fits.
        pi = starP + 1;
        si = ++starS;
    }
    // Trailing stars match the empty rest, so "a*" matches "a".
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

} // namespace vbuzip
