/*
 * Converts an OpenDocument text package into one XHTML body with a style sheet, pictures and
 * notes. Decode reads content.xml from the zip and refuses encrypted packages. ReadStyles turns
 * the style containers into CSS classes, parent links and numbered list levels, all kept in a
 * Document. Document::Blocks then walks the text body, recursing through Inline, List, Table and
 * Note. Pictures are read from the same zip through a BookFiles object, and the notes, collected
 * in numbering order, are handed with the body and head to AddDocumentChapters.
 */
#include "OdtBook.h"

#include "BookFiles.h"
#include "BookMarkup.h"
#include "BookXml.h"
#include "BookZip.h"

#include <cstdlib>
#include <map>

namespace odtbook {

namespace {

using mobibook::Status;

// The namespace of the href attributes read from links and picture frames.
const char* const XlinkNs = "http://www.w3.org/1999/xlink";

// Deeper than this, elements give only their text: a hostile file may nest without end.
constexpr int MaxDepth = 200;

// Adds the prefix "o-" and replaces every character other than an ASCII letter, digit or '-' with
// '_', so the style "Text body" becomes the class "o-Text_body".
std::string ClassName(const std::string& style)
{
    std::string out = "o-";
    for (char c : style)
        out += isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    return out;
}

// A length of the file ("2.5cm", "1in", "12pt") in points, 0 when unknown.
double Points(const std::string& length)
{
    // atof reads only the leading number, and the unit is looked for anywhere in the string:
    // "2.54cm" gives 72, "1in" gives 72. A missing or unknown unit gives 0, which callers treat as
    // no value.
    const double v = atof(length.c_str());
    if (length.find("cm") != std::string::npos) return v * 72 / 2.54;
    if (length.find("mm") != std::string::npos) return v * 72 / 25.4;
    if (length.find("in") != std::string::npos) return v * 72;
    if (length.find("pt") != std::string::npos) return v;
    if (length.find("px") != std::string::npos) return v * 0.75;
    return 0;
}

// CSS for the text and paragraph properties of a style.
std::string Css(const xmlNode* style)
{
    std::string css;
    if (const xmlNode* t = bookxml::Child(style, "text-properties")) {
        const std::string weight = bookxml::Attr(t, "font-weight");
        // "bold", or a numeric weight of 600 or more, gives bold; any other value, such as
        // "normal" or "400", is written as normal.
        if (!weight.empty())
            css += weight == "bold" || atoi(weight.c_str()) >= 600 ? "font-weight:bold;" : "font-weight:normal;";
        const std::string italic = bookxml::Attr(t, "font-style");
        if (italic == "italic" || italic == "oblique")
            css += "font-style:italic;";
        else if (italic == "normal")
            css += "font-style:normal;";
        const std::string underline = bookxml::Attr(t, "text-underline-style");
        if (!underline.empty() && underline != "none")
            css += "text-decoration:underline;";
        const std::string strike = bookxml::Attr(t, "text-line-through-style");
        if (!strike.empty() && strike != "none")
            css += "text-decoration:line-through;";
        const std::string position = bookxml::Attr(t, "text-position");
        // A value starting with "super", or a positive percentage such as "33% 58%", raises the
        // text. One starting with "sub", or a negative number such as "-33% 58%" (atoi gives -33),
        // lowers it. "0% 100%" gives neither.
        if (position.rfind("super", 0) == 0 || (atoi(position.c_str()) > 0 && position.find('%') != std::string::npos))
            css += "vertical-align:super;font-size:0.7em;";
        else if (position.rfind("sub", 0) == 0 || atoi(position.c_str()) < 0)
            css += "vertical-align:sub;font-size:0.7em;";
        const std::string size = bookxml::Attr(t, "font-size");
        // Sizes are cut to whole points: "10.5pt" gives font-size:10pt.
        if (Points(size) > 0)
            css += "font-size:" + std::to_string(static_cast<int>(Points(size))) + "pt;";
        const std::string color = bookxml::Attr(t, "color");
        // Only six-digit colours of the form "#rrggbb" are taken.
        if (color.size() == 7 && color[0] == '#')
            css += "color:" + color + ";";
    }
    if (const xmlNode* p = bookxml::Child(style, "paragraph-properties")) {
        const std::string align = bookxml::Attr(p, "text-align");
        if (align == "center")
            css += "text-align:center;";
        else if (align == "end" || align == "right")
            css += "text-align:right;";
        else if (align == "justify")
            css += "text-align:justify;";
        // Margins and indents are written only when positive; zero, negative or unitless values
        // are dropped.
        if (Points(bookxml::Attr(p, "margin-left")) > 0)
            css += "margin-left:" + std::to_string(static_cast<int>(Points(bookxml::Attr(p, "margin-left")))) + "pt;";
        if (Points(bookxml::Attr(p, "text-indent")) > 0)
            css += "text-indent:" + std::to_string(static_cast<int>(Points(bookxml::Attr(p, "text-indent")))) + "pt;";
    }
    return css;
}

// State shared by one conversion: the styles read by ReadStyles, the file store used for pictures,
// and the notes gathered while the body is built.
struct Document {
    explicit Document(mobibook::Book& b) : book(b) {}
    mobibook::Book& book;
    // Must be set before Blocks meets a frame, because Picture calls through it.
    bookfiles::BookFiles* files = nullptr;
    // For example, "L1:2" is true when level 2 of list style L1 is numbered.
    std::map<std::string, bool> orderedLevels; // "list style:level" -> numbered
    std::map<std::string, std::string> parents; // style -> the style it changes
    // The finished markup of each note, at index number − 1.
    std::vector<std::string> notes;

