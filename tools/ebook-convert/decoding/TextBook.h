// Plain text files: UTF-8, UTF-16 with a byte order mark, or a legacy 8-bit encoding that is
// detected and named in a warning. Paragraphs are the blocks between blank lines (single lines
// when the text has no blank line); a block laid out in columns or indented lines keeps its lines.
#pragma once

#include "MobiBook.h"

#include <string>
#include <vector>

namespace textbook {

// The text as UTF-8 and the name of the encoding it was read in ("UTF-8", "UTF-16LE",
// "windows-1252", ...); false when it cannot be read in any.
bool ToUtf8(const std::string& bytes, std::string& text, std::string& encoding);

// `bytes` in the encoding `from` (an iconv name) converted to UTF-8; false when iconv does not
// know the encoding or the bytes are not valid in it.
bool ConvertToUtf8(const std::string& bytes, const char* from, std::string& out);

// The legacy 8-bit encoding `bytes` (not UTF-8) are most likely written in.
std::string GuessLegacyEncoding(const std::string& bytes);

// The XHTML body of the text: <p> for paragraphs, <pre> for blocks that keep their lines.
std::string TextBody(const std::string& text);

// Decodes a text file; `warnings` receives the legacy encoding the text was read in.
mobibook::Status Decode(const std::string& bytes, const std::string& title, mobibook::Book& book,
                        std::string& reason, std::vector<std::string>& warnings);

} // namespace textbook
