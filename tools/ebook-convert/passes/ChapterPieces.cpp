#include "ChapterPieces.h"

#include "MarkupTags.h"
#include "NestingLimit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace chapterpieces {

namespace {

bool IsContainer(const std::string& name)
{
    static const char* const names[] = {"body", "div", "section", "article", "main", "aside", "header",
                                        "footer", "nav", "blockquote", "center"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// Elements that may be cut inside when a piece would otherwise grow without bound (one huge
// paragraph, a long <pre>, an element of a name no one knows that a broken tag left open): closed
// at the end of a piece and opened again at the start of the next. Not lists and their items
// (their numbers and markers would start again), tables (cut only between rows), nor elements that
// would show twice or not parse whole (a legend, a form control, a picture, SVG, MathML, raw text).
bool IsCuttable(const std::string& name)
{
    static const char* const names[] = {"ul", "ol", "li", "menu", "dir", "table", "caption", "colgroup", "thead",
                                        "tbody", "tfoot", "tr", "td", "th", "select", "option", "optgroup",
                                        "textarea", "button", "fieldset", "legend", "ruby", "rt", "rp", "svg",
                                        "math", "script", "style", "title", "template", "iframe", "object",
                                        "video", "audio", "canvas", "noscript", "map", "picture", "frameset"};
    for (const char* n : names)
        if (name == n)
            return false;
    return true;
}

// A start tag that closes an open paragraph, as an HTML parser reads it.
bool ClosesParagraph(const std::string& name)
{
    static const char* const names[] = {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "pre",
                                        "blockquote", "table", "section", "article", "aside", "header",
                                        "footer", "nav", "hr", "center", "address", "figure"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// The elements a long table or list is cut between the rows or items of: the table and its row
// groups, and the unordered list. An ordered list is not: the layout numbers the items of each
// piece from 1, whatever its start attribute says.
bool IsGroup(const std::string& name)
{
    return name == "table" || name == "tbody" || name == "thead" || name == "tfoot" || name == "ul";
}

struct Open {
    std::string name;
    size_t begin;          // of its start tag in the chapter
    size_t end;
    std::string continued; // its start tag in the pieces after the first, made at the first cut
};

// An attribute value above this size is not carried into the pieces after the first: every piece
// would hold a copy. No real book writes a style or a class this long.
constexpr size_t MaxCarriedValue = 4096;

std::string Size(size_t bytes)
{
    return bytes >= 1024 * 1024 ? std::to_string(bytes / (1024 * 1024)) + " MB" : std::to_string(bytes / 1024) + " KB";
}

// The start tag of an element continued from the piece before: the attributes that shape it, and
// none of its top edge, which was drawn there, nor the indent of the first line of a paragraph
// cut inside. An attribute too long to carry is named in `warnings`, once for each element and
// attribute name.
std::string ContinuedStartTag(const std::string& chapter, const Open& open, std::vector<std::string>* warnings)
{
    std::string tag = "<" + open.name;
    // What its layout reads. Its id and name stay with its first part, where links lead; the
    // rest (title, data-*, ...) draw nothing.
    static const char* const carried[] = {"class",  "style",       "dir",         "lang",  "xml:lang",
                                          "align",  "width",       "bgcolor",     "color", "face",
                                          "size",   "border",      "cellpadding", "cellspacing", "frame",
                                          "rules"};
    for (const char* name : carried) {
        markuptags::Attribute found;
        if (!markuptags::FindAttribute(chapter, open.begin, open.end, name, found))
            continue;
        if (found.valueEnd - found.valueBegin <= MaxCarriedValue) {
            tag.append(chapter, found.start, found.end - found.start);
            continue;
        }
        const std::string warning = "a " + std::string(name) + " attribute of " + Size(found.valueEnd - found.valueBegin)
                                    + " on <" + open.name + "> is too long to keep: only the first "
                                    + std::to_string(PieceSize / 1024) + " KB of the element's content is laid out with it";
        if (warnings && std::find(warnings->begin(), warnings->end(), warning) == warnings->end())
            warnings->push_back(warning);
    }
    tag += '>';
    return markuptags::WithStyle(tag, IsContainer(open.name)
                                          ? "margin-top:0;padding-top:0;border-top-width:0"
                                          : "margin-top:0;padding-top:0;border-top-width:0;text-indent:0");
}

// How far past PieceSize a piece may grow before it is cut inside an element or a run of text.
constexpr size_t HardPieceSize = 2 * PieceSize;

// How far down the open elements a block start looks for a paragraph to end: past the inline
// elements inside it, never a whole deep stack for every tag.
constexpr size_t ParagraphSearchDepth = 64;

// The elements open at a position of a chapter, outermost first, and what the cuts need to know
// of them at once: whether all are containers, whether all may be cut inside, and how many of
// each name are open (a stray end tag is known as one without a walk down the stack).
class OpenElements {
public:
    const std::vector<Open>& list() const { return open_; }
    std::vector<Open>& list() { return open_; }
    bool allContainers() const { return notContainers_ == 0; }
    bool allCuttable() const { return notCuttable_ == 0; }
    // Between two rows of one table or two items of one list, with nothing around it but
    // elements that may be cut inside.
    bool betweenRowsOrItems() const
    {
        return notCuttableOrGroup_ == 0 && count("table") + count("ul") == 1;
    }

    void push(const std::string& name, size_t begin, size_t end)
    {
        open_.push_back({name, begin, end, {}});
        notContainers_ += IsContainer(name) ? 0 : 1;
        notCuttable_ += IsCuttable(name) ? 0 : 1;
        notCuttableOrGroup_ += IsCuttable(name) || IsGroup(name) ? 0 : 1;
        ++named_[name];
    }
    // Closes the open elements from `index` on.
    void closeFrom(size_t index)
    {
        while (open_.size() > index) {
            const std::string& name = open_.back().name;
            notContainers_ -= IsContainer(name) ? 0 : 1;
            notCuttable_ -= IsCuttable(name) ? 0 : 1;
            notCuttableOrGroup_ -= IsCuttable(name) || IsGroup(name) ? 0 : 1;
            --named_[name];
            open_.pop_back();
        }
    }
    bool isOpen(const std::string& name) const { return count(name) > 0; }
    size_t count(const std::string& name) const
    {
        const auto found = named_.find(name);
        return found == named_.end() ? 0 : found->second;
    }

private:
    std::vector<Open> open_;
    size_t notContainers_ = 0;
    size_t notCuttable_ = 0;
    size_t notCuttableOrGroup_ = 0;
    std::unordered_map<std::string, size_t> named_;
};

// Whether nothing but end tags and white space follow `pos` up to `end`, looking a short way:
// a piece of those alone would be a story that draws nothing.
bool OnlyEndTagsFollow(const std::string& chapter, size_t pos, size_t end)
{
    const size_t limit = std::min(end, pos + 256);
    while (pos < limit) {
        const char c = chapter[pos];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++pos;
        } else if (c == '<' && pos + 1 < end && chapter[pos + 1] == '/') {
            const size_t gt = chapter.find('>', pos);
            if (gt == std::string::npos || gt >= end)
                return true;
            pos = gt + 1;
        } else {
            return false;
        }
    }
    return pos >= end;
}

} // namespace

void AppendPieces(const std::string& chapter, std::vector<Piece>& pieces, std::vector<std::string>* warnings)
{
    size_t bodyBegin = 0, bodyEnd = 0;
    if (chapter.size() <= PieceSize || !markuptags::FindBodyStart(chapter, bodyBegin)) {
        pieces.push_back({chapter, true});
        return;
    }
    // A body the markup leaves open runs to its end, as an HTML parser reads it.
    if (!markuptags::FindBody(chapter, bodyBegin, bodyEnd))
        bodyEnd = chapter.size();
    const std::string_view head(chapter.data(), bodyBegin);
    const std::string_view tail(chapter.data() + bodyEnd, chapter.size() - bodyEnd);

    OpenElements open;
    size_t spannedRows = 0;  // rows after the current one that a cell above reaches into (rowspan)
    std::string reopen;      // the start tags that begin the current piece
    size_t pieceBegin = bodyBegin;
    bool first = true;

    // Ends the current piece at `pos`, its open elements closed, and starts the next one there.
    auto cut = [&](size_t pos) {
        std::string markup;
        markup.reserve(head.size() + reopen.size() + (pos - pieceBegin) + tail.size() + 16 * open.list().size());
        markup += head;
        markup += reopen;
        markup.append(chapter, pieceBegin, pos - pieceBegin);
        for (size_t i = open.list().size(); i-- > 0;)
            markup += "</" + open.list()[i].name + ">";
        markup += tail;
        pieces.push_back({std::move(markup), first});
        first = false;
        reopen.clear();
        for (Open& o : open.list()) {
            if (o.continued.empty())
                o.continued = ContinuedStartTag(chapter, o, warnings);
            reopen += o.continued;
        }
        pieceBegin = pos;
    };

    markuptags::Tag tag;
    for (size_t pos = bodyBegin; pos < bodyEnd;) {
        const bool more = markuptags::NextTag(chapter, pos, tag) && tag.end <= bodyEnd;
        const size_t textEnd = more ? tag.begin : bodyEnd;
        // A run of text too long for one piece is cut at a space, where nothing but text lies
        // between the piece's start and the cut.
        while (textEnd - pieceBegin > HardPieceSize && pos < textEnd && open.allCuttable()) {
            const size_t space = chapter.find_first_of(" \n", std::max(pos, pieceBegin + PieceSize));
            if (space == std::string::npos || space >= textEnd
                || chapter.find('<', std::max(pos, pieceBegin)) < space)
                break;
            cut(space);
            pos = space;
        }
        if (!more)
            break;
        pos = tag.end;
        if (tag.selfClosing || tag.name == "html" || tag.name == "head" || tag.name == "body") {
            ; // no change to the open elements: an HTML parser ignores the document's tags in its body
        } else if (!tag.closing) {
            // End tags HTML leaves out are implied, as an HTML parser reads them: an open
            // paragraph ends where a block starts, a list item where the next one starts, ...
            while (!open.list().empty() && nestinglimit::ImpliesEnd(tag.name, open.list().back().name))
                open.closeFrom(open.list().size() - 1);
            if (ClosesParagraph(tag.name) && open.isOpen("p")) {
                const std::vector<Open>& list = open.list();
                size_t p = list.size();
                while (p > 0 && list.size() - p < ParagraphSearchDepth && list[p - 1].name != "p"
                       && !IsContainer(list[p - 1].name))
                    --p;
                if (p > 0 && list[p - 1].name == "p")
                    open.closeFrom(p - 1);
            }
            // An item whose end tag the one before left out: the cut comes before it.
            if (tag.name == "li" && !open.list().empty() && open.list().back().name == "ul"
                && tag.begin - pieceBegin >= HardPieceSize && open.betweenRowsOrItems())
                cut(tag.begin);
            open.push(tag.name, tag.begin, tag.end);
            if (tag.name == "tr" && spannedRows > 0)
                --spannedRows;
            if (tag.name == "td" || tag.name == "th") {
                markuptags::Attribute rowspan;
                if (markuptags::FindAttribute(chapter, tag.begin, tag.end, "rowspan", rowspan))
                    spannedRows = std::max(spannedRows, static_cast<size_t>(std::max(1L, atol(rowspan.value.c_str()))) - 1);
            }
        } else if (open.isOpen(tag.name)) {
            // Close up to the matching element; a stray end tag closes nothing.
            size_t match = open.list().size();
            while (open.list()[match - 1].name != tag.name)
                --match;
            open.closeFrom(match - 1);
        }
        const size_t size = pos - pieceBegin;
        if (pos == bodyEnd || OnlyEndTagsFollow(chapter, pos, bodyEnd))
            break; // the rest is the last piece, however short
        if (size >= PieceSize && (tag.closing || tag.selfClosing) && open.allContainers())
            cut(pos);
        else if (size >= HardPieceSize && open.allCuttable())
            cut(pos);
        else if (size >= HardPieceSize && tag.closing && (tag.name == "tr" || tag.name == "li") && spannedRows == 0
                 && open.betweenRowsOrItems())
            cut(pos);
    }
    std::string markup;
    markup += head;
    markup += reopen;
    markup.append(chapter, pieceBegin, bodyEnd - pieceBegin);
    markup += tail;
    pieces.push_back({std::move(markup), first});
}

std::vector<Piece> BookPieces(const std::vector<std::string>& chapters, std::vector<std::string>* warnings)
{
    static const std::string pageBreak = "<div style=\"page-break-before:always\"></div>";
    std::vector<Piece> pieces;
    std::string head; // of the last piece, when more chapters may join it
    size_t bodyEnd = 0; // where that piece's body ends
    for (const std::string& chapter : chapters) {
        size_t begin = 0, end = 0;
        const bool joinable = chapter.size() <= PieceSize && markuptags::FindBody(chapter, begin, end);
        if (joinable && !head.empty() && pieces.back().markup.size() + chapter.size() <= PieceSize
            && chapter.compare(0, begin, head) == 0) {
            std::string& markup = pieces.back().markup;
            const std::string body = pageBreak + chapter.substr(begin, end - begin);
            markup.insert(bodyEnd, body);
            bodyEnd += body.size();
            continue;
        }
        AppendPieces(chapter, pieces, warnings);
        head.clear();
        if (joinable) {
            head = chapter.substr(0, begin);
            bodyEnd = end;
        }
    }
    return pieces;
}

} // namespace chapterpieces