    std::string Attributes(const xmlNode* node) const
    {
        // A style with the styles it is based on: classes weigh the same in CSS, and the sheet
        // lists the common styles before the automatic ones that change them, so those win.
        std::string style = bookxml::Attr(node, "style-name");
        std::string classes;
        // Walks up at most 10 parents, which also ends a loop in the parent links. The automatic
        // style P1 based on "Text body" gives class="o-Text_body o-P1", so P1's rules, listed
        // later in the sheet, win.
        for (int hops = 0; hops < 10 && !style.empty(); ++hops) {
            classes = ClassName(style) + (classes.empty() ? "" : " ") + classes;
            const auto parent = parents.find(style);
            style = parent == parents.end() ? "" : parent->second;
        }
        return classes.empty() ? "" : " class=\"" + classes + "\"";
    }

    std::string Picture(const xmlNode* frame)
    {
        // Takes the first image anywhere inside the frame. Its href is resolved against
        // content.xml, and AddFile gives the picture's file name in the book, or "" when it cannot
        // be added; in that case the picture is left out.
        xmlNode* image = bookxml::Find(const_cast<xmlNode*>(frame), "image");
        const std::string href = bookxml::AttrNs(image, "href", XlinkNs);
        const std::string name = href.empty() ? "" : files->AddFile(bookfiles::Resolve("content.xml", href));
        if (name.empty())
            return "";
        std::string style;
        const double w = Points(bookxml::Attr(frame, "width")), h = Points(bookxml::Attr(frame, "height"));
        // A size is written only when both the width and the height have a known unit.
        if (w > 0 && h > 0) {
            char s[80];
            snprintf(s, sizeof s, " style=\"width:%.1fpt;height:%.1fpt\"", w, h);
            style = s;
        }
        const std::string alt = bookxml::Text(bookxml::Child(frame, "desc"));
        return "<img src=\"" + name + "\" alt=\"" + bookxml::Escape(alt) + "\"" + style + "/>";
    }

    std::string Note(const xmlNode* note, int depth)
    {
        // The note's number and slot are reserved before its body is built: a note inside this
        // note's body takes the next number and its own slot, and this note's text still lands at
        // index n − 1.
        const std::string n = std::to_string(notes.size() + 1);
        notes.push_back("");
        const size_t index = notes.size() - 1;
        const std::string body = Blocks(bookxml::Child(note, "note-body"), depth + 1, "", 0);
        notes[index] = "<div class=\"note\" id=\"note-" + n + "\"><p class=\"note-number\"><a href=\"#ref-" + n + "\">" + n
                       + "</a></p>" + body + "</div>\n";
        // Returns the superscript reference in the text. It and the note link to each other
        // through the ids ref-n and note-n.
        return "<a id=\"ref-" + n + "\" href=\"#note-" + n + "\"><sup>" + n + "</sup></a>";
    }

    std::string Inline(const xmlNode* node, int depth)
    {
        // Past MaxDepth the element's text is kept but its markup is not.
        if (depth > MaxDepth)
            return bookxml::Escape(bookxml::Text(node));
        std::string out;
        for (const xmlNode* c = node->children; c; c = c->next) {
            if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
                out += bookxml::Escape(reinterpret_cast<const char*>(c->content));
                continue;
            }
            const std::string name = bookxml::Name(c);
            if (name == "span")
                out += "<span" + Attributes(c) + ">" + Inline(c, depth + 1) + "</span>";
            else if (name == "a")
                out += "<a href=\"" + bookxml::Escape(bookxml::AttrNs(c, "href", XlinkNs)) + "\">" + Inline(c, depth + 1) + "</a>";
            else if (name == "s")
                out += std::string(static_cast<size_t>(std::max(1, std::min(atoi(bookxml::Attr(c, "c").c_str()), 100))), ' ');
            else if (name == "tab")
                out += " ";
            else if (name == "line-break")
                out += "<br/>";
            else if (name == "note")
                out += Note(c, depth);
            else if (name == "frame")
                out += Picture(c);
            else if (name == "bookmark" || name == "bookmark-start")
                out += "<a id=\"" + bookxml::Escape(bookxml::Attr(c, "name")) + "\"></a>";
            else if (name == "soft-page-break" || name == "annotation" || name == "bookmark-end" || name == "note-citation")
                continue;
            else
                out += Inline(c, depth + 1); // fields, meta, ruby: their text
        }
        return out;
    }

