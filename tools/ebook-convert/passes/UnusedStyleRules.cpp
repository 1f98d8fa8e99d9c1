#include "UnusedStyleRules.h"

#include "LineBreaks.h"
#include "MarkupTags.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace unusedstylerules {

namespace {

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The characters of a name as the layout's CSS reader takes them: a backslash is part of the
// name there, not an escape.
bool IsNameStart(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return c == '\\' || c == '_' || isalpha(u) || u >= 128;
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || isdigit(static_cast<unsigned char>(c)) || c == '-';
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

void AppendUtf8(uint32_t code, std::string& out)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// An attribute value as the layout's parser hands it over: the XML character references and
// numeric ones written out. False for any other reference (the HTML parser knows hundreds, and
// maps some numbers to other characters), whose value is then not known here.
bool WriteOutReferences(const std::string& value, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            out += value[i];
            continue;
        }
        const size_t semicolon = value.find(';', i);
        if (semicolon == std::string::npos)
            return false;
        const std::string name = value.substr(i + 1, semicolon - i - 1);
        static const std::pair<const char*, char> named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool found = false;
        for (const auto& [entity, character] : named)
            if (name == entity) {
                out += character;
                found = true;
            }
        if (!found) {
            const bool hex = name.size() > 2 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X');
            const size_t digits = hex ? 2 : 1;
            if (name.size() <= digits || name[0] != '#' || name.size() - digits > 8
                || name.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789", digits) != std::string::npos)
                return false;
            const uint32_t code = static_cast<uint32_t>(strtoul(name.c_str() + digits, nullptr, hex ? 16 : 10));
            // Controls, surrogates and numbers beyond Unicode the parser replaces.
            if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
                return false;
            AppendUtf8(code, out);
        }
        i = semicolon;
    }
    return true;
}

// The elements and ids the layout adds to the markup it is given, and those the HTML parser
// adds where the markup leaves them out (<tbody> in a table, <p> for a stray </p>, <img> for
// <image>).
bool IsAddedElement(const std::string& lowerName)
{
    static const std::unordered_set<std::string> added = {
        "html", "head", "body", "tbody", "tr", "colgroup", "p", "img", "div", linebreaks::TokenElement};
    return added.count(lowerName) > 0;
}

bool IsAddedId(const std::string& id)
{
    return id.rfind(linebreaks::TokenElement, 0) == 0 || id.rfind("brindle-table-part-", 0) == 0;
}

// The end of the name that starts at `at`, or `at` when none does there. A name that starts with
// '-' or holds a backslash is not judged (`known` false): the CSS reader reads those its own way.
size_t NameEnd(const std::string& text, size_t at, bool& known)
{
    size_t end = at;
    while (end < text.size() && IsNameChar(text[end]))
        ++end;
    known = end > at && IsNameStart(text[at]) && std::find(text.begin() + at, text.begin() + end, '\\') == text.begin() + end;
    return end;
}

// The end of the bracketed part opening at `at` ('[' or '('), quotes and nesting followed; npos
// when it does not close.
size_t BracketEnd(const std::string& text, size_t at)
{
    const char open = text[at], close = open == '[' ? ']' : ')';
    int depth = 0;
    for (size_t i = at; i < text.size(); ++i) {
        if (text[i] == '"' || text[i] == '\'') {
            const size_t quote = text.find(text[i], i + 1);
            if (quote == std::string::npos)
                return std::string::npos;
            i = quote;
        } else if (text[i] == open) {
            ++depth;
        } else if (text[i] == close && --depth == 0) {
            return i + 1;
        }
    }
    return std::string::npos;
}

// ---- Reading a sheet as the layout's CSS reader delimits it -----------------------------------

// The end of the string whose quote is at `at`; npos when it does not end.
size_t StringEnd(const std::string& css, size_t at, size_t n)
{
    for (size_t i = at + 1; i < n; ++i) {
        if (css[i] == '\\')
            ++i;
        else if (css[i] == css[at])
            return i + 1;
    }
    return std::string::npos;
}

// The end of the url(...) whose 'u' is at `at`; npos when the CSS reader would fail on it.
size_t UrlEnd(const std::string& css, size_t at, size_t n)
{
    size_t p = at + 4;
    while (p < n && IsWhite(css[p]))
        ++p;
    if (p < n && (css[p] == '"' || css[p] == '\'')) {
        p = StringEnd(css, p, n);
        if (p == std::string::npos)
            return p;
    } else {
        for (; p < n && css[p] != ')' && !IsWhite(css[p]); ++p) {
            const unsigned char c = static_cast<unsigned char>(css[p]);
            if (c == '\\')
                ++p;
            else if (!(c == '!' || (c >= '#' && c <= '&') || (c >= '*' && c <= '[') || (c >= ']' && c <= '~') || c > 159))
                return std::string::npos;
        }
    }
    while (p < n && IsWhite(css[p]))
        ++p;
    return p < n && css[p] == ')' ? p + 1 : std::string::npos;
}

// Scans from `p` to the first of `stops` outside strings, comments and url(...): its position,
// or npos when the text ends first or holds what does not end. `comments` counts the comments
// passed over.
size_t ScanTo(const std::string& css, size_t p, size_t n, const char* stops, int& comments)
{
    while (p < n) {
        const char c = css[p];
        if (strchr(stops, c) != nullptr)
            return p;
        if (c == '"' || c == '\'') {
            p = StringEnd(css, p, n);
        } else if (c == '/' && p + 1 < n && css[p + 1] == '*') {
            const size_t close = css.find("*/", p + 2);
            p = close == std::string::npos || close + 2 > n ? std::string::npos : close + 2;
            ++comments;
        } else if (c == 'u' && css.compare(p, 4, "url(") == 0 && (p == 0 || (!IsNameChar(css[p - 1]) && css[p - 1] != '#'))) {
            p = UrlEnd(css, p, n);
        } else {
            ++p;
        }
        if (p == std::string::npos)
            return p;
    }
    return std::string::npos;
}

// The end of the at-rule at `at`: after its ';' or its block; npos when it cannot be delimited
// as the reader delimits it.
size_t AtRuleEnd(const std::string& css, size_t at, size_t n)
{
    bool known = false;
    const size_t nameEnd = NameEnd(css, at + 1, known);
    if (nameEnd == at + 1)
        return std::string::npos;
    const std::string name = css.substr(at + 1, nameEnd - at - 1);
    int comments = 0;
    size_t p = ScanTo(css, nameEnd, n, ";{}", comments);
    if (p == std::string::npos || css[p] == '}')
        return std::string::npos;
    if (css[p] == ';')
        return p + 1;
    // @page and @font-face hold declarations only; any other block (@media) is passed over whole,
    // its braces counted.
    const bool flat = name == "page" || name == "font-face";
    for (int depth = 1; depth > 0;) {
        p = ScanTo(css, p + 1, n, "{}", comments);
        if (p == std::string::npos || (flat && css[p] == '{'))
            return std::string::npos;
        depth += css[p] == '{' ? 1 : -1;
    }
    return p + 1;
}

bool AnySelectorMightMatch(const std::string& prelude, const BookNames& names)
{
    size_t from = 0;
    for (size_t i = 0; i <= prelude.size(); ++i) {
        if (i < prelude.size() && (prelude[i] == '[' || prelude[i] == '(')) {
            const size_t end = BracketEnd(prelude, i);
            if (end == std::string::npos)
                return true;
            i = end - 1;
        } else if (i < prelude.size() && (prelude[i] == '"' || prelude[i] == '\'')) {
            return true; // a string outside brackets: not a selector the reader takes
        } else if (i == prelude.size() || prelude[i] == ',') {
            if (MightMatch(prelude.substr(from, i - from), names))
                return true;
            from = i + 1;
        }
    }
    return false;
}

} // namespace

