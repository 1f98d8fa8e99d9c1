// Finding elements and attributes in book markup (HTML as the books write it: any case, quoted
// or bare attribute values), for the few edits the converter makes to a book's markup.
#pragma once

#include <string>
#include <strings.h>

namespace mobibook {

// The element name of the tag that starts at `lt` ("<p ...>" and "</P>" give "p" and "P"), or ""
// when no tag starts there.
std::string TagName(const std::string& text, size_t lt);

// An attribute found inside a tag: where it starts (the space before its name), where it ends
// (after its value), and its value.
struct Attribute {
    size_t start = 0;
    size_t end = 0;
    std::string value;
};

// Attribute `name` inside the tag text [from, to); false when the tag has none.
bool FindAttribute(const std::string& text, size_t from, size_t to, const char* name, Attribute& found);

// Calls `visit(lt, gt)` for every opening tag of element `name` (lower case) in `markup`, in
// order (gt: its closing '>').
template <typename Visit>
void ForEachTag(const std::string& markup, const std::string& name, Visit visit)
{
    const std::string open = "<" + name;
    for (size_t lt = markup.find('<'); lt != std::string::npos; lt = markup.find('<', lt + 1)) {
        if (strncasecmp(markup.c_str() + lt, open.c_str(), open.size()) != 0 || TagName(markup, lt).size() != name.size())
            continue;
        const size_t gt = markup.find('>', lt);
        if (gt == std::string::npos)
            return;
        visit(lt, gt);
        lt = gt;
    }
}

template <typename Visit>
void ForEachImage(const std::string& markup, Visit visit)
{
    ForEachTag(markup, "img", visit);
}

// HTML markup with its element and attribute names in lower case, as an HTML parser reads them
// whatever their case: a part of a book that happens to be well-formed XML is read as XHTML,
// where <P> is not <p> and no style for paragraphs or the head would apply to it. Comments,
// declarations and quoted values are left as they are.
std::string LowerCaseNames(const std::string& markup);

// The markup with every character set its <meta> elements declare replaced by UTF-8: the
// MOBI library hands over all text as UTF-8, whatever the book was stored in, and the layout
// would otherwise read it in the declared set (Windows-1252, say) and garble every accent.
std::string DeclareUtf8(const std::string& markup);

} // namespace mobibook
