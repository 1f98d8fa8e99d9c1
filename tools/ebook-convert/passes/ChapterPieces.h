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
// break: every story costs a font set and a style sheet of its own. An attribute of a continued element too long to copy into every piece is left out of the
// pieces after its first, with a line in `warnings` naming it.
std::vector<Piece> BookPieces(const std::vector<std::string>& chapters, std::vector<std::string>* warnings = nullptr);

// Appends the pieces of one chapter document. A cut falls between elements whose open
// ancestors are all plain block containers (body, div, section, blockquote, ...); those ancestors
// are closed at the end of a piece and opened again, without their top margin, border and
// padding, at the start of the next, with only the attributes that shape them (class, style,
// dir, lang, ...; none whose value is over 4 KB). Only where a piece would grow past twice
// PieceSize is it cut inside a paragraph, a heading, a <pre> or inline elements too, at a tag or
// at a space of a long run of text, a table between two rows that no cell spans and an unordered
// list between two items (never an ordered list: its numbers would start again), so that no block
// costs more than its length. End tags HTML leaves out are implied as an HTML parser reads them (an open
// paragraph ends where a block starts, a list item where the next starts, ...).
void AppendPieces(const std::string& chapter, std::vector<Piece>& pieces, std::vector<std::string>* warnings = nullptr);

} // namespace chapterpieces
