/*
 * Turns a FictionBook 2 document into the book's XHTML chapters and picture files. Decode first
 * checks that the file closes its root and parses it. It then decodes every usable base64 <binary>
 * into a picture and records its id in the Writer's map, so that "#id" references resolve when the
 * bodies are walked. Title, language and cover come from title-info. Each top-level section of an
 * unnamed body becomes its own chapter, while a named body, and whatever precedes the first
 * section, is gathered into one chapter. DecodeZip hands the first archive member whose name ends
 * in ".fb2" to Decode.
 */
#include "Fb2Book.h"

#include "BookMarkup.h"
#include "BookXml.h"
#include "BookZip.h"

#include <map>

namespace fb2book {

namespace {

using mobibook::Status;

// The namespace of FB2's xlink:href attributes, which Href tries before a plain href.
const char* const XlinkNs = "http://www.w3.org/1999/xlink";

// Deeper than this, elements give only their text: a hostile file may nest without end.
constexpr int MaxDepth = 200;

// FB2 elements and the XHTML that shows them.
struct Writer {
    // Filled by Decode before any chapter is written; a repeated binary id is pointed at the later
    // picture, though both files stay in book.others.
    std::map<std::string, std::string> pictures; // binary id -> file name among the book's files

    // The namespaced href first, then an unqualified href for files that leave out the xlink
    // prefix; "" when neither is present.
    std::string Href(const xmlNode* node) const
    {
        std::string href = bookxml::AttrNs(node, "href", XlinkNs);
        if (href.empty())
            href = bookxml::Attr(node, "href");
        return href;
    }

    // Only a local reference "#id" to a decoded binary gives a picture; "#" alone, an outside link
    // or an unknown id gives "", so the element leaves nothing behind.
    std::string Picture(const xmlNode* node) const
    {
        const std::string href = Href(node);
        const auto found = href.size() > 1 && href[0] == '#' ? pictures.find(href.substr(1)) : pictures.end();
        if (found == pictures.end())
            return "";
        return "<img src=\"" + found->second + "\" alt=\"" + bookxml::Escape(bookxml::Attr(node, "alt")) + "\"/>";
    }

    // Keeps the FB2 id so that links such as note references to "#id" still land; nothing when the
    // element has no id.
    static std::string IdAttr(const xmlNode* node)
    {
        const std::string id = bookxml::Attr(node, "id");
        return id.empty() ? "" : " id=\"" + bookxml::Escape(id) + "\"";
    }

    // The children of `node`, each written as what it is.
    std::string Content(const xmlNode* node, int depth, int sectionDepth)
    {
        std::string out;
        // Text and CDATA are escaped, comments and processing instructions are dropped, and each
        // child element is written one level deeper.
        for (const xmlNode* c = node->children; c; c = c->next) {
            if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
                out += bookxml::Escape(reinterpret_cast<const char*>(c->content));
            else if (c->type == XML_ELEMENT_NODE)
                out += Element(c, depth + 1, sectionDepth);
        }
        return out;
    }

    // Open tag with the node's id and an optional class, the converted children, then the matching
    // close tag.
    std::string Wrap(const char* tag, const xmlNode* node, int depth, int sectionDepth, const char* cls = nullptr)
    {
        return std::string("<") + tag + IdAttr(node) + (cls ? std::string(" class=\"") + cls + "\"" : "") + ">"
               + Content(node, depth, sectionDepth) + "</" + tag + ">";
    }