void AddNames(const std::string& markup, BookNames& names)
{
    std::string value;
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        names.elements.insert(tag.name);
        if (tag.closing)
            continue;
        // The tag alone: a quote inside it that opens no value is looked for no further.
        const std::string text = markup.substr(tag.begin, tag.end - tag.begin);
        markuptags::Attribute found;
        if (markuptags::FindAttribute(text, 0, text.size(), "class", found)) {
            if (!WriteOutReferences(found.value, value)) {
                names.classesKnown = false;
            } else {
                for (size_t at = 0; at < value.size();) {
                    const size_t end = std::min(value.size(), value.find_first_of(" \t\r\n\f", at));
                    if (end > at)
                        names.classes.insert(value.substr(at, end - at));
                    at = end + 1;
                }
            }
        }
        if (markuptags::FindAttribute(text, 0, text.size(), "id", found)) {
            if (!WriteOutReferences(found.value, value))
                names.idsKnown = false;
            else
                names.ids.insert(value);
        }
    }
}

bool MightMatch(const std::string& selector, const BookNames& names)
{
    const std::string& s = selector;
    bool compoundStart = true;
    bool lacking = false; // a part names what the book lacks; judged once the whole is read
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (IsWhite(c) || c == '>' || c == '+' || c == '~') {
            compoundStart = true;
            ++i;
            continue;
        }
        bool known = false;
        if (c == '*' && compoundStart) {
            ++i;
        } else if (compoundStart && IsNameStart(c)) {
            const size_t end = NameEnd(s, i, known);
            if (known) {
                const std::string name = Lower(s.substr(i, end - i));
                lacking |= names.elements.count(name) == 0 && !IsAddedElement(name);
            }
            i = end;
        } else if (c == '.' || c == '#') {
            const size_t end = NameEnd(s, i + 1, known);
            if (end == i + 1 || (c == '.' && !IsNameStart(s[i + 1])))
                return true; // ".5": not a class to the reader
            const std::string name = s.substr(i + 1, end - i - 1);
            if (known && c == '.')
                lacking |= names.classesKnown && names.classes.count(name) == 0;
            if (known && c == '#')
                lacking |= names.idsKnown && names.ids.count(name) == 0 && !IsAddedId(name);
            i = end;
        } else if (c == '[') {
            i = BracketEnd(s, i);
            if (i == std::string::npos)
                return true;
        } else if (c == ':') {
            // A pseudo-class or pseudo-element, judged by the rest of its compound.
            i += i + 1 < s.size() && s[i + 1] == ':' ? 2 : 1;
            i = NameEnd(s, i, known);
            if (i < s.size() && s[i] == '(') {
                i = BracketEnd(s, i);
                if (i == std::string::npos)
                    return true;
            }
        } else {
            return true; // namespaces, stray characters: not judged
        }
        compoundStart = false;
    }
    return !lacking;
}

