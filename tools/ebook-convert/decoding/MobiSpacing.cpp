/*
 * Rewrites the opening tags of Mobipocket block elements so that their height and width attributes
 * take effect as inline CSS. WithMobipocketSpacing walks the tags with NextTag, keeps only opening
 * tags of the block names in HasSpacing, and asks Spacing for the CSS; Spacing turns each
 * attribute into a length through Length. The CSS is spliced into the output while the untouched
 * markup between edits is copied, with `copied` marking how far the source has been copied. When
 * no tag needs a change, the input comes back as it is.
 */
#include "MobiSpacing.h"

#include "MarkupTags.h"

#include <cctype>

namespace mobibook {

namespace {

// The comparison is exact and case-sensitive, so a name matches only as written here, in lower
// case.
bool HasSpacing(const std::string& name)
{
    static const char* const names[] = {"p", "div", "blockquote", "li", "dd", "dt", "h1", "h2", "h3", "h4", "h5", "h6"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// The attribute value as a CSS length ("1em", "-19pt", "10%", "30" as "30px"), or "" when it
// is not one.
std::string Length(const std::string& value)
{
    // For example, "  -19PT " skips the leading blank, keeps "-19" as the number and "pt" as the
    // unit, and gives "-19pt"; "30" has no unit and gives "30px".
    size_t i = 0;
    while (i < value.size() && isspace(static_cast<unsigned char>(value[i])))
        ++i;
    const size_t start = i;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        ++i;
    const size_t digits = i;
    while (i < value.size() && (isdigit(static_cast<unsigned char>(value[i])) || value[i] == '.'))
        ++i;
    // A sign with no digits after it, or no number at all, is not a length.
    if (i == digits)
        return {};
    std::string number = value.substr(start, i - start);
    std::string unit;
    while (i < value.size() && (isalpha(static_cast<unsigned char>(value[i])) || value[i] == '%'))
        unit += static_cast<char>(tolower(static_cast<unsigned char>(value[i++])));
    while (i < value.size() && isspace(static_cast<unsigned char>(value[i])))
        ++i;
    // Anything left after the unit and trailing blanks rejects the whole value; "1em2" gives "".
    if (i != value.size())
        return {};
    // The empty unit stands for a bare number, which is written out in pixels.
    static const char* const units[] = {"", "px", "pt", "em", "ex", "%", "in", "cm", "mm", "pc"};
    for (const char* u : units)
        if (unit == u)
            return number + (unit.empty() ? "px" : unit);
    return {};
}

// The CSS of the element's height and width attributes.
std::string Spacing(const std::string& markup, const markuptags::Tag& tag)
{
    std::string css;
    markuptags::Attribute found;
    // The height becomes the top margin only, and the bottom margin is set to 0 so that the space
    // between blocks comes from the next block's height.
    if (markuptags::FindAttribute(markup, tag.begin, tag.end, "height", found)) {
        const std::string height = Length(found.value);
        if (!height.empty())
            css += "margin-top:" + height + ";margin-bottom:0;";
    }
    if (markuptags::FindAttribute(markup, tag.begin, tag.end, "width", found)) {
        const std::string width = Length(found.value);
        if (!width.empty()) {
            css += "text-indent:" + width + ";";
            // A negative indent pushes the first line left, and the same amount as a left margin
            // gives it room: width="-19pt" gives "text-indent:-19pt;margin-left:19pt;".
            if (width[0] == '-')
                css += "margin-left:" + width.substr(1) + ";";
        }
    }
    return css;
}

} // namespace

std::string WithMobipocketSpacing(const std::string& markup)
{
    std::string out;
    size_t copied = 0;
    markuptags::Tag tag;
    // Tags are visited in order, each pass resuming after the previous tag, so `copied` only moves
    // forward.
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.closing || !HasSpacing(tag.name))
            continue;
        const std::string css = Spacing(markup, tag);
        if (css.empty())
            continue;
        markuptags::Attribute style;
        // A non-empty style value gets the CSS at its start, so the element's own declarations
        // come later and override it.
        if (markuptags::FindAttribute(markup, tag.begin, tag.end, "style", style) && style.valueEnd > style.valueBegin) {
            // Before the element's own declarations, which win.
            out.append(markup, copied, style.valueBegin - copied);
            out += css;
            copied = style.valueBegin;
        } else {
            // The position just after "<name": for "<p height=…>" that is tag.begin + 2, where the
            // new style attribute is inserted.
            const size_t at = tag.begin + 1 + tag.name.size();
            out.append(markup, copied, at - copied);
            out += " style=\"" + css + "\"";
            copied = at;
            if (markuptags::FindAttribute(markup, tag.begin, tag.end, "style", style, markuptags::Valueless::Found)) {
                // An empty style attribute: left out, as ours takes its place.
                out.append(markup, copied, style.start - copied);
                copied = style.end;
            }
        }
    }
    // Nothing was changed, so the input is returned without a copy.
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace mobibook
