/*
 * Decides what a file is from its bytes and words a refusal as one message line. Detect tries the
 * strong signatures first (Mobipocket, PDF, ZIP, RAR or 7z, OLE), then the pictures and other
 * files it refuses by name, then rejects binary data, and only then looks at where the first
 * element of text markup starts; a file's name counts only for plain text. A ZIP archive comes
 * back from Detect as Epub and must then be passed whole to DetectZip, and an OLE file comes back
 * as Office for DescribeOffice. Refusal words a result from any of them.
 */
#include "BookFormat.h"

#include "BookZip.h"
#include "MobiBook.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace bookformat {

const char* const ReadableFormats = "MOBI, AZW3, AZW, PRC, EPUB, FB2, HTML, TXT, DOCX, ODT, CBZ, CBR, CB7 and PDF";

namespace {

// Compares n bytes at offset `at`, so a prefix holding NUL bytes can still be matched; false, with
// nothing read past the end, when s is too short.
bool StartsWith(const std::string& s, size_t at, const char* prefix, size_t n)
{
    return s.size() >= at + n && memcmp(s.data() + at, prefix, n) == 0;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return StartsWith(s, 0, prefix, strlen(prefix));
}

// Case-insensitive suffix test: "Cover.JPG" ends with ".jpg".
bool EndsWithNoCase(const std::string& s, const char* suffix)
{
    const size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

bool IsPictureName(const std::string& name)
{
    for (const char* ext : {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp"})
        if (EndsWithNoCase(name, ext))
            return true;
    return false;
}

// The pictures: a file of one of these is refused with its true type named.
const char* PictureType(const std::string& head)
{
    if (StartsWith(head, "\x89PNG\r\n\x1A\n"))
        return "a PNG picture";
    if (StartsWith(head, "\xFF\xD8\xFF"))
        return "a JPEG picture";
    if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a"))
        return "a GIF picture";
    // A WebP file is a RIFF container whose form type, at offset 8, reads WEBP.
    if (StartsWith(head, "RIFF") && StartsWith(head, 8, "WEBP", 4))
        return "a WebP picture";
    // The big-endian form passes its length, 4, because strlen would stop at the NUL right after
    // "MM".
    if (StartsWith(head, "II*\0") || StartsWith(head, 0, "MM\0*", 4))
        return "a TIFF picture";
    // Two letters alone would also match text that begins "BM", so the four reserved header bytes,
    // 6 to 9, must be zero as well.
    if (StartsWith(head, "BM") && head.size() >= 26 && head[6] == 0 && head[7] == 0 && head[8] == 0 && head[9] == 0)
        return "a BMP picture";
    return nullptr;
}

// Other files people keep beside their books.
const char* OtherType(const std::string& head)
{
    if (StartsWith(head, "{\\rtf"))
        return "an RTF document";
    if (StartsWith(head, "%!PS"))
        return "a PostScript file";
    if (StartsWith(head, "\x1F\x8B"))
        return "a gzip archive";
    if (StartsWith(head, "AT&TFORM"))
        return "a DjVu document";
    if (StartsWith(head, "ID3") || StartsWith(head, "fLaC") || StartsWith(head, "OggS"))
        return "a sound file";
    // The literal is split so the hex escape ends after \x7F: written together, E and F would be
    // read as more hex digits.
    if (StartsWith(head, "\x7F" "ELF"))
        return "a program";
    return nullptr;
}

// The text after a byte order mark, white space, the XML declaration and comments: where the
// first element of a markup file would start.
std::string FirstMarkup(const std::string& head)
{
    size_t at = StartsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
    for (;;) {
        while (at < head.size() && isspace(static_cast<unsigned char>(head[at])))
            ++at;
        if (head.compare(at, 2, "<?") == 0 || head.compare(at, 4, "<!--") == 0) {
            const size_t end = head.find(head.compare(at, 2, "<?") == 0 ? "?>" : "-->", at);
            // An unterminated declaration or comment gives "", which matches none of Detect's
            // markup tests, so the file falls through to the check on its name.
            if (end == std::string::npos)
                return "";
            at = end + 2;
            continue;
        }
        return head.substr(at);
    }
}

bool IsText(const std::string& head)
{
    // A UTF-16 byte order mark counts as text at once, since the NUL bytes of UTF-16 text would
    // fail the test below.
    if (StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF"))
        return true;
    // Text has no NUL bytes and few control characters besides tab, line ends and form feed.
    size_t controls = 0;
    for (unsigned char c : head) {
        if (c == 0)
            return false;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B)
            ++controls;
    }
    // At most one control character per hundred bytes: a 4096-byte head may hold 40, and a 41st
    // refuses it. Escape (0x1B) is not counted, and an empty head passes since 0 <= 0.
    return controls * 100 <= head.size();
}

} // namespace

bool IsOtherArchive(const std::string& head)
{
    return StartsWith(head, "Rar!\x1A\x07") || StartsWith(head, "7z\xBC\xAF\x27\x1C");
}

Detected Detect(const std::string& head, const std::string& path)
{
    // The tests run in order and the first match wins; the Mobipocket test needs at least 78
    // bytes.
    if (head.size() >= 78 && mobibook::LooksLikeMobi(reinterpret_cast<const unsigned char*>(head.data()), head.size()))
        return {Format::Mobi, ""};
    // A PDF signature counts anywhere in the first 1024 bytes, not only at the start.
    if (head.find("%PDF-") != std::string::npos && head.find("%PDF-") < 1024)
        return {Format::Pdf, ""};
    if (bookzip::LooksLikeZip(head))
        return {Format::Epub, ""}; // refined by DetectZip
    if (IsOtherArchive(head))
        return {Format::Comic, ""};
    if (StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return {Format::Office, ""}; // its streams tell
    if (const char* type = PictureType(head))
        return {Format::Refused, type};
    if (const char* type = OtherType(head))
        return {Format::Refused, type};
    if (!IsText(head))
        return {Format::Refused, "not an e-book"};
    const std::string first = FirstMarkup(head);
    if (first.find("<FictionBook") != std::string::npos && first.find("<FictionBook") < 512)
        return {Format::Fb2, ""};
    // The first markup must begin with one of these, in any case: "<HTML>" matches, "<p>" does
    // not.
    for (const char* start : {"<!doctype html", "<html", "<head", "<body"})
        if (first.size() >= strlen(start) && strncasecmp(first.c_str(), start, strlen(start)) == 0)
            return {Format::Html, ""};
    if (strncasecmp(first.c_str(), "<svg", 4) == 0)
        return {Format::Refused, "an SVG picture"};
    // Text is taken by name only, and never when empty: "notes.txt" holding "hello" is Text, while
    // the same bytes named "notes.epub" are refused.
    if (!head.empty() && (EndsWithNoCase(path, ".txt") || EndsWithNoCase(path, ".text")))
        return {Format::Text, ""};
    return {Format::Refused, "not an e-book"};
}

Detected DetectZip(const std::string& bytes)
{
    bookzip::Zip zip(bytes);
    if (!zip.IsOpen())
        return {Format::Refused, "a damaged ZIP archive"};
    std::string mimetype, reason;
    // A missing or unreadable mimetype member leaves the string empty; trailing white space is
    // then cut, so "application/epub+zip\n" still matches.
    if (zip.Has("mimetype"))
        zip.Read("mimetype", mimetype, reason);
    while (!mimetype.empty() && isspace(static_cast<unsigned char>(mimetype.back())))
        mimetype.pop_back();
    if (mimetype == "application/epub+zip" || zip.Has("META-INF/container.xml"))
        return {Format::Epub, ""};
    if (mimetype == "application/vnd.oasis.opendocument.text")
        return {Format::Odt, ""};
    if (mimetype.rfind("application/vnd.oasis.opendocument.", 0) == 0)
        return {Format::Refused, "an OpenDocument file that is not a text document"};
    if (zip.Has("word/document.xml"))
        return {Format::Docx, ""};
    if (zip.Has("xl/workbook.xml") || zip.Has("ppt/presentation.xml"))
        return {Format::Refused, "an Office spreadsheet or presentation"};
    // An FB2 member is looked for before pictures, so an archive holding both a .fb2 and a cover
    // .jpg is Fb2Zip, not Comic.
    for (const std::string& name : zip.Names())
        if (EndsWithNoCase(name, ".fb2"))
            return {Format::Fb2Zip, ""};
    for (const std::string& name : zip.Names())
        if (IsPictureName(name))
            return {Format::Comic, ""};
    return {Format::Refused, "a ZIP archive that holds no e-book"};
}

std::string DescribeOffice(const std::string& bytes, bool& locked)
{
    // Stream names are UTF-16LE in the compound file's directory.
    auto holds = [&](const char* name) {
        // Each ASCII character is followed by a NUL byte: "Word" becomes "W\0o\0r\0d\0". The
        // search covers all of `bytes`.
        std::string wide;
        for (const char* c = name; *c; ++c)
            wide += std::string(1, *c) + '\0';
        return bytes.find(wide) != std::string::npos;
    };
    // `locked` is true only for this stream name; both other answers leave it false.
    locked = holds("EncryptedPackage");
    if (locked)
        return "a password-protected Office document";
    if (holds("WordDocument"))
        return "an old binary Word document (.doc)";
    return "an Office file (a spreadsheet, a presentation or another old binary file)";
}

std::string Refusal(const Detected& detected, const std::string& path)
{
    // Matches the exact text Detect and DetectZip give for unknown data, and adds the list of
    // formats read.
    if (detected.what == "not an e-book")
        return path + " is not an e-book (the formats read are " + ReadableFormats + ")";
    std::string line = path + " is " + detected.what + ", not an e-book";
    // Word processor formats are told by substrings of `what`: "an RTF document" and "an old
    // binary Word document (.doc)" get the advice to save as DOCX or ODT.
    if (detected.what.find("RTF") != std::string::npos || detected.what.find(".doc") != std::string::npos)
        line = path + " is " + detected.what + ", which is not read; save it as DOCX or ODT (the formats read are "
               + ReadableFormats + ")";
    return line;
}

} // namespace bookformat
