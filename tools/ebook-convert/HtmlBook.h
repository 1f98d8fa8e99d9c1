// An HTML or XHTML file with the pictures, style sheets and fonts it references beside it (in
// its folder or below; never a file outside that folder).
#pragma once

#include "MobiBook.h"

#include <string>

namespace htmlbook {

// Decodes the HTML held in `bytes`, read from `path` (the folder its files are looked up in).
mobibook::Status Decode(const std::string& bytes, const std::string& path, mobibook::Book& book, std::string& reason);

// The markup as UTF-8 HTML with lower-case names, whatever character set the file was written
// in (a <meta> charset, or Windows-1252 text that is not UTF-8).
std::string NormalisedHtml(const std::string& bytes);

} // namespace htmlbook
