// An HTML or XHTML file with the pictures, style sheets and fonts it references beside it (in
// its folder or below; never a file outside that folder).
#pragma once

#include "MobiBook.h"

#include <string>

namespace htmlbook {

// Decodes the HTML held in `bytes`, read from `path` (the folder its files are looked up in).
mobibook::Status Decode(const std::string& bytes, const std::string& path, mobibook::Book& book, std::string& reason);

// The markup as UTF-8 HTML with lower-case names, whatever character set the file was written
// in: the one its <meta> or XML declaration names, else UTF-8 (or UTF-16 with a byte order
// mark), else a legacy encoding guessed as for text files. The markup itself is kept as written
// (as for Mobipocket 6 books): no parser's limits cut it short, and the passes bound its nesting.
std::string NormalisedHtml(const std::string& bytes);

} // namespace htmlbook
