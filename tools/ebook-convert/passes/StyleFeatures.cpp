#include "StyleFeatures.h"

#include "MarkupTags.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <vector>

namespace stylefeatures {

namespace {

// The base style of every chapter, before the book's own, which wins over it. A browser aligns
// preformatted text left whatever its parents say; MuPDF justified it, stretching the spaces a
// listing aligns with. Mobipocket 6 markup indents with blockquote, nested once for each step
// (calibre writes a left margin so): each indents from the left only, as Kindle readers show it,
// so that five of them leave a readable column rather than a word a line.
const char* const BaseStyle = "pre { text-align: left; }\nblockquote { margin-left: 2em; margin-right: 0; }\n";

bool IsNameCharacter(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

bool IsKeyword(const std::string& word)
{
    static const char* const keywords[] = {"none", "repeat", "repeat-x", "repeat-y", "no-repeat", "space", "round",
                                           "scroll", "fixed", "local", "top", "bottom", "left", "right", "center",
                                           "inherit", "initial", "unset", "auto", "cover", "contain", "border-box",
                                           "padding-box", "content-box"};
    for (const char* k : keywords)
        if (strcasecmp(word.c_str(), k) == 0)
            return true;
    return false;
}

// The color among the words of a background shorthand's value, or "".
std::string BackgroundColor(const std::string& value)
{
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && isspace(static_cast<unsigned char>(value[i])))
            ++i;
        size_t end = i;
        int depth = 0;
        while (end < value.size() && (depth > 0 || !isspace(static_cast<unsigned char>(value[end])))) {
            depth += value[end] == '(' ? 1 : value[end] == ')' ? -1 : 0;
            ++end;
        }
        const std::string word = value.substr(i, end - i);
        i = end;
        if (word.empty())
            break;
        if (word[0] == '#' || strncasecmp(word.c_str(), "rgb", 3) == 0 || strncasecmp(word.c_str(), "hsl", 3) == 0)
            return word;
        bool letters = true;
        for (char c : word)
            letters = letters && (isalpha(static_cast<unsigned char>(c)) || c == '-');
        if (letters && !IsKeyword(word) && strcasecmp(word.c_str(), "!important") != 0)
            return word;
    }
    return {};
}

// The value with the border styles MuPDF does not draw written as solid.
std::string SolidBorders(const std::string& value)
{
    std::string out;
    size_t i = 0;
    while (i < value.size()) {
        if (!isalpha(static_cast<unsigned char>(value[i]))) {
            out += value[i++];
            continue;
        }
        size_t end = i;
        while (end < value.size() && IsNameCharacter(value[end]))
            ++end;
        const std::string word = value.substr(i, end - i);
        const bool unsupported = strcasecmp(word.c_str(), "groove") == 0 || strcasecmp(word.c_str(), "ridge") == 0
                              || strcasecmp(word.c_str(), "inset") == 0 || strcasecmp(word.c_str(), "outset") == 0;
        out += unsupported ? "solid" : word;
        i = end;
    }
    return out;
}

// The declaration `name: value` rewritten into `name` and `value`; false when it stays as it is.
bool Rewrite(std::string& name, std::string& value)
{
    if (strcasecmp(name.c_str(), "background") == 0) {
        const std::string color = BackgroundColor(value);
        if (color.empty())
            return false;
        const bool important = strcasestr(value.c_str(), "!important") != nullptr;
        name = "background-color";
        value = color + (important ? " !important" : "");
        return true;
    }
    if (strncasecmp(name.c_str(), "border", 6) == 0) {
        const std::string solid = SolidBorders(value);
        if (solid == value)
            return false;
        value = solid;
        return true;
    }
    return false;
}

// Rewrites the declarations of css[from, to) into `out`. A declaration starts at `from` when
// `declarationsOnly` (a style attribute), and after each '{' or ';'.
void RewriteRange(const std::string& css, size_t from, size_t to, bool declarationsOnly, std::string& out)
{
    size_t copied = from;
    bool atStart = declarationsOnly;
    for (size_t i = from; i < to;) {
        if (!atStart) {
            const char c = css[i++];
            if (c == '"' || c == '\'') {
                const size_t close = css.find(c, i);
                i = close == std::string::npos || close >= to ? to : close + 1;
            } else if (c == '/' && i < to && css[i] == '*') {
                const size_t close = css.find("*/", i + 1);
                i = close == std::string::npos || close + 2 > to ? to : close + 2;
            } else if (c == '{' || c == ';') {
                atStart = true;
            }
            continue;
        }
        atStart = false;
        size_t p = i;
        while (p < to && isspace(static_cast<unsigned char>(css[p])))
            ++p;
        const size_t nameBegin = p;
        while (p < to && IsNameCharacter(css[p]))
            ++p;
        const size_t nameEnd = p;
        while (p < to && isspace(static_cast<unsigned char>(css[p])))
            ++p;
        if (nameEnd == nameBegin || p >= to || css[p] != ':') {
            i = p;
            continue;
        }
        const size_t valueBegin = p + 1;
        size_t valueEnd = valueBegin;
        int depth = 0;
        while (valueEnd < to && (depth > 0 || (css[valueEnd] != ';' && css[valueEnd] != '}' && css[valueEnd] != '{'))) {
            depth += css[valueEnd] == '(' ? 1 : css[valueEnd] == ')' && depth > 0 ? -1 : 0;
            ++valueEnd;
        }
        i = valueEnd;
        if (valueEnd < to && css[valueEnd] == '{')
            continue; // a selector with a colon (a:hover), not a declaration
        // The value without the white space around it, which stays where it is.
        size_t wordsBegin = valueBegin, wordsEnd = valueEnd;
        while (wordsBegin < wordsEnd && isspace(static_cast<unsigned char>(css[wordsBegin])))
            ++wordsBegin;
        while (wordsEnd > wordsBegin && isspace(static_cast<unsigned char>(css[wordsEnd - 1])))
            --wordsEnd;
        std::string name = css.substr(nameBegin, nameEnd - nameBegin);
        std::string value = css.substr(wordsBegin, wordsEnd - wordsBegin);
        if (!Rewrite(name, value))
            continue;
        out.append(css, copied, nameBegin - copied);
        out += name;
        out.append(css, nameEnd, wordsBegin - nameEnd);
        out += value;
        copied = wordsEnd;
    }
    out.append(css, copied, to - copied);
}

bool MayNeedRewrite(const char* text, size_t size)
{
    const std::string_view view(text, size);
    for (const char* word : {"ackground", "roove", "idge", "nset", "utset"})
        if (view.find(word) != std::string_view::npos)
            return true;
    return false;
}

// The color named by a <font color> value, kept only when it is a plain color word or number.
std::string SafeColor(const std::string& value)
{
    for (char c : value)
        if (!isalnum(static_cast<unsigned char>(c)) && !strchr("#(),.% ", c))
            return {};
    return value;
}

} // namespace

