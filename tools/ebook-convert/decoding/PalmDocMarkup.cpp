/*
 * Tells whether PalmDOC text is HTML and points its record-numbered pictures at file names.
 * LooksLikeMarkup is a quick test on the text's start. LinkRecordPictures rebuilds each image tag
 * reported by ForEachImage, copying the markup between tags as it goes, with `pos` marking how far
 * it has copied.
 */
#include "PalmDocMarkup.h"

#include "MarkupTags.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace mobibook {

namespace {

// How far into the text the markup test looks: tags appear from the first lines on.
constexpr size_t MarkupProbeBytes = 64 * 1024;

// The match ignores case, so <P> and <BR> count. Mobipocket's page break is counted as one of
// these elements.
bool IsHtmlElement(const std::string& name)
{
    static const char* const names[] = {"html", "head", "body", "title", "p", "div", "span", "br", "hr",
                                        "b", "i", "u", "em", "strong", "font", "center", "img", "a",
                                        "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "table",
                                        "tr", "td", "blockquote", "pre", "mbp:pagebreak"};
    for (const char* n : names)
        if (strcasecmp(name.c_str(), n) == 0)
            return true;
    return false;
}

} // namespace

bool LooksLikeMarkup(const std::string& text)
{
    // Blanks and the bytes of a UTF-8 byte order mark are skipped in any order before the opening
    // tag is compared.
    const size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first != std::string::npos
        && (strncasecmp(text.c_str() + first, "<html", 5) == 0 || strncasecmp(text.c_str() + first, "<!doctype", 9) == 0))
        return true;
    const size_t limit = std::min(text.size(), MarkupProbeBytes);
    int tags = 0;
    // Only '<' signs before the limit are probed, and the search stops at the third match:
    // "<p>a<br>b<i>c" is markup.
    for (size_t lt = text.find('<'); lt < limit && tags < 3; lt = text.find('<', lt + 1))
        if (IsHtmlElement(markuptags::TagName(text, lt)))
            ++tags;
    return tags >= 3;
}

std::string LinkRecordPictures(const std::string& markup, const std::vector<std::string>& names)
{
    std::string out;
    out.reserve(markup.size());
    size_t pos = 0;
    markuptags::ForEachImage(markup, [&](size_t lt, size_t gt) {
        markuptags::Attribute recindex;
        if (!markuptags::FindAttribute(markup, lt, gt, "recindex", recindex))
            return;
        // Read as decimal, so "00001" is 1 and gives names[0]; 0, a negative index or one past the
        // end gives no name.
        const long index = strtol(recindex.value.c_str(), nullptr, 10);
        const std::string name = index >= 1 && static_cast<size_t>(index) <= names.size() ? names[index - 1] : "";
        // The tag again, without its src and recindex, then the picture's file name.
        std::string tag = markup.substr(lt, gt - lt);
        markuptags::Attribute old;
        // Every src attribute is removed, but recindex only once.
        while (markuptags::FindAttribute(tag, 0, tag.size(), "src", old))
            tag.erase(old.start, old.end - old.start);
        if (markuptags::FindAttribute(tag, 0, tag.size(), "recindex", old))
            tag.erase(old.start, old.end - old.start);
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        // The slash is removed so that the new src goes before it, and "/>" is put back after.
        if (selfClosing)
            tag.pop_back();
        out.append(markup, pos, lt - pos);
        out += tag;
        if (!name.empty())
            out += " src=\"" + name + "\"";
        out += selfClosing ? "/>" : ">";
        // Copying resumes after the '>' of this tag.
        pos = gt + 1;
    });
    out.append(markup, pos, std::string::npos);
    return out;
}

} // namespace mobibook
