// The decoders of every book format besides Mobipocket, chosen by what the file holds.
#pragma once

#include "BookFormat.h"
#include "MobiBook.h"

#include <string>
#include <vector>

namespace anybook {

// No book file larger than this is read into memory (a Mobipocket book is mapped instead).
constexpr size_t MaxBookSize = 1024u << 20;

// Decodes `bytes`, the content of the file at `path`, as a book of format `format` (not Mobi,
// Pdf or Refused). `warnings` receives lines for the user (a legacy text encoding, ...).
mobibook::Status Decode(bookformat::Format format, const std::string& bytes, const std::string& path,
                        mobibook::Book& book, std::string& reason, std::vector<std::string>& warnings);

// Reads the file (`fd`, `size` bytes, at `path`) whole and decodes it as `format`; an archive
// (Format::Epub from the first bytes) is told apart by its members first. A file larger than
// MaxBookSize, or an archive that holds no book, is refused with the reason.
mobibook::Status DecodeFile(int fd, size_t size, const std::string& path, bookformat::Format format,
                            mobibook::Book& book, std::string& reason, std::vector<std::string>& warnings);

} // namespace anybook
