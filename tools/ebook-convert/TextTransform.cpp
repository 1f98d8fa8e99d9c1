#include "TextTransform.h"

#include "MarkupTags.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <cstring>
#include <strings.h>

namespace texttransform {

namespace {

enum class Transform { Inherit, None, Upper, Lower, Capitalize };

Transform Parse(const std::string& value)
{
    for (const auto& [word, transform] : {std::pair{"uppercase", Transform::Upper}, std::pair{"lowercase", Transform::Lower},
                                          std::pair{"capitalize", Transform::Capitalize}, std::pair{"none", Transform::None}})
        if (strcasestr(value.c_str(), word))
            return transform;
    return Transform::Inherit;
}

// The text-transform value of a list of declarations, or Inherit.
Transform FromDeclarations(const std::string& declarations)
{
    const char* at = strcasestr(declarations.c_str(), "text-transform");
    if (!at)
        return Transform::Inherit;
    const char* colon = strchr(at, ':');
    if (!colon)
        return Transform::Inherit;
    const size_t begin = size_t(colon + 1 - declarations.c_str());
    return Parse(declarations.substr(begin, declarations.find(';', begin) - begin));
}

struct Rule {
    std::string element; // "" for any
    std::string cls;     // "" for any
    Transform transform;
};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The rules of `css` that set text-transform with a simple selector, in order.
void ReadRules(const std::string& css, std::vector<Rule>& rules)
{
    if (strcasestr(css.c_str(), "text-transform") == nullptr)
        return;
    size_t at = 0;
    while (at < css.size()) {
        const size_t open = css.find('{', at);
        if (open == std::string::npos)
            return;
        const size_t close = css.find('}', open);
        if (close == std::string::npos)
            return;
        const std::string selectors = css.substr(at, open - at);
        const std::string declarations = css.substr(open + 1, close - open - 1);
        at = close + 1;
        if (declarations.find('{') != std::string::npos) { // an @media block: read inside it
            at = open + 1;
            continue;
        }
        const Transform transform = FromDeclarations(declarations);
        if (transform == Transform::Inherit)
            continue;
        size_t from = 0;
        while (from <= selectors.size()) {
            size_t comma = selectors.find(',', from);
            comma = comma == std::string::npos ? selectors.size() : comma;
            std::string selector = selectors.substr(from, comma - from);
            from = comma + 1;
            const size_t first = selector.find_first_not_of(" \t\r\n");
            const size_t last = selector.find_last_not_of(" \t\r\n");
            if (first == std::string::npos)
                continue;
            selector = selector.substr(first, last - first + 1);
            if (selector.find_first_of(" >+~:[#*@") != std::string::npos || selector.find('/') != std::string::npos)
                continue;
            const size_t dot = selector.find('.');
            const std::string element = Lower(selector.substr(0, dot));
            const std::string cls = dot == std::string::npos ? std::string() : selector.substr(dot + 1);
            if (cls.find('.') != std::string::npos)
                continue;
            rules.push_back({element, cls, transform});
        }
    }
}

bool HasClass(const std::string& classes, const std::string& cls)
{
    for (size_t at = classes.find(cls); at != std::string::npos; at = classes.find(cls, at + 1)) {
        const bool starts = at == 0 || isspace(static_cast<unsigned char>(classes[at - 1]));
        const size_t end = at + cls.size();
        if (starts && (end == classes.size() || isspace(static_cast<unsigned char>(classes[end]))))
            return true;
    }
    return false;
}

// The transform the rules and the style attribute give the element of start tag `tag`.
Transform ForElement(const std::string& markup, const markuptags::Tag& tag, const std::vector<Rule>& rules)
{
    markuptags::Attribute attribute;
    if (markuptags::FindAttribute(markup, tag.begin, tag.end - 1, "style", attribute)) {
        const Transform own = FromDeclarations(attribute.value);
        if (own != Transform::Inherit)
            return own;
    }
    std::string classes;
    if (markuptags::FindAttribute(markup, tag.begin, tag.end - 1, "class", attribute))
        classes = attribute.value;
    Transform found = Transform::Inherit;
    int weight = -1; // a class weighs more than an element name; a later rule more than an earlier
    for (const Rule& rule : rules) {
        if ((!rule.element.empty() && rule.element != tag.name) || (!rule.cls.empty() && !HasClass(classes, rule.cls)))
            continue;
        const int w = (rule.cls.empty() ? 0 : 2) + (rule.element.empty() ? 0 : 1);
        if (w >= weight) {
            weight = w;
            found = rule.transform;
        }
    }
    return found;
}

// Appends text[from, to) transformed; references (&...;) are copied as they are.
void AppendTransformed(const std::string& text, size_t from, size_t to, Transform transform, bool& wordStart, std::string& out)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = from;
    while (i < to) {
        if (text[i] == '&') {
            const size_t semicolon = text.find(';', i);
            const size_t end = semicolon == std::string::npos || semicolon >= to || semicolon - i > 32 ? i + 1 : semicolon + 1;
            out.append(text, i, end - i);
            i = end;
            wordStart = false;
            continue;
        }
        const size_t begin = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, to, c);
        if (c < 0) {
            out.append(text, begin, i - begin);
            continue;
        }
        UChar32 mapped = c;
        if (transform == Transform::Upper || (transform == Transform::Capitalize && wordStart && u_isalpha(c)))
            mapped = u_toupper(c);
        else if (transform == Transform::Lower)
            mapped = u_tolower(c);
        wordStart = u_isspace(c) || (transform == Transform::Capitalize && !u_isalpha(c) && c != '\'' && c != 0x2019);
        char encoded[4];
        size_t length = 0;
        UBool error = false;
        U8_APPEND(encoded, length, 4, mapped, error);
        if (error)
            out.append(text, begin, i - begin);
        else
            out.append(encoded, length);
    }
}