std::string RewriteStyleSheet(const std::string& css)
{
    if (!MayNeedRewrite(css.data(), css.size()))
        return css;
    std::string out;
    out.reserve(css.size() + 64);
    RewriteRange(css, 0, css.size(), false, out);
    return out;
}

std::string RewriteMarkup(const std::string& markup)
{
    if (!MayNeedRewrite(markup.data(), markup.size()) && strcasestr(markup.c_str(), "<font") == nullptr)
        return markuptags::WithFirstStyle(markup, BaseStyle);
    std::string out;
    out.reserve(markup.size() + 256);
    size_t copied = 0;
    std::vector<std::pair<size_t, size_t>> sheets;
    markuptags::ForEachStyleElement(markup, [&](size_t begin, size_t end) { sheets.emplace_back(begin, end); });
    size_t sheet = 0;
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag);) {
        pos = tag.end;
        if (sheet < sheets.size() && tag.end == sheets[sheet].first) {
            const auto [begin, end] = sheets[sheet++];
            if (MayNeedRewrite(markup.data() + begin, end - begin)) {
                out.append(markup, copied, begin - copied);
                RewriteRange(markup, begin, end, false, out);
                copied = end;
            }
            pos = end;
            continue;
        }
        if (tag.closing)
            continue;
        markuptags::Attribute style;
        const bool styled = markuptags::FindAttribute(markup, tag.begin, tag.end - 1, "style", style)
                            && MayNeedRewrite(markup.data() + style.valueBegin, style.valueEnd - style.valueBegin);
        markuptags::Attribute color;
        const bool colored = tag.name == "font" && markuptags::FindAttribute(markup, tag.begin, tag.end - 1, "color", color)
                             && !SafeColor(color.value).empty();
        if (!styled && !colored)
            continue;
        std::string text;
        if (styled) {
            text.append(markup, tag.begin, style.valueBegin - tag.begin);
            RewriteRange(markup, style.valueBegin, style.valueEnd, true, text);
            text.append(markup, style.valueEnd, tag.end - style.valueEnd);
        } else {
            text = markup.substr(tag.begin, tag.end - tag.begin);
        }
        if (colored)
            text = markuptags::WithStyle(text, "color:" + SafeColor(color.value));
        out.append(markup, copied, tag.begin - copied);
        out += text;
        copied = tag.end;
    }
    out.append(markup, copied, std::string::npos);
    return markuptags::WithFirstStyle(out, BaseStyle);
}

} // namespace stylefeatures

