// What a file holds, decided by its content (its first bytes, and for a ZIP archive the names
// of its members), never by its name alone: a .mobi that is really an EPUB is read as an EPUB,
// and a picture renamed .epub is refused as the picture it is.
#pragma once

#include <string>

namespace bookformat {

enum class Format {
    Mobi,  // Mobipocket or PalmDOC database (.mobi, .azw3, .azw, .prc, .pdb)
    Epub,
    Fb2,
    Fb2Zip, // an FB2 book inside a ZIP archive (.fb2.zip)
    Html,
    Text,
    Comic,  // a ZIP, RAR or 7z archive of pictures (.cbz, .cbr, .cb7)
    Pdf,
    Docx,
    Odt,
    Office,  // an OLE compound file: an old Word, Excel or PowerPoint file, or a locked DOCX
    Refused, // something else: `what` names it
};

struct Detected {
    Format format = Format::Refused;
    std::string what; // for Refused: "a PNG picture", "an RTF document", ...
};

// How many bytes of the start of a file Detect wants.
constexpr size_t HeadSize = 4096;

// Decides by the first bytes of the file (fewer when the file is shorter). A ZIP archive gives
// Format::Epub here; DetectZip tells its kind from its members. Plain text has no signature of
// its own: text is read as a book only under a text file's name (.txt, .text), so that a letter,
// a log or a program's source that was given a book's name is refused rather than printed.
Detected Detect(const std::string& head, const std::string& path);

// The kind of book a ZIP archive holds, from its member names (and its "mimetype" member).
Detected DetectZip(const std::string& bytes);

// What an OLE compound file holds, from the names of its streams: a password-protected Office
// Open XML document (`locked` set), an old binary Word document, or another Office file.
std::string DescribeOffice(const std::string& bytes, bool& locked);

// True for an archive format that libarchive reads (RAR, 7z): a comic when it holds pictures.
bool IsOtherArchive(const std::string& head);

// The one line that refuses a file: "<path> is a PNG picture, not an e-book", and for word
// processor formats that are not read, the formats that are.
std::string Refusal(const Detected& detected, const std::string& path);

// The formats the converter reads, for messages: "MOBI, AZW3, EPUB, ...".
extern const char* const ReadableFormats;

} // namespace bookformat
