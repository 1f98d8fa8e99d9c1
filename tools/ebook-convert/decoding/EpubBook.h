// EPUB 2 and 3: the package's spine in reading order, with its style sheets, fonts and pictures
// (SVG included), the cover, and the package's language and direction, as a book the markup
// passes and the layout treat like a KF8 book.
#pragma once

#include "MobiBook.h"

#include <string>

namespace epubbook {

// Decodes the EPUB held in `bytes`. An encryption.xml that encrypts anything but fonts means
// DRM: Status::Protected. Obfuscated fonts (IDPF, Adobe) are de-obfuscated.
mobibook::Status Decode(const std::string& bytes, mobibook::Book& book, std::string& reason);

} // namespace epubbook