bool IsBlockStart(const std::string& name)
{
    static const char* const names[] = {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "table",
                                        "blockquote", "pre", "hr", "section", "article", "center", "address", "figure"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

std::string Apply(const std::string& markup, const std::vector<mobibook::BookFile>& files)
{
    if (strcasestr(markup.c_str(), "text-transform") == nullptr) {
        bool linked = false;
        for (const mobibook::BookFile& f : files)
            linked = linked || (f.mediaType == "text/css" && strcasestr(f.data.c_str(), "text-transform") != nullptr);
        if (!linked)
            return markup;
    }
    std::vector<Rule> rules;
    // The sheets the markup links, then its <style> elements, in the order the cascade reads them.
    markuptags::ForEachTag(markup, "link", [&](size_t lt, size_t gt) {
        markuptags::Attribute href;
        if (!markuptags::FindAttribute(markup, lt, gt, "href", href))
            return;
        const std::string name = href.value.substr(href.value.rfind('/') + 1);
        for (const mobibook::BookFile& f : files)
            if (f.name == name && f.mediaType == "text/css")
                ReadRules(f.data, rules);
    });
    markuptags::ForEachStyleElement(markup, [&](size_t begin, size_t end) { ReadRules(markup.substr(begin, end - begin), rules); });

    struct Open {
        std::string name;
        Transform transform;
    };
    std::vector<Open> open;
    auto current = [&] { return open.empty() ? Transform::None : open.back().transform; };
    std::string out;
    out.reserve(markup.size());
    size_t copied = 0;
    bool wordStart = true;
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag);) {
        // The text since the last tag, [pos, tag.begin), in the transform of its element.
        const Transform before = current();
        if (before != Transform::None && tag.begin > pos) {
            out.append(markup, copied, pos - copied);
            AppendTransformed(markup, pos, tag.begin, before, wordStart, out);
            copied = tag.begin;
        } else if (before == Transform::None) {
            wordStart = true;
        }
        pos = tag.end;
        if (tag.name == "style" || tag.name == "script" || tag.name == "head") {
            if (!tag.closing && !tag.selfClosing) { // no text to transform inside
                const std::string close = "</" + tag.name;
                size_t at = tag.end;
                while ((at = markup.find("</", at)) != std::string::npos && !markuptags::StartsWithNoCase(markup, at, close.c_str()))
                    at += 2;
                pos = at == std::string::npos ? markup.size() : at;
            }
            continue;
        }
        if (tag.closing) {
            size_t match = open.size();
            while (match > 0 && open[match - 1].name != tag.name)
                --match;
            if (match > 0)
                open.resize(match - 1);
            continue;
        }
        if (IsBlockStart(tag.name))
            while (!open.empty() && open.back().name == "p")
                open.pop_back();
        if (tag.selfClosing)
            continue;
        const Transform own = ForElement(markup, tag, rules);
        open.push_back({tag.name, own == Transform::Inherit ? current() : own});
    }
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace texttransform
