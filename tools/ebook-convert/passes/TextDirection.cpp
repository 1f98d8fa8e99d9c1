/*
 * Adds a `dir` to the first <body> start tag when that tag has none, choosing the value from the
 * <html> tag's `dir`, else from the language. FirstTag keeps the first tag markuptags::ForEachTag
 * reports, and Find reads one attribute between that tag's '<' and '>'. MarkTextDirection combines
 * the two and splices the new attribute into a copy of the markup.
 */
#include "TextDirection.h"

#include "MarkupTags.h"

#include <cctype>

namespace textdirection {

namespace {

// Escapes the value for a double-quoted attribute, since a `dir` copied from <html> may hold
// quotes, '<' or '&'.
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

// The first start tag of element `name`: where its '<' and its '>' are; lt is npos when none.
struct Tag {
    size_t lt = std::string::npos;
    size_t gt = 0;
};

Tag FirstTag(const std::string& markup, const char* name)
{
    Tag tag;
    markuptags::ForEachTag(markup, name, [&](size_t lt, size_t gt) {
        // Only the first reported tag is kept; later tags of the same name are passed over.
        if (tag.lt == std::string::npos)
            tag = Tag{lt, gt};
    });
    return tag;
}

bool Find(const std::string& markup, const Tag& tag, const char* name, std::string& value)
{
    markuptags::Attribute found;
    if (!markuptags::FindAttribute(markup, tag.lt, tag.gt, name, found))
        return false;
    value = found.value;
    return true;
}

} // namespace

bool IsRightToLeft(const std::string& language)
{
    std::string primary;
    for (char c : language) {
        if (c == '-' || c == '_')
            break;
        primary += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    // Only the primary subtag is compared, lowercased: "he-IL" gives "he" and "FA_ir" gives "fa".
    for (const char* rtl : {"ar", "he", "iw", "fa", "ur", "yi", "ji", "ps", "sd", "ckb", "dv"})
        if (primary == rtl)
            return true;
    return false;
}

std::string MarkTextDirection(const std::string& markup, const std::string& bookLanguage)
{
    const Tag body = FirstTag(markup, "body");
    std::string value;
    // A `dir` already on the body wins, so the markup comes back unchanged.
    if (body.lt == std::string::npos || Find(markup, body, "dir", value))
        return markup;
    const Tag html = FirstTag(markup, "html");

    std::string language = bookLanguage, direction;
    // The <html> tag counts only when it comes before the body; a missing one has lt npos, which
    // is never smaller.
    if (html.lt < body.lt) {
        if (Find(markup, html, "lang", value) || Find(markup, html, "xml:lang", value))
            language = value;
        if (Find(markup, html, "dir", value))
            direction = value;
    }
    // The body's own language overrides both the <html> one and `bookLanguage`.
    if (Find(markup, body, "lang", value) || Find(markup, body, "xml:lang", value))
        language = value;
    if (direction.empty())
        direction = IsRightToLeft(language) ? "rtl" : "auto";
    const std::string added = " dir=\"" + AttributeValue(direction) + "\"";
    // The new attribute goes right after the element name, so the body's existing attributes
    // follow it untouched.
    const size_t nameEnd = body.lt + 5; // after "<body"
    std::string out;
    out.reserve(markup.size() + added.size());
    out.append(markup, 0, nameEnd);
    out += added;
    out.append(markup, nameEnd, std::string::npos);
    return out;
}

} // namespace textdirection
