/*
 * Picks the decoder for every format besides Mobipocket and feeds it the file's bytes. DecodeFile
 * reads the file whole, uses bookformat to settle what a ZIP archive or an Office document really
 * is, and turns refusals into a reason. It passes everything else to Decode, which dispatches on
 * the format.
 */
#include "AnyBook.h"

#include "ComicBook.h"
#include "DocxBook.h"
#include "EpubBook.h"
#include "Fb2Book.h"
#include "HtmlBook.h"
#include "OdtBook.h"
#include "TextBook.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace anybook {

namespace {

// The file's name without its folder and its last extension: the title of a text file.
std::string BaseName(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    // "books/My.Story.txt" gives "My.Story", while a name whose only dot leads, such as ".notes",
    // is kept whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

mobibook::Status Decode(bookformat::Format format, const std::string& bytes, const std::string& path,
                        mobibook::Book& book, std::string& reason, std::vector<std::string>& warnings)
{
    using bookformat::Format;
    switch (format) {
    case Format::Epub: return epubbook::Decode(bytes, book, reason);
    case Format::Fb2: return fb2book::Decode(bytes, book, reason);
    case Format::Fb2Zip: return fb2book::DecodeZip(bytes, book, reason);
    case Format::Html: return htmlbook::Decode(bytes, path, book, reason);
    case Format::Text: return textbook::Decode(bytes, BaseName(path), book, reason, warnings);
    case Format::Comic: return comicbook::Decode(bytes, book, reason);
    case Format::Docx: return docxbook::Decode(bytes, book, reason);
    case Format::Odt: return odtbook::Decode(bytes, book, reason);
    // Any other format, Office included, is answered as not an e-book.
    default: break;
    }
    reason = "not an e-book: " + path;
    return mobibook::Status::NotMobi;
}

mobibook::Status DecodeFile(int fd, size_t size, const std::string& path, bookformat::Format format,
                            mobibook::Book& book, std::string& reason, std::vector<std::string>& warnings)
{
    // The size is checked before the buffer is allocated.
    if (size > MaxBookSize) {
        reason = path + " is too large for an e-book";
        return mobibook::Status::Unsupported;
    }
    std::string bytes(size, '\0');
    for (size_t got = 0; got < size;) {
        // pread may return fewer bytes than asked, so the loop reads on from the offset reached. A
        // result of 0 means the file ended before `size` bytes.
        const ssize_t n = pread(fd, bytes.data() + got, size - got, static_cast<off_t>(got));
        if (n <= 0) {
            reason = "cannot read " + path + ": " + (n < 0 ? strerror(errno) : "the file is shorter than its size");
            return mobibook::Status::Damaged;
        }
        got += static_cast<size_t>(n);
    }
    bookformat::Detected detected{format, ""};
    if (format == bookformat::Format::Epub) // any ZIP archive: its members tell
        detected = bookformat::DetectZip(bytes);
    // An Office document is always refused: as Protected when it has a password, otherwise with
    // the description DescribeOffice gives.
    if (format == bookformat::Format::Office) {
        bool locked = false;
        detected = {bookformat::Format::Refused, bookformat::DescribeOffice(bytes, locked)};
        if (locked) {
            reason = "the document is protected by a password: " + path;
            return mobibook::Status::Protected;
        }
    }
    if (detected.format == bookformat::Format::Refused) {
        reason = bookformat::Refusal(detected, path);
        return mobibook::Status::NotMobi;
    }
    // Here detected.format is the given format, or what DetectZip found for an archive.
    return Decode(detected.format, bytes, path, book, reason, warnings);
}

} // namespace anybook