namespace stylefeatures {

const char* const DecorationElement = "bwdeco";

namespace {

enum : unsigned { Underline = 1, LineThrough = 2 };

unsigned ParseDecoration(const std::string& value)
{
    return (strcasestr(value.c_str(), "underline") ? Underline : 0u)
         | (strcasestr(value.c_str(), "line-through") ? LineThrough : 0u);
}

// The lines the element of start tag `tag` asks for itself: by its name, its style attribute, or
// the rule of `rules` that weighs most.
unsigned OwnDecoration(const std::string& markup, const markuptags::Tag& tag, const std::vector<stylerules::Rule>& rules)
{
    unsigned lines = 0;
    if (tag.name == "u" || tag.name == "ins")
        lines = Underline;
    else if (tag.name == "s" || tag.name == "strike" || tag.name == "del")
        lines = LineThrough;
    markuptags::Attribute attribute;
    if (markuptags::FindAttribute(markup, tag.begin, tag.end - 1, "style", attribute)) {
        const std::string value = stylerules::Value(attribute.value, "text-decoration");
        if (!value.empty())
            return ParseDecoration(value);
    }
    if (const stylerules::Rule* rule = stylerules::Winner(rules, markup, tag, "", "text-decoration"))
        return ParseDecoration(stylerules::Value(rule->declarations, "text-decoration"));
    return lines;
}

bool IsSpaceByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Appends text[from, to) with each word in a DecorationElement. The white space between words
// stays outside: the layout gives a space to the element of the word after it.
void AppendDecorated(const std::string& text, size_t from, size_t to, unsigned lines, std::string& out)
{
    const char kind = lines == (Underline | LineThrough) ? 'b' : lines == Underline ? 'u' : 's';
    for (size_t i = from; i < to;) {
        const bool gap = IsSpaceByte(text[i]);
        size_t end = i;
        while (end < to && IsSpaceByte(text[end]) == gap)
            ++end;
        if (gap) {
            out.append(text, i, end - i);
        } else {
            out += std::string("<") + DecorationElement + " id=\"" + DecorationElement + kind + "\">";
            out.append(text, i, end - i);
            out += std::string("</") + DecorationElement + ">";
        }
        i = end;
    }
}

bool MentionsDecoration(const std::string& text)
{
    return strcasestr(text.c_str(), "decoration") != nullptr;
}

} // namespace

std::string MarkDecorations(const std::string& markup, const std::vector<mobibook::BookFile>& files,
                            stylerules::SheetCache* sheets)
{
    bool any = MentionsDecoration(markup);
    for (const char* element : {"<u", "<s>", "<s ", "<strike", "<del", "<ins"})
        any = any || strcasestr(markup.c_str(), element) != nullptr;
    for (const mobibook::BookFile& f : files)
        any = any || (f.mediaType == "text/css" && MentionsDecoration(f.data));
    if (!any)
        return markup;
    const std::vector<stylerules::Rule> rules = stylerules::Read(markup, files, "text-decoration", sheets);
    std::string out;
    size_t copied = 0;
    auto own = [&](const markuptags::Tag& tag, unsigned inherited) {
        // A descendant's own decoration adds its lines to its ancestors'; none takes them away.
        return inherited | OwnDecoration(markup, tag, rules);
    };
    stylerules::ForEachStyledText(markup, 0u, own, [&](size_t begin, size_t end, unsigned lines) {
        if (lines == 0 || end <= begin)
            return;
        out.append(markup, copied, begin - copied);
        AppendDecorated(markup, begin, end, lines, out);
        copied = end;
    });
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace stylefeatures