std::string LeaveOutUnusedRules(const std::string& css, const BookNames& names)
{
    // The reader stops at a NUL byte; nothing after one is judged.
    const size_t n = std::min(css.size(), css.find('\0'));
    std::string out;
    size_t copied = 0; // css before this is in `out` or left out
    size_t p = 0;
    while (p < n) {
        const char c = css[p];
        if (IsWhite(c)) {
            ++p;
        } else if (css.compare(p, 2, "/*") == 0) {
            const size_t close = css.find("*/", p + 2);
            if (close == std::string::npos)
                break;
            p = close + 2;
        } else if (css.compare(p, 4, "<!--") == 0) {
            p += 4;
        } else if (css.compare(p, 3, "-->") == 0) {
            p += 3;
        } else if (c == '@') {
            p = AtRuleEnd(css, p, n);
            if (p == std::string::npos)
                break;
        } else {
            // A rule: selectors, then declarations without a brace inside.
            int comments = 0;
            const size_t open = ScanTo(css, p, n, "{};", comments);
            if (open == std::string::npos || css[open] != '{')
                break;
            int inBlock = 0;
            const size_t close = ScanTo(css, open + 1, n, "{}", inBlock);
            if (close == std::string::npos || css[close] != '}')
                break;
            // A comment between selectors joins what it separates, as the reader takes it.
            const bool judged = comments == 0;
            if (judged && !AnySelectorMightMatch(css.substr(p, open - p), names)) {
                out.append(css, copied, p - copied);
                p = close + 1;
                while (p < n && IsWhite(css[p]))
                    ++p;
                copied = p;
                continue;
            }
            p = close + 1;
        }
    }
    if (copied == 0)
        return css;
    out.append(css, copied, std::string::npos);
    return out;
}

} // namespace unusedstylerules
