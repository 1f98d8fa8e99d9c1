// What comes before a chapter's body. Only style sheets, links and metadata of <meta> elements
// belong there; an HTML parser moves anything else it meets (a Mobipocket <metadata> block,
// <guide>, a stray <hr>, text) into the body, where it was printed at the top of the chapter,
// and once more at the top of every piece a long chapter is laid out in.
#pragma once

#include "MobiBook.h"

#include <string>

namespace headcontent {

// A chapter whose head holds more than this many bytes of <style> elements has them moved into a
// style sheet of the book.
constexpr size_t SharedStyleSize = 16 * 1024;

// The markup with everything before <body> left out except the document type and XML
// declaration, <html>, <head>, and the <meta>, <link>, <base> and <style> elements. A document
// type with an internal subset (<!DOCTYPE html [ <!ENTITY ...> ]>), which the parser ends at its
// first '>' and whose rest it prints, becomes <!DOCTYPE html>, and the entities the subset
// declares are written out where the markup uses them. Markup without a <body> start tag is
// returned as it is.
std::string Clean(const std::string& markup);

// Moves the <style> elements of the head of every chapter whose head holds more than
// SharedStyleSize bytes of them into a style sheet of the book (see mobibook::MoveHeadStyles),
// linked where the first of them was, so that the layout's pieces of a long chapter do not each
// carry a copy. Chapters with the same styles share one sheet. A chapter whose body tag is not
// written in lower case is left as it is.
void ShareHeadStyles(mobibook::Book& book);

} // namespace headcontent
