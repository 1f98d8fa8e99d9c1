// Finding the tags and attributes of a book's markup (HTML as the books write it: any case,
// quoted or bare attribute values; or XHTML), for the edits the converter makes to it: the MOBI
// decoding's, the passes that rewrite a chapter before layout, and the line break marks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <strings.h>

namespace markuptags {

// Whether `text` holds `prefix` at `at`, in any case.
bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix);

// The end (one past the last byte) of the tag, comment, CDATA section or declaration that starts
// at `lt`, looking no further than `to`; npos when the '<' is text, as an HTML parser reads a '<'
// followed by anything but a name, '/', '!' or '?', or one that nothing closes. A '>' inside a
// quoted attribute value (one whose quote follows '=') does not end a tag.
size_t TagEnd(const std::string& markup, size_t lt, size_t to = std::string::npos);

// Whether the '<' at `lt` opens markup (a tag, comment, declaration or processing instruction)
// rather than being text: it is followed by a letter, '/', '!' or '?'. Such markup that nothing
// closes runs, as an HTML parser reads it, to the end of the document.
bool OpensMarkup(const std::string& markup, size_t lt);

// True for the elements that never have content (br, img, hr, ...), in any case.
bool IsVoidElement(const std::string& name);

// The element name of the tag that starts at `lt` ("<p ...>" and "</P>" give "p" and "P"), or ""
// when no tag starts there.
std::string TagName(const std::string& text, size_t lt);

struct Tag {
    size_t begin = 0;         // where "<" is
    size_t end = 0;           // just after ">"
    std::string name;         // lower case, without "/"
    bool closing = false;     // </name>
    bool selfClosing = false; // <name/> or an element that never has content (br, img, ...)
};

// The next element tag at or after `pos`, skipping comments, <!DOCTYPE ...> and <?...?>.
// False when there is none, or when the markup ends inside a tag or a comment.
bool NextTag(const std::string& markup, size_t pos, Tag& tag);

// An attribute found inside a tag: where it starts (the space before its name), where it ends
// (after its value), and its value (quotes left out) with where that lies.
struct Attribute {
    size_t start = 0;
    size_t end = 0;
    size_t valueBegin = 0;
    size_t valueEnd = 0;
    std::string value;
};

// Whether an attribute written without a value ("<td nowrap>") is found. The MOBI edits look
// for values to rewrite (src, recindex, charset) and pass over one without; the layout passes
// read one without as there ("<table border>" has a border).
enum class Valueless { Skipped, Found };

// Attribute `name` inside the tag text [from, to); false when the tag has none. No attribute
// starts inside a quoted value.
bool FindAttribute(const std::string& text, size_t from, size_t to, const char* name, Attribute& found,
                   Valueless valueless = Valueless::Skipped);

// Attribute `name` in the start tag `tag`, an attribute without value counted: true with the
// range of its value, quotes left out (an empty range for an attribute without value).
bool FindAttribute(const std::string& tag, const char* name, size_t& valueBegin, size_t& valueEnd);

// Calls `visit(lt, gt)` for every opening tag of element `name` (lower case) in `markup`, in
// order (gt: its closing '>'). Unlike TagEnd, the first '>' ends the tag, quoted or not: these
// are the decoding's edits of the book's own markup, where a quote left open (src="a.jpg>)
// must not carry the tag, and the edit, over the text that follows.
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

// The start tag `tag` with CSS `declarations` added to its style attribute, after the ones it
// has, so that they win.
std::string WithStyle(const std::string& tag, const std::string& declarations);

// The markup with a <style> element holding `css` put first in its head (or before its body when
// it has no head), so that every style sheet of the book comes after it and overrides it.
std::string WithFirstStyle(const std::string& markup, const std::string& css);

// The start tag `tag` with `name` added to its class attribute.
std::string WithClass(const std::string& tag, const std::string& name);

// Where the content of <body> begins (just after its start tag) and ends (at "</body"); false
// when the markup has no whole body.
bool FindBody(const std::string& markup, size_t& contentBegin, size_t& contentEnd);

// Where the content of <body> begins (just after its start tag); false when the markup has no
// body start tag.
bool FindBodyStart(const std::string& markup, size_t& contentBegin);

// Calls `visit(contentBegin, contentEnd)` for the content of every <style> element, in order, in
// one walk over the markup; an element that the markup leaves open runs to its end. The one
// place that finds style elements, in any case.
void ForEachStyleElement(const std::string& markup, const std::function<void(size_t, size_t)>& visit);

// HTML markup with its element and attribute names in lower case, as an HTML parser reads them
// whatever their case: a part of a book that happens to be well-formed XML is read as XHTML,
// where <P> is not <p> and no style for paragraphs or the head would apply to it. Comments,
// declarations and quoted values are left as they are.
std::string LowerCaseNames(const std::string& markup);

// The markup with every character set its <meta> elements declare replaced by UTF-8: the
// MOBI library hands over all text as UTF-8, whatever the book was stored in, and the layout
// would otherwise read it in the declared set (Windows-1252, say) and garble every accent.
std::string DeclareUtf8(const std::string& markup);

} // namespace markuptags
