// FictionBook 2 (.fb2, and .fb2.zip): sections as chapters, titles as headings, epigraphs,
// poems, citations, tables, notes (the notes body after the text), and the pictures embedded
// as base64 <binary> elements, the cover first.
#pragma once

#include "MobiBook.h"

#include <string>

namespace fb2book {

mobibook::Status Decode(const std::string& bytes, mobibook::Book& book, std::string& reason);

// The FB2 book inside a ZIP archive (its first .fb2 member).
mobibook::Status DecodeZip(const std::string& bytes, mobibook::Book& book, std::string& reason);

// `text` decoded from base64 (white space skipped); false when it holds anything else.
bool Base64Decode(const std::string& text, std::string& out);

} // namespace fb2book
