/*
 * Writes CSS text-transform into the letters of a chapter's text. Apply reads the rules that
 * mention text-transform and walks the tags with markuptags::NextTag. It keeps a stack of open
 * elements, each with its effective transform, and hands each run of text between tags to
 * AppendTransformed under the innermost element's transform. ForElement takes an element's own
 * transform from its style attribute first, then from the winning rule; Inherit takes the
 * parent's. The wordStart flag is carried from run to run, so capitalizing works across inline
 * tags.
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
    // The first of these words found anywhere in the value, ignoring case, wins. A value naming
    // none of them, such as "inherit" or an empty one, gives Inherit.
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
    // The style attribute's own text-transform beats any rule from the style sheets.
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
            // A reference is copied whole only when its ';' lies within 32 bytes and before `to`.
            // Otherwise only the '&' is copied, and what follows is transformed as text.
            const size_t end = semicolon == std::string::npos || semicolon >= to || semicolon - i > 32 ? i + 1 : semicolon + 1;
            out.append(text, i, end - i);
            i = end;
            wordStart = false;
            continue;
        }
        const size_t begin = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, to, c);
        // For ill-formed UTF-8, U8_NEXT has already stepped past the bad bytes, which are copied
        // unchanged.
        if (c < 0) {
            out.append(text, begin, i - begin);
            continue;
        }
        UChar32 mapped = c;
        if (transform == Transform::Upper || (transform == Transform::Capitalize && wordStart && u_isalpha(c)))
            mapped = u_toupper(c);
        else if (transform == Transform::Lower)
            mapped = u_tolower(c);
        // Capitalize starts a new word after whitespace, or after any non-letter except an
        // apostrophe or U+2019, so "o'neil-smith" becomes "O'neil-Smith".
        wordStart = u_isspace(c) || (transform == Transform::Capitalize && !u_isalpha(c) && c != '\'' && c != 0x2019);
        char encoded[4];
        size_t length = 0;
        UBool error = false;
        // A mapped code point that cannot be encoded falls back to the original bytes.
        U8_APPEND(encoded, length, 4, mapped, error);
        if (error)
            out.append(text, begin, i - begin);
        else
            out.append(encoded, length);
    }
}

// A start tag of one of these elements pops any <p> left open on the stack, so the paragraph's
// transform does not reach the block.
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

std::string Apply(const std::string& markup, const std::vector<mobibook::BookFile>& files, stylerules::SheetCache* sheets)
{
    // Quick exit: when neither the chapter nor any CSS file of the book mentions text-transform,
    // the markup is returned as it is.
    if (strcasestr(markup.c_str(), "text-transform") == nullptr) {
        bool linked = false;
        for (const mobibook::BookFile& f : files)
            linked = linked || (f.mediaType == "text/css" && strcasestr(f.data.c_str(), "text-transform") != nullptr);
        if (!linked)
            return markup;
    }
    const std::vector<stylerules::Rule> rules = stylerules::Read(markup, files, "text-transform", sheets);
    struct Open {
        std::string name;
        Transform transform;
    };
    std::vector<Open> open;
    // Text outside every element, or after all open ones are closed, is not transformed.
    auto current = [&] { return open.empty() ? Transform::None : open.back().transform; };
    std::string out;
    out.reserve(markup.size());
    size_t copied = 0;
    bool wordStart = true;
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag);) {
        // The text since the last tag, [pos, tag.begin), in the transform of its element.
        const Transform before = current();
        // Before a run is transformed, everything since `copied` (tags and untransformed text) is
        // copied as is. Untransformed text stays pending, so `copied` moves only when a run is
        // rewritten.
        if (before != Transform::None && tag.begin > pos) {
            out.append(markup, copied, pos - copied);
            AppendTransformed(markup, pos, tag.begin, before, wordStart, out);
            copied = tag.begin;
        } else if (before == Transform::None) {
            // Untransformed text resets word starts, so the next transformed run begins a new
            // word.
            wordStart = true;
        }
        pos = tag.end;
        if (tag.name == "style" || tag.name == "script" || tag.name == "head") {
            if (!tag.closing && !tag.selfClosing) { // no text to transform inside
                const std::string close = "</" + tag.name;
                size_t at = tag.end;
                // Skips to the matching "</style", "</script" or "</head", ignoring case. pos
                // lands on it, so the next NextTag reads that end tag; when there is none, the
                // scan ends.
                while ((at = markup.find("</", at)) != std::string::npos && !markuptags::StartsWithNoCase(markup, at, close.c_str()))
                    at += 2;
                pos = at == std::string::npos ? markup.size() : at;
            }
            continue;
        }
        if (tag.closing) {
            // Pops the innermost open element of the same name and everything above it. An end tag
            // with no match is ignored.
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
        // Void and self-closing elements hold no text and are not pushed.
        if (tag.selfClosing)
            continue;
        const Transform own = ForElement(markup, tag, rules);
        open.push_back({tag.name, own == Transform::Inherit ? current() : own});
    }
    // Here nothing was transformed. Text after the last tag is copied below as it is.
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace texttransform
