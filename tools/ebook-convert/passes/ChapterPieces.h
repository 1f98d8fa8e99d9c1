// Cutting a long chapter into pieces of bounded size for the layout. MuPDF's story layout walks
// everything it has already placed again for every page, so one long chapter would cost time
// quadratic in its length; pieces keep that walk short. The pieces flow on one after another
// without a page break: only the first piece of a chapter starts a new page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace chapterpieces {

struct Piece {
    std::string markup; // a whole XHTML document: the chapter's head and part of its body
    bool newPage;       // the first piece of a chapter
};

// Body markup up to about this many bytes goes into one piece.
constexpr size_t PieceSize = 32 * 1024;

// The pieces of the chapters of a book, in reading order. Short chapters that share their head
// (the Mobipocket 6 chapters cut from one document do) go into one piece, each after a page
// break: every story costs a font set and a style sheet of its own.
std::vector<Piece> BookPieces(const std::vector<std::string>& chapters);

// Appends the pieces of one chapter document. A cut falls between elements whose open
// ancestors are all plain block containers (body, div, section, blockquote, ...); those ancestors
// are closed at the end of a piece and opened again, without their top margin, border and
// padding, at the start of the next. Only where a piece would grow past twice PieceSize is it cut
// inside a paragraph, a heading, a <pre> or inline elements too, at a tag or at a space of a long
// run of text (never inside a list or a table), so that no block costs more than its length.
// An open paragraph ends where a block starts, as an HTML parser reads it.
void AppendPieces(const std::string& chapter, std::vector<Piece>& pieces);

} // namespace chapterpieces
