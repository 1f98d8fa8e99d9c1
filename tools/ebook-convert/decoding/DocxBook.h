// Word documents (DOCX, Office Open XML): paragraph and character styles (as style sheet
// classes), headings, lists, tables, pictures, hyperlinks, and footnotes and endnotes as notes
// at the end of the book.
#pragma once

#include "MobiBook.h"

#include <string>

namespace docxbook {

mobibook::Status Decode(const std::string& bytes, mobibook::Book& book, std::string& reason);

} // namespace docxbook
