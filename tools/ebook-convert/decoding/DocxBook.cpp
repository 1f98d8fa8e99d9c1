/*
 * Converts a Word document (the word/ parts of a ZIP archive) into XHTML for the book. Decode
 * first reads the main part and checks it, then fills a Document with styles, relationships, list
 * numbering and notes. Only after that does it set the BookFiles pointer that Picture uses, and it
 * must do so before Blocks walks the body. The walk goes Blocks to Paragraph, Block or Table, then
 * Inline to Run, and finally to Picture or NoteReference, each returning markup text. Notes are
 * collected in reference order in Document::notes and passed with the body text and a style sheet
 * to bookmarkup::AddDocumentChapters.
 */
#include "DocxBook.h"

#include "BookFiles.h"
#include "BookMarkup.h"
#include "BookXml.h"
#include "BookZip.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <strings.h>

namespace docxbook {

namespace {

using mobibook::Status;

// The namespace of the relationship attributes (r:id, r:embed) that point into the relationships
// map.
const char* const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Deeper than this, elements give only their text: a hostile file may nest without end.
constexpr int MaxDepth = 200;

// The "val" attribute, which most Word properties use for their value.
std::string Val(const xmlNode* node)
{
    return bookxml::Attr(node, "val");
}

// A toggle property (<w:b/>, <w:b w:val="0"/>) is on unless its value says off.
bool On(const xmlNode* property)
{
    // An absent property is off; a present one with no value, such as a bare <w:b/>, is on.
    if (!property)
        return false;
    const std::string v = Val(property);
    return v != "0" && v != "false" && v != "none";
}

// Builds a class name from a style id by prefixing "s-" and replacing each character that is not
// alphanumeric or '-' with '_'. For example, "Heading 1" becomes "s-Heading_1".
std::string ClassName(const std::string& styleId)
{
    std::string out = "s-";
    for (char c : styleId)
        out += isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    return out;
}

// CSS for the run properties `rPr` and paragraph properties `pPr` of a style or a paragraph.
std::string Css(const xmlNode* pPr, const xmlNode* rPr)
{
    std::string css;
    if (rPr) {
        // Bold and italic write an explicit "normal" when switched off, so a run can undo what its
        // style class turns on.
        if (xmlNode* b = bookxml::Child(rPr, "b"))
            css += On(b) ? "font-weight:bold;" : "font-weight:normal;";
        if (xmlNode* i = bookxml::Child(rPr, "i"))
            css += On(i) ? "font-style:italic;" : "font-style:normal;";
        if (On(bookxml::Child(rPr, "u")))
            css += "text-decoration:underline;";
        if (On(bookxml::Child(rPr, "strike")) || On(bookxml::Child(rPr, "dstrike")))
            css += "text-decoration:line-through;";
        if (On(bookxml::Child(rPr, "smallCaps")))
            css += "font-variant:small-caps;";
        if (On(bookxml::Child(rPr, "caps")))
            css += "text-transform:uppercase;";
        const std::string size = Val(bookxml::Child(rPr, "sz"));
        // Sizes are in half-points: "24" gives 12.000000, cut to five characters as "12.00pt", and
        // "21" gives "10.50pt". Zero, negative and non-numeric values add nothing.
        if (!size.empty() && atoi(size.c_str()) > 0)
            css += "font-size:" + std::to_string(atoi(size.c_str()) / 2.0).substr(0, 5) + "pt;";
        const std::string color = Val(bookxml::Child(rPr, "color"));
        // Only a six-digit hex value is used; anything else, such as "auto", adds no colour.
        if (color.size() == 6 && color.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
            css += "color:#" + color + ";";
    }
    if (pPr) {
        const std::string jc = Val(bookxml::Child(pPr, "jc"));
        if (jc == "center")
            css += "text-align:center;";
        else if (jc == "right" || jc == "end")
            css += "text-align:right;";
        else if (jc == "both" || jc == "distribute")
            css += "text-align:justify;";
        // Indents are in twentieths of a point, and only positive values are used: left="720"
        // gives margin-left:36pt and firstLine="360" gives text-indent:18pt. "start" stands in
        // when "left" is absent.
        if (xmlNode* ind = bookxml::Child(pPr, "ind")) {
            const std::string left = bookxml::Attr(ind, "left").empty() ? bookxml::Attr(ind, "start") : bookxml::Attr(ind, "left");
            if (!left.empty() && atoi(left.c_str()) > 0)
                css += "margin-left:" + std::to_string(atoi(left.c_str()) / 20) + "pt;";
            const std::string first = bookxml::Attr(ind, "firstLine");
            if (!first.empty() && atoi(first.c_str()) > 0)
                css += "text-indent:" + std::to_string(atoi(first.c_str()) / 20) + "pt;";
        }
    }
    return css;
}

// What HeadingLevel needs from one style definition in styles.xml, keyed by style id in
// Document::styles.
struct Style {
    std::string name;    // lower case: "heading 1", "title", "normal"
    std::string basedOn;
    int outline = -1;    // 0 for a first-level heading
};

// State shared by one conversion. The maps are filled by the Read* functions before the body is
// walked, and notes grows while it is walked.
struct Document {
    Document(bookzip::Zip& z, mobibook::Book& b) : zip(z), book(b) {}
    bookzip::Zip& zip;
    mobibook::Book& book;
    std::map<std::string, Style> styles;
    std::map<std::string, std::string> relations; // r:id -> path in the archive (or URL)
    std::map<std::string, std::string> external;  // r:id -> URL
    std::map<std::string, bool> numberedList;     // "numId:ilvl" -> ordered
    std::map<std::string, xmlNode*> footnotes, endnotes;
    std::vector<std::string> notes;                // the notes' paragraphs, in order of reference
    // Must point at a live BookFiles before any Picture call; Decode sets it just before Blocks.
    bookfiles::BookFiles* files = nullptr;
    // The note element whose content is being written, saved and restored around each nested note.
    xmlNode* currentNotes = nullptr;

    // The heading level of a paragraph style (1-6), 0 for other styles.
    int HeadingLevel(std::string id) const
    {
        // Follows the basedOn chain for at most 10 steps, so a chain that loops ends with 0.
        // "title" gives 1, "heading 3" gives 3, "heading 9" gives 6 and outlineLvl 0 gives 1; an
        // unknown id gives 0.
        for (int hops = 0; hops < 10 && !id.empty(); ++hops) {
            const auto s = styles.find(id);
            if (s == styles.end())
                return 0;
            if (s->second.name == "title")
                return 1;
            if (s->second.name.rfind("heading ", 0) == 0) {
                const int level = atoi(s->second.name.c_str() + 8);
                return level < 1 ? 1 : level > 6 ? 6 : level;
            }
            if (s->second.outline >= 0 && s->second.outline < 9)
                return s->second.outline + 1 > 6 ? 6 : s->second.outline + 1;
            id = s->second.basedOn;
        }
        return 0;
    }

    // Finds the picture's relationship id, first from a DrawingML blip and then from VML
    // imagedata. It maps the id to an archive path through relations and has BookFiles add the
    // file. An empty string means the reference or the file could not be used.
    std::string Picture(const xmlNode* drawing)
    {
        xmlNode* blip = bookxml::Find(const_cast<xmlNode*>(drawing), "blip");
        std::string id = bookxml::AttrNs(blip, "embed", RelNs);
        if (id.empty()) // VML pictures of older documents
            id = bookxml::AttrNs(bookxml::Find(const_cast<xmlNode*>(drawing), "imagedata"), "id", RelNs);
        const auto target = relations.find(id);
        if (target == relations.end())
            return "";
        const std::string name = files->AddFile(target->second);
        if (name.empty())
            return "";
        std::string style;
        if (xmlNode* extent = bookxml::Find(const_cast<xmlNode*>(drawing), "extent")) {
            // 12700 EMU make one point, so cx="914400" is 72pt. A missing or zero extent leaves
            // the size to the picture itself.
            const double cx = atof(bookxml::Attr(extent, "cx").c_str()) / 12700.0; // EMU to points
            const double cy = atof(bookxml::Attr(extent, "cy").c_str()) / 12700.0;
            if (cx > 0 && cy > 0) {
                char s[80];
                snprintf(s, sizeof s, " style=\"width:%.1fpt;height:%.1fpt\"", cx, cy);
                style = s;
            }
        }
        const std::string alt = bookxml::Attr(bookxml::Find(const_cast<xmlNode*>(drawing), "docPr"), "descr");
        return "<img src=\"" + name + "\" alt=\"" + bookxml::Escape(alt) + "\"" + style + "/>";
    }

    // Numbers notes by order of reference across footnotes and endnotes together. The slot is
    // reserved before the note's content is written, so a reference inside note 1 gets 2. The note
    // links back to the reference, the reference links to the note, and an unknown id gives no
    // marker.
    std::string NoteReference(const xmlNode* reference, bool endnote)
    {
        const std::string id = bookxml::Attr(reference, "id");
        auto& source = endnote ? endnotes : footnotes;
        const auto note = source.find(id);
        if (note == source.end())
            return "";
        const std::string n = std::to_string(notes.size() + 1);
        xmlNode* saved = currentNotes;
        currentNotes = note->second;
        std::string text;
        notes.push_back(""); // the number is taken before the note's own content is written
        const size_t index = notes.size() - 1;
        for (xmlNode* c : bookxml::Children(note->second))
            text += Block(c, 1);
        currentNotes = saved;
        notes[index] = "<div class=\"note\" id=\"note-" + n + "\"><p class=\"note-number\"><a href=\"#ref-" + n + "\">" + n
                       + "</a></p>" + text + "</div>\n";
        return "<a id=\"ref-" + n + "\" href=\"#note-" + n + "\"><sup>" + n + "</sup></a>";
    }

    // Turns a run's content into escaped text. Deleted text, page breaks and symbol characters are
    // dropped, and a tab becomes a space. Pictures and note references are put inline, and for
    // AlternateContent only the Fallback branch (or the whole element) is walked.
    std::string Run(const xmlNode* run, int depth)
    {
        std::string text;
        for (const xmlNode* c = run->children; c; c = c->next) {
            const std::string name = bookxml::Name(c);
            if (name == "t" || name == "delText")
                text += name == "t" ? bookxml::Escape(bookxml::Text(c)) : "";
            else if (name == "tab")
                text += " ";
            else if (name == "br" || name == "cr")
                text += bookxml::Attr(c, "type") == "page" ? "" : "<br/>";
            else if (name == "noBreakHyphen")
                text += "\xE2\x80\x91";
            else if (name == "softHyphen")
                text += "\xC2\xAD";
            else if (name == "drawing" || name == "pict" || name == "object")
                text += Picture(c);
            else if (name == "footnoteReference")
                text += NoteReference(c, false);
            else if (name == "endnoteReference")
                text += NoteReference(c, true);
            else if (name == "sym")
                text += "";
            else if (name == "AlternateContent")
                text += Inline(bookxml::Child(c, "Fallback") ? bookxml::Child(c, "Fallback") : c, depth + 1);
        }
        // An empty run returns nothing, so no empty span is left for its formatting.
        if (text.empty())
            return "";
        const xmlNode* rPr = bookxml::Child(run, "rPr");
        std::string cls;
        // A character style becomes a class, and its CSS comes from ReadStyles; direct formatting
        // follows as an inline style.
        if (const std::string rStyle = Val(bookxml::Child(rPr, "rStyle")); !rStyle.empty())
            cls = " class=\"" + ClassName(rStyle) + "\"";
        std::string css = Css(nullptr, rPr);
        const std::string align = Val(bookxml::Child(rPr, "vertAlign"));
        // Super- and subscript wrap the text inside the span so the span's formatting covers them
        // too.
        if (align == "superscript")
            text = "<sup>" + text + "</sup>";
        else if (align == "subscript")
            text = "<sub>" + text + "</sub>";
        if (cls.empty() && css.empty())
            return text;
        return "<span" + cls + (css.empty() ? "" : " style=\"" + css + "\"") + ">" + text + "</span>";
    }

    // The runs, links and fields of a paragraph.
    std::string Inline(const xmlNode* node, int depth)
    {
        // Past MaxDepth the subtree is flattened to its escaped text and not walked further.
        if (depth > MaxDepth)
            return bookxml::Escape(bookxml::Text(node));
        std::string out;
        for (const xmlNode* c = node->children; c; c = c->next) {
            const std::string name = bookxml::Name(c);
            if (name == "r")
                out += Run(c, depth);
            else if (name == "hyperlink") {
                // An external relationship gives the URL; otherwise a w:anchor gives an in-book
                // link. With neither, only the link's content is kept.
                const auto url = external.find(bookxml::AttrNs(c, "id", RelNs));
                const std::string anchor = bookxml::Attr(c, "anchor");
                const std::string href = url != external.end() ? url->second : anchor.empty() ? "" : "#" + anchor;
                const std::string inner = Inline(c, depth + 1);
                out += href.empty() ? inner : "<a href=\"" + bookxml::Escape(href) + "\">" + inner + "</a>";
            } else if (name == "bookmarkStart") {
                const std::string id = bookxml::Attr(c, "name");
                // Bookmarks whose names start with '_' get no anchor.
                if (!id.empty() && id[0] != '_')
                    out += "<a id=\"" + bookxml::Escape(id) + "\"></a>";
            } else if (name == "ins" || name == "smartTag" || name == "fldSimple" || name == "customXml" || name == "sdt"
                       || name == "sdtContent" || name == "dir" || name == "bdo") {
                out += Inline(c, depth + 1);
            } else if (name == "oMath" || name == "oMathPara") {
                // Equations come out as their plain text.
                out += bookxml::Escape(bookxml::Text(c));
            }
        }
        return out;
    }

    // Builds one paragraph as <p>, as a heading <hN> from its style, or as a list item. Only
    // callers that pass listKey and listLevel, which is Blocks, get list items, and heading
    // paragraphs are never list items. A list item ends exactly in "</li>" with no newline,
    // because Blocks cuts those five characters off.
    std::string Paragraph(const xmlNode* p, int depth, std::string* listKey, int* listLevel)
    {
        const xmlNode* pPr = bookxml::Child(p, "pPr");
        const std::string styleId = Val(bookxml::Child(pPr, "pStyle"));
        const int level = HeadingLevel(styleId);
        std::string attributes;
        if (!styleId.empty())
            attributes += " class=\"" + ClassName(styleId) + "\"";
        const std::string css = Css(pPr, nullptr);
        if (!css.empty())
            attributes += " style=\"" + css + "\"";
        if (On(bookxml::Child(pPr, "bidi")))
            attributes += " dir=\"rtl\"";
        std::string content = Inline(p, depth);
        if (const xmlNode* numPr = bookxml::Child(pPr, "numPr"); numPr && listKey && level == 0) {
            const std::string numId = Val(bookxml::Child(numPr, "numId"));
            const std::string ilvl = Val(bookxml::Child(numPr, "ilvl"));
            // A numId of "0" is treated as no numbering, so the paragraph stays a plain one.
            if (!numId.empty() && numId != "0") {
                *listKey = numId;
                *listLevel = atoi(ilvl.c_str());
                return "<li" + attributes + ">" + content + "</li>";
            }
        }
        if (content.empty())
            content = "&#160;"; // an empty paragraph is a blank line
        if (level > 0) {
            const std::string h = "h" + std::to_string(level);
            return "<" + h + attributes + ">" + content + "</" + h + ">\n";
        }
        return "<p" + attributes + ">" + content + "</p>\n";
    }

    // Each cell's content is walked as blocks one level deeper, and w:gridSpan above 1 becomes
    // colspan.
    std::string Table(const xmlNode* table, int depth)
    {
        std::string out = "<table class=\"docx-table\">\n";
        for (const xmlNode* row : bookxml::Children(table, "tr")) {
            out += "<tr>";
            for (const xmlNode* cell : bookxml::Children(row, "tc")) {
                const xmlNode* tcPr = bookxml::Child(cell, "tcPr");
                const std::string span = Val(bookxml::Child(tcPr, "gridSpan"));
                out += "<td" + (atoi(span.c_str()) > 1 ? " colspan=\"" + std::to_string(atoi(span.c_str())) + "\"" : "") + ">";
                out += Blocks(cell, depth + 1) + "</td>";
            }
            out += "</tr>\n";
        }
        return out + "</table>\n";
    }

    std::string Block(const xmlNode* node, int depth)
    {
        // Past MaxDepth a block is reduced to one paragraph of its escaped text.
        if (depth > MaxDepth)
            return "<p>" + bookxml::Escape(bookxml::Text(node)) + "</p>";
        const std::string name = bookxml::Name(node);
        if (name == "p")
            return Paragraph(node, depth, nullptr, nullptr);
        if (name == "tbl")
            return Table(node, depth);
        // Content controls and custom XML are walked into, using sdtContent when present.
        if (name == "sdt" || name == "customXml")
            return Blocks(bookxml::Child(node, "sdtContent") ? bookxml::Child(node, "sdtContent") : node, depth + 1);
        return "";
    }

    // A sequence of block elements; list paragraphs are gathered into nested lists.
    std::string Blocks(const xmlNode* parent, int depth)
    {
        // One open <ol> or <ul>: the tag that closes it, and whether an <li> is still open inside
        // it.
        struct List {
            std::string close;
            bool itemOpen;
        };
        std::string out;
        std::vector<List> open; // the lists open, innermost last
        // Closes lists, innermost first, until n remain, closing any open item before its list.
        auto closeTo = [&](size_t n) {
            while (open.size() > n) {
                out += (open.back().itemOpen ? "</li>" : "") + open.back().close;
                open.pop_back();
            }
        };
        std::string lastKey;
        for (const xmlNode* c : bookxml::Children(parent)) {
            std::string key;
            int level = 0;
            // Only direct <w:p> children go through Paragraph with list outputs; other elements go
            // through Block.
            const std::string html = bookxml::Is(c, "p") ? Paragraph(c, depth, &key, &level) : Block(c, depth);
            if (key.empty()) {
                closeTo(0);
                out += html;
                continue;
            }
            // Another numbering at the outer level is another list; a nested one may use its own.
            if (key != lastKey && level == 0)
                closeTo(0);
            lastKey = key;
            // ilvl is clamped to 0..8 and gives the nesting depth wanted: ilvl 1 wants two open
            // lists.
            const size_t want = static_cast<size_t>(level < 0 ? 0 : level > 8 ? 8 : level) + 1;
            closeTo(want);
            // A deeper list must sit inside an item of the outer one, so a bare <li> is opened
            // when the outer list has none open.
            while (open.size() < want) {
                if (!open.empty() && !open.back().itemOpen) {
                    out += "<li>";
                    open.back().itemOpen = true;
                }
                // Ordered or bullet is looked up as "numId:level"; a pair not in numbering.xml
                // reads as false and gives <ul>.
                const bool ordered = numberedList[key + ":" + std::to_string(open.size())];
                out += ordered ? "<ol>" : "<ul>";
                open.push_back({ordered ? "</ol>\n" : "</ul>\n", false});
            }
            // The previous item at this depth is closed only now, since a deeper list could still
            // have been nested in it.
            if (open.back().itemOpen)
                out += "</li>";
            out += html.substr(0, html.size() - 5); // the item without "</li>": a deeper list may follow
            open.back().itemOpen = true;
        }
        closeTo(0);
        return out;
    }
};

// Reads styles.xml when present. The default language goes into the book, each style is recorded
// with a lower-cased name so HeadingLevel can match "heading N", and a class rule is written for
// each style with formatting.
void ReadStyles(Document& d, std::string& css)
{
    std::string data, reason;
    if (!d.zip.Read("word/styles.xml", data, reason))
        return;
    bookxml::Doc doc = bookxml::Parse(data);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (xmlNode* lang = bookxml::Find(bookxml::Child(root, "docDefaults"), "lang"))
        d.book.language = Val(lang);
    for (xmlNode* style : bookxml::Children(root, "style")) {
        const std::string id = bookxml::Attr(style, "styleId");
        Style s;
        s.name = Val(bookxml::Child(style, "name"));
        for (char& c : s.name)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        s.basedOn = Val(bookxml::Child(style, "basedOn"));
        const std::string outline = Val(bookxml::Child(bookxml::Child(style, "pPr"), "outlineLvl"));
        s.outline = outline.empty() ? -1 : atoi(outline.c_str());
        d.styles[id] = s;
        const std::string rules = Css(bookxml::Child(style, "pPr"), bookxml::Child(style, "rPr"));
        if (!rules.empty() && !id.empty())
            css += "." + ClassName(id) + " { " + rules + " }\n";
    }
}

// Reads the main part's relationships. External targets go to external as URLs. Other targets are
// resolved with bookfiles::Resolve, from the archive root when they start with '/' and otherwise
// against word/document.xml.
void ReadRelations(Document& d)
{
    std::string data, reason;
    if (!d.zip.Read("word/_rels/document.xml.rels", data, reason))
        return;
    bookxml::Doc doc = bookxml::Parse(data);
    for (xmlNode* rel : bookxml::Children(doc ? xmlDocGetRootElement(doc.get()) : nullptr, "Relationship")) {
        const std::string target = bookxml::Attr(rel, "Target");
        if (bookxml::Attr(rel, "TargetMode") == "External")
            d.external[bookxml::Attr(rel, "Id")] = target;
        else
            d.relations[bookxml::Attr(rel, "Id")] = bookfiles::Resolve(target[0] == '/' ? "" : "word/document.xml",
                                                                      target[0] == '/' ? target.substr(1) : target);
    }
}

// Marks each "numId:ilvl" pair as ordered unless its level format is empty, "bullet" or "none",
// going from each num to its abstractNum. A num naming an unknown abstractNum is skipped.
void ReadNumbering(Document& d)
{
    std::string data, reason;
    if (!d.zip.Read("word/numbering.xml", data, reason))
        return;
    bookxml::Doc doc = bookxml::Parse(data);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    std::map<std::string, xmlNode*> abstracts;
    for (xmlNode* a : bookxml::Children(root, "abstractNum"))
        abstracts[bookxml::Attr(a, "abstractNumId")] = a;
    for (xmlNode* num : bookxml::Children(root, "num")) {
        const auto a = abstracts.find(Val(bookxml::Child(num, "abstractNumId")));
        if (a == abstracts.end())
            continue;
        for (xmlNode* lvl : bookxml::Children(a->second, "lvl")) {
            const std::string format = Val(bookxml::Child(lvl, "numFmt"));
            d.numberedList[bookxml::Attr(num, "numId") + ":" + bookxml::Attr(lvl, "ilvl")] =
                !format.empty() && format != "bullet" && format != "none";
        }
    }
}

// The parsed part is kept in keep because the notes map holds pointers to its nodes, which must
// outlive the body walk. Only notes with no type or type "normal" are kept.
void ReadNotes(Document& d, const char* member, const char* element, std::map<std::string, xmlNode*>& notes,
               std::vector<bookxml::Doc>& keep)
{
    std::string data, reason;
    if (!d.zip.Read(member, data, reason))
        return;
    keep.push_back(bookxml::Parse(data));
    for (xmlNode* note : bookxml::Children(keep.back() ? xmlDocGetRootElement(keep.back().get()) : nullptr, element))
        if (bookxml::Attr(note, "type").empty() || bookxml::Attr(note, "type") == "normal")
            notes[bookxml::Attr(note, "id")] = note;
}

} // namespace

Status Decode(const std::string& bytes, mobibook::Book& book, std::string& reason)
{
    // The archive reads from bytes, which the caller keeps alive for the whole call.
    bookzip::Zip zip(bytes);
    std::string data;
    if (!zip.IsOpen() || !zip.Read("word/document.xml", data, reason)) {
        reason = "the Word document is damaged (no word/document.xml)";
        return Status::Damaged;
    }
    // These member names are treated as the sign of a password-protected document.
    if (zip.Has("EncryptionInfo") || zip.Has("\x06" "DataSpaces/DataSpaceMap")) {
        reason = "the Word document is protected by a password";
        return Status::Protected;
    }
    bool tooDeep = false;
    // Depth is checked before the body, since a parse stopped for depth leaves no usable tree.
    bookxml::Doc doc = bookxml::Parse(data, &tooDeep);
    xmlNode* body = bookxml::Child(doc ? xmlDocGetRootElement(doc.get()) : nullptr, "body");
    if (tooDeep) {
        reason = "the book's markup is nested too deeply to read";
        return Status::Damaged;
    }
    if (!body) {
        reason = "the Word document is damaged (no body)";
        return Status::Damaged;
    }
    Document d(zip, book);
    std::string css;
    ReadStyles(d, css);
    ReadRelations(d);
    ReadNumbering(d);
    std::vector<bookxml::Doc> keep;
    ReadNotes(d, "word/footnotes.xml", "footnote", d.footnotes, keep);
    ReadNotes(d, "word/endnotes.xml", "endnote", d.endnotes, keep);
    std::string core, unused;
    // Title and language from the document properties; a language here overrides the one from
    // styles.xml.
    if (zip.Read("docProps/core.xml", core, unused))
        if (bookxml::Doc props = bookxml::Parse(core)) {
            book.title = bookxml::Text(bookxml::Child(xmlDocGetRootElement(props.get()), "title"));
            const std::string lang = bookxml::Text(bookxml::Child(xmlDocGetRootElement(props.get()), "language"));
            if (!lang.empty())
                book.language = lang;
        }

    // Pictures are read from the same archive by path, with the reason for a failed read dropped.
    bookfiles::BookFiles files(book, [&](const std::string& path, std::string& out) {
        std::string ignored;
        return zip.Read(path, out, ignored);
    });
    d.files = &files;
    const std::string head = "<style type=\"text/css\">\n"
                             "table.docx-table { border-collapse: collapse; }\n"
                             ".docx-table td { border: 1px solid #888; padding: 2pt 4pt; vertical-align: top; }\n"
                             "p { margin: 0 0 0.5em 0; }\n"
                             + css + "</style>\n";
    const std::string text = d.Blocks(body, 1);
    // The book is only empty when the body has no text besides whitespace and the output has no
    // picture.
    if (bookxml::Text(body).find_first_not_of(" \t\r\n") == std::string::npos && text.find("<img") == std::string::npos) {
        reason = "the book holds no text";
        return Status::Empty;
    }
    bookmarkup::AddDocumentChapters(book, "document.xhtml", text, d.notes, head);
    return Status::Ok;
}

} // namespace docxbook
