/*
 * Splits the body of a large chapter into pieces at tag boundaries, and joins small chapters that
 * share the same head into one piece. AppendPieces keeps a stack of the open elements as it scans
 * tags. It cuts only once a piece reaches PieceSize bytes and every open element is a container,
 * then closes those elements at the end of the piece and reopens them at the start of the next.
 * BookPieces sends each chapter it cannot join to AppendPieces and remembers the head and body end
 * of a chapter kept whole.
 */
#include "ChapterPieces.h"

#include "MarkupTags.h"


namespace chapterpieces {

namespace {

// Only these may be open where a piece ends; they are closed there and reopened in the next piece.
bool IsContainer(const std::string& name)
{
    static const char* const names[] = {"body", "div", "section", "article", "main", "aside", "header",
                                        "footer", "nav", "blockquote", "center"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// The start tag of a container continued from the piece before: its top edge was drawn there.
std::string ContinuedStartTag(const std::string& tag)
{
    return markuptags::WithStyle(tag, "margin-top:0;padding-top:0;border-top-width:0");
}

// An element open at the scan position, with its start tag as written so a later piece can reopen
// it.
struct Open {
    std::string name;
    std::string startTag;
};

} // namespace

void AppendPieces(const std::string& chapter, std::vector<Piece>& pieces)
{
    size_t bodyBegin = 0, bodyEnd = 0;
    // A chapter no larger than PieceSize, or one without a body, stays a single piece marked as
    // the first of its chapter.
    if (chapter.size() <= PieceSize || !markuptags::FindBody(chapter, bodyBegin, bodyEnd)) {
        pieces.push_back({chapter, true});
        return;
    }
    // Every piece repeats the markup before and after the body, so each is a whole document.
    const std::string head = chapter.substr(0, bodyBegin);
    const std::string tail = chapter.substr(bodyEnd);

    std::vector<Open> open;  // the elements open at the current position, outermost first
    std::string reopen;      // the start tags that begin the current piece
    size_t pieceBegin = bodyBegin;
    bool first = true;
    markuptags::Tag tag;
    // Stops at the body's end, after the last tag, or at a tag that runs past the body.
    for (size_t pos = bodyBegin; pos < bodyEnd && markuptags::NextTag(chapter, pos, tag) && tag.end <= bodyEnd;) {
        pos = tag.end;
        if (tag.selfClosing)
            ; // no change to the open elements
        else if (!tag.closing)
            open.push_back({tag.name, chapter.substr(tag.begin, tag.end - tag.begin)});
        else {
            // Close up to the matching element; a stray end tag closes nothing.
            size_t match = open.size();
            // Example: with open [div, p], an end tag </div> stops the search at match 1 and
            // resizes to 0, so the unclosed p closes too.
            while (match > 0 && open[match - 1].name != tag.name)
                --match;
            if (match > 0)
                open.resize(match - 1);
        }
        // A cut needs the piece to have reached PieceSize bytes and the scan to stand just after
        // an end or empty tag.
        if (pos - pieceBegin < PieceSize || !(tag.closing || tag.selfClosing))
            continue;
        bool between = true;
        for (const Open& o : open)
            between = between && IsContainer(o.name);
        if (!between)
            continue;
        std::string markup = head + reopen;
        markup.append(chapter, pieceBegin, pos - pieceBegin);
        // Closes the still-open elements, innermost first.
        for (size_t i = open.size(); i-- > 0;)
            markup += "</" + open[i].name + ">";
        markup += tail;
        // Only the chapter's first piece carries the flag.
        pieces.push_back({std::move(markup), first});
        first = false;
        reopen.clear();
        for (const Open& o : open)
            reopen += ContinuedStartTag(o.startTag);
        pieceBegin = pos;
    }
    // The rest of the body, however short, becomes the last piece.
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
        // Only a chapter that AppendPieces would keep as one piece can take in later chapters or
        // be joined to an earlier one.
        const bool joinable = chapter.size() <= PieceSize && markuptags::FindBody(chapter, begin, end);
        // Joins when the previous chapter was kept whole, the sum still fits PieceSize, and this
        // chapter's markup before its body equals that head byte for byte.
        if (joinable && !head.empty() && pieces.back().markup.size() + chapter.size() <= PieceSize
            && chapter.compare(0, begin, head) == 0) {
            std::string& markup = pieces.back().markup;
            // Only the joined chapter's body is copied, after a page break, at the end of the kept
            // piece's body; that piece's own tail still ends it.
            const std::string body = pageBreak + chapter.substr(begin, end - begin);
            markup.insert(bodyEnd, body);
            bodyEnd += body.size();
            continue;
        }
        AppendPieces(chapter, pieces);
        head.clear();
        // AppendPieces pushed this chapter whole, so pieces.back() is this chapter and `end`
        // indexes into its markup.
        if (joinable) {
            head = chapter.substr(0, begin);
            bodyEnd = end;
        }
    }
    return pieces;
}

} // namespace chapterpieces
