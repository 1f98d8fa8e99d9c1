/*
 * Gives a chapter's <body> a dir attribute when it has none. FindTag locates the first <body>
 * start tag, and the first <html> before it, by scanning raw '<' positions. Attribute reads their
 * lang, xml:lang and dir values by offset into the same markup. MarkTextDirection then splices the
 * new attribute in right after the body's element name. IsRightToLeft decides from the primary
 * language subtag, and a dir on <html> is copied to the body as it stands.
 */
#include "TextDirection.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace textdirection {

namespace {

struct Tag {
    size_t begin = std::string::npos; // the '<'
    size_t nameEnd = 0;               // just after the element name
    size_t end = 0;                   // the '>'
};

// The first start tag <name ...> of the markup, or a Tag with begin npos.
Tag FindTag(const std::string& markup, const char* name)
{
    const size_t n = strlen(name);
    for (size_t at = markup.find('<'); at != std::string::npos; at = markup.find('<', at + 1)) {
        // The name is compared case-insensitively, and the next character must be whitespace, '>'
        // or '/', so "<bodyx>" is passed over while "<BODY>" and "<body/>" match.
        if (strncasecmp(markup.c_str() + at + 1, name, n) != 0)
            continue;
        const char after = at + 1 + n < markup.size() ? markup[at + 1 + n] : '\0';
        if (!isspace(static_cast<unsigned char>(after)) && after != '>' && after != '/')
            continue;
        // A '>' inside a quoted attribute value does not end the tag.
        char quote = 0;
        for (size_t i = at + 1 + n; i < markup.size(); ++i) {
            if (quote) {
                if (markup[i] == quote)
                    quote = 0;
            } else if (markup[i] == '"' || markup[i] == '\'') {
                quote = markup[i];
            } else if (markup[i] == '>') {
                return Tag{at, at + 1 + n, i};
            }
        }
        // A matching start tag that never closes ends the search; no later '<' is tried.
        return Tag{};
    }
    return Tag{};
}

// The value of attribute `name` in the tag, and whether it is there at all.
bool Attribute(const std::string& markup, const Tag& tag, const char* name, std::string& value)
{
    const size_t n = strlen(name);
    size_t i = tag.nameEnd;
    while (i < tag.end) {
        // Each round reads one name and an optional "= value", never going past tag.end, the '>'.
        while (i < tag.end && (isspace(static_cast<unsigned char>(markup[i])) || markup[i] == '/'))
            ++i;
        const size_t nameStart = i;
        while (i < tag.end && markup[i] != '=' && !isspace(static_cast<unsigned char>(markup[i])) && markup[i] != '/')
            ++i;
        // The match needs the exact length and ignores case, so "dir" matches "DIR" but not
        // "dirname".
        const bool match = i - nameStart == n && strncasecmp(markup.c_str() + nameStart, name, n) == 0;
        while (i < tag.end && isspace(static_cast<unsigned char>(markup[i])))
            ++i;
        std::string found;
        if (i < tag.end && markup[i] == '=') {
            ++i;
            while (i < tag.end && isspace(static_cast<unsigned char>(markup[i])))
                ++i;
            if (i < tag.end && (markup[i] == '"' || markup[i] == '\'')) {
                const char quote = markup[i++];
                const size_t close = markup.find(quote, i);
                // A quoted value runs to its closing quote, or is cut at tag.end when none comes
                // before it.
                const size_t stop = close == std::string::npos || close > tag.end ? tag.end : close;
                found = markup.substr(i, stop - i);
                i = stop + 1;
            } else {
                const size_t start = i;
                while (i < tag.end && !isspace(static_cast<unsigned char>(markup[i])))
                    ++i;
                found = markup.substr(start, i - start);
            }
        }
        // An attribute written without '=' still matches, with an empty value.
        if (match) {
            value = found;
            return true;
        }
        // Keeps the scan moving should a round consume nothing.
        if (i == nameStart)
            ++i;
    }
    return false;
}

// Escapes text for use inside a double-quoted attribute value.
std::string AttributeValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

} // namespace

bool IsRightToLeft(const std::string& language)
{
    // Only the primary subtag counts, lowercased: "fa-IR" and "FA_ir" both give "fa", which is in
    // the list below.
    std::string primary;
    for (char c : language) {
        if (c == '-' || c == '_')
            break;
        primary += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    for (const char* rtl : {"ar", "he", "iw", "fa", "ur", "yi", "ji", "ps", "sd", "ckb", "dv"})
        if (primary == rtl)
            return true;
    return false;
}

std::string MarkTextDirection(const std::string& markup, const std::string& bookLanguage)
{
    const Tag body = FindTag(markup, "body");
    std::string value;
    // An existing dir on <body> is kept as it is, and markup without a body start tag is returned
    // unchanged.
    if (body.begin == std::string::npos || Attribute(markup, body, "dir", value))
        return markup;
    // Only the text before <body> is searched. Because that prefix starts at 0, the offsets in
    // `html` also hold in the full markup that Attribute is given.
    const Tag html = FindTag(markup.substr(0, body.begin), "html");

    // Language precedence runs from the book's language, to lang or xml:lang on <html>, to the
    // same on <body>; lang is tried before xml:lang.
    std::string language = bookLanguage, direction;
    if (html.begin != std::string::npos) {
        if (Attribute(markup, html, "lang", value) || Attribute(markup, html, "xml:lang", value))
            language = value;
        if (Attribute(markup, html, "dir", value))
            direction = value;
    }
    if (Attribute(markup, body, "lang", value) || Attribute(markup, body, "xml:lang", value))
        language = value;
    // With no dir on <html>, a body lang "he" gives "rtl" and "en" gives "auto", which leaves the
    // direction to the text.
    if (direction.empty())
        direction = IsRightToLeft(language) ? "rtl" : "auto";
    const std::string added = " dir=\"" + AttributeValue(direction) + "\"";
    std::string out;
    out.reserve(markup.size() + added.size());
    // The attribute goes right after the name: <body class="c"> becomes <body dir="rtl"
    // class="c">.
    out.append(markup, 0, body.nameEnd);
    out += added;
    out.append(markup, body.nameEnd, std::string::npos);
    return out;
}

} // namespace textdirection
