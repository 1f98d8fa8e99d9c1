// The pictures of a decoded book, made safe to lay out: each is checked by decoding it, one that
// cannot be decoded is left out of the book (its <img> elements too), and one larger than the
// page can show is replaced by a copy reduced to that size.
#pragma once

#include "MobiBook.h"

#include <string>
#include <vector>

namespace bookpictures {

// The largest picture the pages need: the text area (5 x 7 inches) at 300 dots per inch, twice
// the resolution the page images are rendered at.
constexpr int MaxWidth = 1500;
constexpr int MaxHeight = 2100;

// Checks and reduces the book's pictures in place. Answers one line for each picture left out,
// naming it and saying why; the book's cover is forgotten when it is one of them.
std::vector<std::string> FitPictures(mobibook::Book& book);

} // namespace bookpictures
