// Decoding of Mobipocket books (MOBI 6, KF8 and joint files) into the files of a
// reflowable book: XHTML chapters, style sheets, pictures and fonts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mobibook {

// One file of the decoded book, named the way the book's own markup refers to it.
struct BookFile {
    std::string name;      // "part00000.html", "flow00001.css", "resource00002.jpg"
    std::string mediaType; // "application/xhtml+xml", "text/css", "image/jpeg", ...
    std::string data;
};

struct Book {
    std::string title;
    std::string language;
    std::vector<BookFile> chapters; // reading order
    std::vector<BookFile> others;   // style sheets, pictures, fonts
    std::string coverName;          // the cover picture among `others` (EXTH 201), or ""
};

// Outcome of Decode. Everything except Ok comes with a one-line reason.
enum class Status {
    Ok,
    NotMobi,   // not a Palm database of a Mobipocket or PalmDOC book
    Protected, // the text is encrypted (DRM)
    Damaged,   // the records cannot be read or decoded
    Empty,     // the book holds no text
    Unsupported,
};

// True when the bytes start like a Mobipocket or PalmDOC database (type/creator at offset 60).
bool LooksLikeMobi(const unsigned char* data, size_t size);

// Decodes the book held in `data`. A joint file gives its KF8 part only, so the text is never
// doubled. On failure `reason` holds a short sentence for the user.
Status Decode(const unsigned char* data, size_t size, Book& book, std::string& reason);

// Turns Mobipocket page-break elements into XHTML that asks for a new page.
std::string ReplacePageBreaks(const std::string& markup);

// A PalmDOC book (no Mobipocket header) whose text is markup is read like Mobipocket 6 markup
// (see PalmDocMarkup.h); otherwise its text is plain text.
// An XHTML document for the plain text of a PalmDOC book: paragraphs are
// the blocks between blank lines, or single lines when the text has no blank line.
std::string PlainTextDocument(const std::string& text, const std::string& title);

// Splits Mobipocket 6 markup into documents at the page breaks that sit directly in the body
// (not inside another element), each with the original head; markup whose elements do not
// close gives one document. Each document starts a new page, and the layout of a long book
// stays fast because no document is larger than a chapter.
std::vector<std::string> SplitAtPageBreaks(const std::string& markup);

// The markup (element names in lower case) with the <style> elements of its head moved into the
// style sheet `css`, linked as `sheetName` where the first of them was: the head is copied into
// every chapter Mobipocket 6 markup is cut into, and into every piece of a long chapter the
// layout makes, and a large style sheet would be copied with it.
std::string MoveHeadStyles(const std::string& markup, const std::string& sheetName, std::string& css);

} // namespace mobibook
