// OpenDocument text (ODT): paragraph and character styles (as style sheet classes), headings,
// lists, tables, pictures, links, and footnotes and endnotes as notes at the end of the book.
#pragma once

#include "MobiBook.h"

#include <string>

namespace odtbook {

mobibook::Status Decode(const std::string& bytes, mobibook::Book& book, std::string& reason);

} // namespace odtbook