    std::string Table(const xmlNode* table, int depth)
    {
        std::string out = "<table class=\"odt-table\">\n";
        std::vector<const xmlNode*> rows;
        // Rows may sit in header-rows or row-groups.
        for (const xmlNode* c : bookxml::Children(table)) {
            if (bookxml::Is(c, "table-row"))
                rows.push_back(c);
            else if (bookxml::Is(c, "table-header-rows") || bookxml::Is(c, "table-rows") || bookxml::Is(c, "table-row-group"))
                for (const xmlNode* r : bookxml::Children(c, "table-row"))
                    rows.push_back(r);
        }
        for (const xmlNode* row : rows) {
            out += "<tr>";
            for (const xmlNode* cell : bookxml::Children(row, "table-cell")) {
                const int span = atoi(bookxml::Attr(cell, "number-columns-spanned").c_str());
                // colspan is written only for a span above 1. Each cell's content is read as
                // blocks, so its paragraphs and lists keep their structure.
                out += "<td" + (span > 1 ? " colspan=\"" + std::to_string(span) + "\"" : "") + ">" + Blocks(cell, depth + 1, "", 0)
                       + "</td>";
            }
            out += "</tr>\n";
        }
        return out + "</table>\n";
    }

    std::string List(const xmlNode* list, int depth, std::string style, int level)
    {
        // A nested list keeps the style of the list around it unless it names its own.
        if (!bookxml::Attr(list, "style-name").empty())
            style = bookxml::Attr(list, "style-name");
        // ODF list levels start at 1, so the outermost list (level 0 here) looks up level 1. A key
        // ReadStyles never set is inserted as false and gives a bulleted list.
        const bool ordered = orderedLevels[style + ":" + std::to_string(level + 1)];
        std::string out = ordered ? "<ol>" : "<ul>";
        for (const xmlNode* item : bookxml::Children(list)) {
            if (bookxml::Is(item, "list-item") || bookxml::Is(item, "list-header"))
                out += "<li>" + Blocks(item, depth + 1, style, level + 1) + "</li>\n";
        }
        return out + (ordered ? "</ol>\n" : "</ul>\n");
    }

    std::string Blocks(const xmlNode* parent, int depth, const std::string& listStyle, int listLevel)
    {
        std::string out;
        // A missing container, such as a section with no index-body, gives no markup.
        if (!parent)
            return out;
        if (depth > MaxDepth)
            return "<p>" + bookxml::Escape(bookxml::Text(parent)) + "</p>";
        for (const xmlNode* c : bookxml::Children(parent)) {
            const std::string name = bookxml::Name(c);
            if (name == "p") {
                const std::string content = Inline(c, depth + 1);
                // An empty paragraph gets a no-break space so that it keeps its line height.
                out += "<p" + Attributes(c) + ">" + (content.empty() ? "&#160;" : content) + "</p>\n";
            } else if (name == "h") {
                int level = atoi(bookxml::Attr(c, "outline-level").c_str());
                // The outline level is clamped to 1..6: a missing level (0) gives h1, and 9 gives
                // h6.
                level = level < 1 ? 1 : level > 6 ? 6 : level;
                const std::string h = "h" + std::to_string(level);
                out += "<" + h + Attributes(c) + ">" + Inline(c, depth + 1) + "</" + h + ">\n";
            } else if (name == "list") {
                out += List(c, depth + 1, listStyle, listLevel);
            } else if (name == "table") {
                out += Table(c, depth + 1);
            } else if (name == "section" || name == "index-body" || name == "table-of-content" || name == "alphabetical-index") {
                // A section is read directly, while indexes and tables of contents are read only
                // through their index-body child.
                out += Blocks(bookxml::Is(c, "section") ? c : bookxml::Child(c, "index-body"), depth + 1, listStyle, listLevel);
            } else if (name == "frame") {
                out += "<div>" + Picture(c) + "</div>\n";
            }
        }
        return out;
    }
};

// Classes for the styles of one style container, and the numbered levels of its list styles.
void ReadStyles(xmlNode* container, Document& d, std::string& css)
{
    // The class of a style is written only when it has CSS, but its parent link is kept either
    // way, so the classes of its ancestors still reach the markup.
    for (xmlNode* style : bookxml::Children(container)) {
        if (bookxml::Is(style, "style")) {
            const std::string rules = Css(style);
            const std::string parent = bookxml::Attr(style, "parent-style-name");
            if (!rules.empty())
                css += "." + ClassName(bookxml::Attr(style, "name")) + " { " + rules + " }\n";
            if (!parent.empty())
                d.parents[bookxml::Attr(style, "name")] = parent;
        } else if (bookxml::Is(style, "list-style")) {
            for (xmlNode* level : bookxml::Children(style))
                d.orderedLevels[bookxml::Attr(style, "name") + ":" + bookxml::Attr(level, "level")] =
                    bookxml::Is(level, "list-level-style-number");
        }
    }
}

} // namespace

