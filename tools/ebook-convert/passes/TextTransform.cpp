/*
 * Writes CSS text-transform into the text itself. Apply returns early when neither the markup nor
 * any CSS file mentions text-transform. Otherwise it reads the rules and walks the text runs with
 * stylerules::ForEachStyledText. Each element's transform comes from its style attribute, else the
 * winning rule, else its parent's, and transformed runs are rewritten by AppendTransformed while
 * the rest is copied. One wordStart flag is shared across runs, so capitalisation carries on
 * across tags.
 */
#include "TextTransform.h"

#include "MarkupTags.h"
#include "StyleRules.h"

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
    // A case-insensitive substring test, tried in this order: "uppercase" matches before "none".
    // An unmatched value such as "inherit" or "" gives Inherit, and the parent's transform
    // applies.
    for (const auto& [word, transform] : {std::pair{"uppercase", Transform::Upper}, std::pair{"lowercase", Transform::Lower},
                                          std::pair{"capitalize", Transform::Capitalize}, std::pair{"none", Transform::None}})
        if (strcasestr(value.c_str(), word))
            return transform;
    return Transform::Inherit;
}

// The text-transform value of a list of declarations, or Inherit.
Transform FromDeclarations(const std::string& declarations)
{
    return Parse(stylerules::Value(declarations, "text-transform"));
}

// The transform the rules and the style attribute give the element of start tag `tag`.
Transform ForElement(const std::string& markup, const markuptags::Tag& tag, const std::vector<stylerules::Rule>& rules)
{
    markuptags::Attribute attribute;
    // The style attribute outranks any rule; tag.end - 1 is passed as the end of the search.
    if (markuptags::FindAttribute(markup, tag.begin, tag.end - 1, "style", attribute)) {
        const Transform own = FromDeclarations(attribute.value);
        if (own != Transform::Inherit)
            return own;
    }
    const stylerules::Rule* rule = stylerules::Winner(rules, markup, tag, "", "text-transform");
    return rule ? FromDeclarations(rule->declarations) : Transform::Inherit;
}

// Appends text[from, to) transformed; references (&...;) are copied as they are.
void AppendTransformed(const std::string& text, size_t from, size_t to, Transform transform, bool& wordStart, std::string& out)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = from;
    while (i < to) {
        if (text[i] == '&') {
            const size_t semicolon = text.find(';', i);
            // A reference is copied whole only when its ';' lies inside the run and within 32
            // bytes. Otherwise only the '&' is copied and what follows is treated as text.
            const size_t end = semicolon == std::string::npos || semicolon >= to || semicolon - i > 32 ? i + 1 : semicolon + 1;
            out.append(text, i, end - i);
            i = end;
            // After a reference, the next letter does not start a word, so it is not capitalised.
            wordStart = false;
            continue;
        }
        const size_t begin = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, to, c);
        // Ill-formed UTF-8 yields a negative code point; its bytes are copied as they are and
        // wordStart is left unchanged.
        if (c < 0) {
            out.append(text, begin, i - begin);
            continue;
        }
        UChar32 mapped = c;
        if (transform == Transform::Upper || (transform == Transform::Capitalize && wordStart && u_isalpha(c)))
            mapped = u_toupper(c);
        else if (transform == Transform::Lower)
            mapped = u_tolower(c);
        // Under Capitalize a word starts after any non-letter but an apostrophe: "well-known"
        // becomes "Well-Known", yet "don't" stays "Don't".
        wordStart = u_isspace(c) || (transform == Transform::Capitalize && !u_isalpha(c) && c != '\'' && c != 0x2019);
        char encoded[4];
        size_t length = 0;
        UBool error = false;
        U8_APPEND(encoded, length, 4, mapped, error);
        // If the mapped code point cannot be encoded, the original bytes are kept.
        if (error)
            out.append(text, begin, i - begin);
        else
            out.append(encoded, length);
    }
}

} // namespace

std::string Apply(const std::string& markup, const std::vector<mobibook::BookFile>& files, stylerules::SheetCache* sheets)
{
    if (strcasestr(markup.c_str(), "text-transform") == nullptr) {
        bool linked = false;
        for (const mobibook::BookFile& f : files)
            linked = linked || (f.mediaType == "text/css" && strcasestr(f.data.c_str(), "text-transform") != nullptr);
        if (!linked)
            return markup;
    }
    const std::vector<stylerules::Rule> rules = stylerules::Read(markup, files, "text-transform", sheets);
    std::string out;
    out.reserve(markup.size());
    size_t copied = 0;
    bool wordStart = true;
    auto own = [&](const markuptags::Tag& tag, Transform inherited) {
        const Transform transform = ForElement(markup, tag, rules);
        return transform == Transform::Inherit ? inherited : transform;
    };
    // The root starts at None. A run without a transform resets wordStart, so a transformed run
    // after it starts a word. Only transformed runs are rewritten, and `copied` marks how much of
    // the markup is already in `out`.
    stylerules::ForEachStyledText(markup, Transform::None, own, [&](size_t begin, size_t end, Transform transform) {
        if (transform == Transform::None) {
            wordStart = true;
        } else if (end > begin) {
            out.append(markup, copied, begin - copied);
            AppendTransformed(markup, begin, end, transform, wordStart, out);
            copied = end;
        }
    });
    // When no run was rewritten, the input is returned as it is.
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace texttransform
