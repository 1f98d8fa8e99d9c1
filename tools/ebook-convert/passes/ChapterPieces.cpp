#include "ChapterPieces.h"

#include "MarkupTags.h"

#include <algorithm>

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
// paragraph, a long <pre>): closed at the end of a piece and opened again at the start of the
// next. Lists (their numbers) and tables (their rows) are not.
bool IsCuttable(const std::string& name)
{
    static const char* const names[] = {"p", "pre", "h1", "h2", "h3", "h4", "h5", "h6", "dd", "dt", "address",
                                        "b", "i", "em", "strong", "span", "a", "font", "small", "big", "u", "s",
                                        "strike", "sub", "sup", "code", "tt", "kbd", "samp", "var", "cite", "q"};
    for (const char* n : names)
        if (name == n)
            return true;
    return IsContainer(name);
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

struct Open {
    std::string name;
    std::string startTag;
};

// The start tag of an element continued from the piece before: its top edge was drawn there,
// and the first line of a paragraph cut inside was too.
std::string ContinuedStartTag(const Open& open)
{
    return markuptags::WithStyle(open.startTag, IsContainer(open.name)
                                                    ? "margin-top:0;padding-top:0;border-top-width:0"
                                                    : "margin-top:0;padding-top:0;border-top-width:0;text-indent:0");
}

// How far past PieceSize a piece may grow before it is cut inside an element or a run of text.
constexpr size_t HardPieceSize = 2 * PieceSize;

} // namespace

void AppendPieces(const std::string& chapter, std::vector<Piece>& pieces)
{
    size_t bodyBegin = 0, bodyEnd = 0;
    if (chapter.size() <= PieceSize || !markuptags::FindBody(chapter, bodyBegin, bodyEnd)) {
        pieces.push_back({chapter, true});
        return;
    }
    const std::string head = chapter.substr(0, bodyBegin);
    const std::string tail = chapter.substr(bodyEnd);

    std::vector<Open> open;  // the elements open at the current position, outermost first
    std::string reopen;      // the start tags that begin the current piece
    size_t pieceBegin = bodyBegin;
    bool first = true;

    // True when every open element is one of `allowed`.
    auto openAre = [&open](bool (*allowed)(const std::string&)) {
        for (const Open& o : open)
            if (!allowed(o.name))
                return false;
        return true;
    };
    // Ends the current piece at `pos`, its open elements closed, and starts the next one there.
    auto cut = [&](size_t pos) {
        std::string markup = head + reopen;
        markup.append(chapter, pieceBegin, pos - pieceBegin);
        for (size_t i = open.size(); i-- > 0;)
            markup += "</" + open[i].name + ">";
        markup += tail;
        pieces.push_back({std::move(markup), first});
        first = false;
        reopen.clear();
        for (const Open& o : open)
            reopen += ContinuedStartTag(o);
        pieceBegin = pos;
    };

    markuptags::Tag tag;
    for (size_t pos = bodyBegin; pos < bodyEnd;) {
        const bool more = markuptags::NextTag(chapter, pos, tag) && tag.end <= bodyEnd;
        const size_t textEnd = more ? tag.begin : bodyEnd;
        // A run of text too long for one piece is cut at a space, where nothing but text lies
        // between the piece's start and the cut.
        while (textEnd - pieceBegin > HardPieceSize && pos < textEnd && openAre(IsCuttable)) {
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
        if (tag.selfClosing) {
            ; // no change to the open elements
        } else if (!tag.closing) {
            // An open paragraph ends where a block starts, as it does for an HTML parser.
            if (ClosesParagraph(tag.name)) {
                size_t p = open.size();
                while (p > 0 && open[p - 1].name != "p" && !IsContainer(open[p - 1].name))
                    --p;
                if (p > 0 && open[p - 1].name == "p")
                    open.resize(p - 1);
            }
            open.push_back({tag.name, chapter.substr(tag.begin, tag.end - tag.begin)});
        } else {
            // Close up to the matching element; a stray end tag closes nothing.
            size_t match = open.size();
            while (match > 0 && open[match - 1].name != tag.name)
                --match;
            if (match > 0)
                open.resize(match - 1);
        }
        const size_t size = pos - pieceBegin;
        if (pos == bodyEnd)
            break; // the rest is the last piece, however short
        if (size >= PieceSize && (tag.closing || tag.selfClosing) && openAre(IsContainer))
            cut(pos);
        else if (size >= HardPieceSize && openAre(IsCuttable))
            cut(pos);
    }
    std::string markup = head + reopen;
    markup.append(chapter, pieceBegin, bodyEnd - pieceBegin);
    markup += tail;
    pieces.push_back({std::move(markup), first});
}

std::vector<Piece> BookPieces(const std::vector<std::string>& chapters)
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
        AppendPieces(chapter, pieces);
        head.clear();
        if (joinable) {
            head = chapter.substr(0, begin);
            bodyEnd = end;
        }
    }
    return pieces;
}

} // namespace chapterpieces