Status Decode(const std::string& bytes, mobibook::Book& book, std::string& reason)
{
    bookzip::Zip zip(bytes);
    std::string content, unused;
    // Any failure to open the zip or read content.xml gives the same Damaged reason, replacing the
    // one Read gave.
    if (!zip.IsOpen() || !zip.Read("content.xml", content, reason)) {
        reason = "the OpenDocument text is damaged (no content.xml)";
        return Status::Damaged;
    }
    std::string manifest;
    // Encrypted entries are listed with encryption-data in the manifest, so the package is refused
    // before any encrypted content is parsed.
    if (zip.Read("META-INF/manifest.xml", manifest, unused) && manifest.find("encryption-data") != std::string::npos) {
        reason = "the OpenDocument text is protected by a password";
        return Status::Protected;
    }
    bool tooDeep = false;
    bookxml::Doc doc = bookxml::Parse(content, &tooDeep);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNode* text = bookxml::Child(bookxml::Child(root, "body"), "text");
    // Checked before the missing body, so a file given up for its depth gets that reason.
    if (tooDeep) {
        reason = "the book's markup is nested too deeply to read";
        return Status::Damaged;
    }
    if (!text) {
        reason = "the OpenDocument text is damaged (no text body)";
        return Status::Damaged;
    }
    Document d(book);
    std::string css, stylesXml;
    // Common styles come first, then the automatic ones of styles.xml, then those of content.xml
    // (below). Classes weigh the same in CSS, so later, more specific styles win.
    if (zip.Read("styles.xml", stylesXml, unused))
        if (bookxml::Doc styles = bookxml::Parse(stylesXml)) {
            xmlNode* styleRoot = xmlDocGetRootElement(styles.get());
            ReadStyles(bookxml::Child(styleRoot, "styles"), d, css);
            ReadStyles(bookxml::Child(styleRoot, "automatic-styles"), d, css);
            if (xmlNode* defaults = bookxml::Find(bookxml::Child(styleRoot, "styles"), "default-style"))
                if (xmlNode* t = bookxml::Child(defaults, "text-properties"))
                    book.language = bookxml::Attr(t, "language");
        }
    ReadStyles(bookxml::Child(root, "automatic-styles"), d, css);
    std::string meta;
    if (zip.Read("meta.xml", meta, unused))
        if (bookxml::Doc m = bookxml::Parse(meta)) {
            xmlNode* info = bookxml::Child(xmlDocGetRootElement(m.get()), "meta");
            book.title = bookxml::Text(bookxml::Child(info, "title"));
            if (!bookxml::Text(bookxml::Child(info, "language")).empty())
                book.language = bookxml::Text(bookxml::Child(info, "language"));
        }
    // Reads the pictures from the same zip by path. The lambda holds `zip` by reference, so
    // `files` must not be used after this function returns.
    bookfiles::BookFiles files(book, [&](const std::string& path, std::string& out) {
        std::string ignored;
        return zip.Read(path, out, ignored);
    });
    d.files = &files;
    // Fixed rules for tables and paragraph spacing come first, then the classes generated from the
    // document's styles.
    const std::string head = "<style type=\"text/css\">\n"
                             "table.odt-table { border-collapse: collapse; }\n"
                             ".odt-table td { border: 1px solid #888; padding: 2pt 4pt; vertical-align: top; }\n"
                             "p { margin: 0 0 0.5em 0; }\n"
                             + css + "</style>\n";
    const std::string body = d.Blocks(text, 1, "", 0);
    // The book is Empty only when its body has no non-blank text and no picture was written.
    if (bookxml::Text(text).find_first_not_of(" \t\r\n") == std::string::npos && body.find("<img") == std::string::npos) {
        reason = "the book holds no text";
        return Status::Empty;
    }
    bookmarkup::AddDocumentChapters(book, "content.xhtml", body, d.notes, head);
    return Status::Ok;
}

} // namespace odtbook