    // `depth` counts element nesting and bounds the recursion; `sectionDepth` counts enclosing
    // sections and chooses the heading level of titles.
    std::string Element(const xmlNode* node, int depth, int sectionDepth)
    {
        // Past the limit the whole subtree collapses to its escaped text, so no further recursion
        // happens.
        if (depth > MaxDepth)
            return bookxml::Escape(bookxml::Text(node));
        const std::string name = bookxml::Name(node);
        if (name == "section")
            return Wrap("div", node, depth, sectionDepth + 1, "section") + "\n";
        if (name == "title") {
            // Decode passes 1 for a top-level section, and the section case adds one, so its title
            // becomes <h2> and a nested section's title <h3>. A title before the first section
            // gets 0 and is clamped to <h1>; anything deeper than 6 stays <h6>.
            const std::string level = std::to_string(sectionDepth < 1 ? 1 : sectionDepth > 6 ? 6 : sectionDepth);
            std::string lines;
            // Only the title's <p> children are kept, joined by <br/>; other children such as
            // empty-line are dropped.
            for (const xmlNode* p : bookxml::Children(node))
                if (bookxml::Is(p, "p"))
                    lines += (lines.empty() ? "" : "<br/>") + Content(p, depth, sectionDepth);
            return "<h" + level + IdAttr(node) + " class=\"title\">" + lines + "</h" + level + ">\n";
        }
        if (name == "p")
            return Wrap("p", node, depth, sectionDepth) + "\n";
        if (name == "subtitle")
            return Wrap("p", node, depth, sectionDepth, "subtitle") + "\n";
        if (name == "empty-line")
            return "<p class=\"empty-line\">&#160;</p>\n";
        if (name == "epigraph")
            return Wrap("blockquote", node, depth, sectionDepth, "epigraph") + "\n";
        if (name == "cite")
            return Wrap("blockquote", node, depth, sectionDepth, "cite") + "\n";
        if (name == "poem")
            return Wrap("div", node, depth, sectionDepth, "poem") + "\n";
        if (name == "stanza")
            return Wrap("div", node, depth, sectionDepth, "stanza") + "\n";
        if (name == "v")
            return Wrap("p", node, depth, sectionDepth, "v") + "\n";
        if (name == "text-author")
            return Wrap("p", node, depth, sectionDepth, "text-author") + "\n";
        if (name == "date")
            return Wrap("p", node, depth, sectionDepth, "date") + "\n";
        if (name == "annotation")
            return Wrap("div", node, depth, sectionDepth, "annotation") + "\n";
        // Tables and rows end with a line break; cells stay inline within their row.
        if (name == "table" || name == "tr")
            return Wrap(name.c_str(), node, depth, sectionDepth) + "\n";
        if (name == "td" || name == "th")
            return Wrap(name.c_str(), node, depth, sectionDepth);
        if (name == "strong" || name == "sub" || name == "sup" || name == "code")
            return Wrap(name.c_str(), node, depth, sectionDepth);
        if (name == "emphasis")
            return Wrap("em", node, depth, sectionDepth);
        if (name == "strikethrough")
            return Wrap("s", node, depth, sectionDepth);
        if (name == "style")
            return Wrap("span", node, depth, sectionDepth);
        // Note links are set in superscript; the href is kept as written, so "#id" targets the id
        // that IdAttr kept.
        if (name == "a") {
            const std::string href = Href(node);
            const bool note = bookxml::Attr(node, "type") == "note";
            return "<a href=\"" + bookxml::Escape(href) + "\">" + (note ? "<sup>" : "") + Content(node, depth, sectionDepth)
                   + (note ? "</sup>" : "") + "</a>";
        }
        if (name == "image") {
            // Inline in a paragraph, or a block of its own.
            const bool inlinePicture = node->parent && bookxml::Is(node->parent, "p");
            const std::string img = Picture(node);
            return inlinePicture || img.empty() ? img : "<div class=\"image\"" + IdAttr(node) + ">" + img + "</div>\n";
        }
        // Any other element (body, section metadata and so on) loses its own tag but keeps its
        // converted content.
        return Content(node, depth, sectionDepth);
    }
};

// Styles for the classes Element writes; placed in the head of every chapter.
const char* const Fb2Style =
    "<style type=\"text/css\">\n"
    "h1, h2, h3, h4, h5, h6 { text-align: center; }\n"
    ".subtitle { text-align: center; font-weight: bold; }\n"
    ".epigraph { margin-left: 40%; font-style: italic; }\n"
    ".cite { margin-left: 2em; margin-right: 2em; }\n"
    ".poem { margin-left: 2em; }\n"
    ".stanza { margin: 1em 0; }\n"
    ".v { margin: 0; text-indent: 0; }\n"
    ".text-author { text-align: right; font-style: italic; }\n"
    ".image { text-align: center; }\n"
    "table { border-collapse: collapse; }\n"
    "td, th { border: 1px solid #888; padding: 2pt 4pt; }\n"
    "</style>\n";

// The data's leading signature (JPEG, PNG, GIF) decides, not the declared type; only SVG relies on
// content-type. "" makes Decode skip the binary.
std::string Extension(const std::string& contentType, const std::string& data)
{
    if (data.compare(0, 3, "\xFF\xD8\xFF") == 0)
        return ".jpg";
    if (data.compare(0, 4, "\x89PNG") == 0)
        return ".png";
    if (data.compare(0, 4, "GIF8") == 0)
        return ".gif";
    return contentType == "image/svg+xml" ? ".svg" : "";
}

// Only called with a non-empty result of Extension, so anything that is not JPEG, PNG or GIF is
// SVG.
std::string MediaTypeOf(const std::string& extension)
{
    if (extension == ".jpg")
        return "image/jpeg";
    if (extension == ".png")
        return "image/png";
    if (extension == ".gif")
        return "image/gif";
    return "image/svg+xml";
}

} // namespace

// Accepts both the standard and the URL-safe alphabet and stops at the first '='. Each character
// adds six bits, and a byte is emitted whenever eight are pending. Example "TWE=": T(19) and W(22)
// give 'M' with 4 bits left, E(4) gives 'a', then '=' ends. Leftover bits under eight are dropped.
bool Base64Decode(const std::string& text, std::string& out)
{
    out.clear();
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+' || c == '-') v = 62;
        else if (c == '/' || c == '_') v = 63;
        else if (c == '=') break;
        else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        else return false;
        // Only the low bits of `value` are ever read, so bits shifted out of the top do no harm.
        value = (value << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return true;
}

// Fills `book` with pictures, title, language, cover and chapters; on failure `reason` says why.
Status Decode(const std::string& bytes, mobibook::Book& book, std::string& reason)
{
    // The parser recovers from small faults, as readers of FB2 do; a book cut short is damaged.
    if (bytes.find("</FictionBook") == std::string::npos && bytes.find(":FictionBook>") == std::string::npos) {
        reason = "the FB2 book is damaged (it ends before its last element)";
        return Status::Damaged;
    }
    bool tooDeep = false;
    // Parse flags nesting beyond its own limit through tooDeep, which is checked before the root
    // so that a cut-off tree is not taken for a whole one.
    bookxml::Doc doc = bookxml::Parse(bytes, &tooDeep);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (tooDeep) {
        reason = "the book's markup is nested too deeply to read";
        return Status::Damaged;
    }
    // Covers both a failed parse (no root) and a root of another name.
    if (!bookxml::Is(root, "FictionBook")) {
        reason = "the FB2 book is damaged (no FictionBook element)";
        return Status::Damaged;
    }
    Writer writer;
    // Pictures are decoded before any body so that Picture can resolve every reference. A binary
    // without an id, with bad base64 or with an unrecognised format is skipped.
    for (xmlNode* binary : bookxml::Children(root, "binary")) {
        std::string data;
        const std::string id = bookxml::Attr(binary, "id");
        if (id.empty() || !Base64Decode(bookxml::Text(binary), data))
            continue;
        const std::string extension = Extension(bookxml::Attr(binary, "content-type"), data);
        if (extension.empty())
            continue;
        // Named by the count already kept: the third usable picture, a PNG, becomes "fb2-2.png".
        std::string name = "fb2-" + std::to_string(writer.pictures.size()) + extension;
        writer.pictures[id] = name;
        book.others.push_back({name, MediaTypeOf(extension), std::move(data)});
    }

    xmlNode* titleInfo = bookxml::Child(bookxml::Child(root, "description"), "title-info");
    book.title = bookxml::Text(bookxml::Child(titleInfo, "book-title"));
    book.language = bookxml::Text(bookxml::Child(titleInfo, "lang"));
    // The first image under coverpage becomes the cover, and only when it names a decoded binary.
    if (xmlNode* cover = bookxml::Find(bookxml::Child(titleInfo, "coverpage"), "image")) {
        const std::string href = writer.Href(cover);
        if (href.size() > 1 && writer.pictures.count(href.substr(1)))
            book.coverName = writer.pictures[href.substr(1)];
    }
    const std::string head = Fb2Style;
    const std::string langAttr = book.language.empty() ? "" : book.language;
    // Chapters are numbered by the count so far ("fb2-chapter0.xhtml", …); each is a full document
    // carrying the book's title, the FB2 styles and the language.
    auto addChapter = [&](const std::string& body) {
        const std::string name = "fb2-chapter" + std::to_string(book.chapters.size()) + ".xhtml";
        book.chapters.push_back({name, "application/xhtml+xml",
                                 bookmarkup::WithLanguage(bookmarkup::Document(book.title, body, head), langAttr, "")});
    };
    for (xmlNode* body : bookxml::Children(root, "body")) {
        // Any body with a name attribute is treated as notes: its sections do not start chapters
        // of their own.
        const bool notes = !bookxml::Attr(body, "name").empty();
        // Each section of the main body is a chapter on new pages; what stands before the
        // first section (the book's title, an epigraph) is a chapter of its own.
        std::string before;
        for (xmlNode* c = body->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            if (bookxml::Is(c, "section") && !notes) {
                if (!before.empty())
                    addChapter(before);
                before.clear();
                // Whatever was gathered before this section is flushed first, so reading order is
                // kept.
                addChapter(writer.Element(c, 1, 1));
            } else {
                // Within notes, titles count as one section deep; outside, material before the
                // first section counts as none.
                before += writer.Element(c, 1, notes ? 1 : 0);
            }
        }
        if (!before.empty())
            addChapter(before);
    }
    bool hasText = false;
    for (xmlNode* body : bookxml::Children(root, "body"))
        hasText = hasText || bookxml::Text(body).find_first_not_of(" \t\r\n") != std::string::npos;
    // Whitespace-only bodies count as empty even when they yield chapters, for instance pictures
    // alone.
    if (!hasText || book.chapters.empty()) { // text only outside the elements that are shown
        reason = "the book holds no text";
        return Status::Empty;
    }
    return Status::Ok;
}

// Names are tried in the order Names() gives them; the first match decides, and a failed read
// returns Damaged with Read's reason.
Status DecodeZip(const std::string& bytes, mobibook::Book& book, std::string& reason)
{
    bookzip::Zip zip(bytes);
    for (const std::string& name : zip.Names()) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".fb2") != 0)
            continue;
        std::string fb2;
        if (!zip.Read(name, fb2, reason))
            return Status::Damaged;
        return Decode(fb2, book, reason);
    }
    reason = "the archive holds no FB2 book";
    return Status::Damaged;
}

} // namespace fb2book
