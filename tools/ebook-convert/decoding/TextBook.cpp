#include "TextBook.h"

#include "BookMarkup.h"
#include "BookXml.h"

#include <iconv.h>

#include <cerrno>

namespace textbook {

namespace {

} // namespace

bool ConvertToUtf8(const std::string& bytes, const char* from, std::string& out)
{
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.assign(bytes.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* o = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return false;
    out.resize(out.size() - outLeft);
    return true;
}

namespace {

bool IsUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        if (c < 0x80)
            n = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if ((c & 0xF0) == 0xE0)
            n = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3;
        else
            return false;
        if (i + n >= s.size() && n > 0)
            return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

bool Blank(const std::string& line)
{
    return line.find_first_not_of(" \t\r\f") == std::string::npos;
}

// A line laid out by spaces: indented, in columns (a run of spaces or a tab inside it), or
// drawn with box-drawing characters.
bool IsLaidOut(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    return first >= 2 || line[0] == '\t' || line.find("   ", first) != std::string::npos
           || line.find('\t', first) != std::string::npos || line.find("\xE2\x94") != std::string::npos
           || line.find("\xE2\x95") != std::string::npos;
}

// A block keeps its lines when most of them are laid out by spaces (a table, a poem set in
// indentation, code); a paragraph whose first line alone is indented is still a paragraph.
bool IsPreformatted(const std::vector<std::string>& block)
{
    size_t laidOut = 0;
    for (const std::string& line : block)
        laidOut += IsLaidOut(line) ? 1 : 0;
    return block.size() >= 2 && laidOut * 2 > block.size();
}

} // namespace

std::string GuessLegacyEncoding(const std::string& bytes)
{
    // Counts of high bytes in the ranges where Cyrillic encodings keep their lower-case letters:
    // windows-1251 at E0-FF, KOI8-R at C0-DF. Words of high bytes only mean Cyrillic text;
    // Western text has a high byte here and there among ASCII letters.
    size_t high = 0, upperHalf = 0, lowerHalf = 0, runs = 0, run = 0;
    for (unsigned char c : bytes) {
        if (c >= 0x80) {
            ++high;
            if (c >= 0xE0)
                ++upperHalf;
            else if (c >= 0xC0)
                ++lowerHalf;
            if (++run == 3)
                ++runs;
        } else {
            run = 0;
        }
    }
    if (high > 0 && runs * 10 > high / 3 + 1) // many words of three or more high bytes
        return lowerHalf > upperHalf ? "KOI8-R" : "windows-1251";
    return "windows-1252";
}

bool ToUtf8(const std::string& bytes, std::string& text, std::string& encoding)
{
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
        encoding = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
        return ConvertToUtf8(bytes.substr(2), encoding.c_str(), text);
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 && IsUtf8(bytes.substr(3))) {
        encoding = "UTF-8";
        text = bytes.substr(3);
        return true;
    }
    if (IsUtf8(bytes)) {
        encoding = "UTF-8";
        text = bytes;
        return true;
    }
    encoding = GuessLegacyEncoding(bytes);
    // windows-1252 leaves five bytes undefined; read those as Latin-1 control characters.
    return ConvertToUtf8(bytes, encoding.c_str(), text)
           || (encoding = "ISO-8859-1", ConvertToUtf8(bytes, "ISO-8859-1", text));
}

std::string TextBody(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    bool hasBlankLines = false;
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        hasBlankLines = hasBlankLines || (Blank(lines[i]) && !Blank(lines[i - 1]) && !Blank(lines[i + 1]));

    std::string body;
    std::vector<std::string> block;
    auto flush = [&] {
        if (block.empty())
            return;
        if (IsPreformatted(block)) {
            body += "<pre>";
            for (size_t i = 0; i < block.size(); ++i)
                body += (i ? "\n" : "") + bookxml::Escape(block[i]);
            body += "</pre>\n";
        } else {
            std::string paragraph;
            for (const std::string& line : block) {
                const size_t first = line.find_first_not_of(" \t");
                paragraph += (paragraph.empty() ? "" : " ") + line.substr(first);
            }
            body += "<p>" + bookxml::Escape(paragraph) + "</p>\n";
        }
        block.clear();
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (Blank(line)) {
            flush();
            continue;
        }
        // Without blank lines every line is a paragraph, except runs of lines laid out by spaces.
        if (!hasBlankLines && !IsLaidOut(line)) {
            flush();
            block.push_back(line);
            flush();
            continue;
        }
        block.push_back(line);
    }
    flush();
    return body;
}

mobibook::Status Decode(const std::string& bytes, const std::string& title, mobibook::Book& book,
                        std::string& reason, std::vector<std::string>& warnings)
{
    std::string text, encoding;
    if (!ToUtf8(bytes, text, encoding)) {
        reason = "the text cannot be read in " + encoding;
        return mobibook::Status::Damaged;
    }
    if (encoding != "UTF-8" && encoding.rfind("UTF-16", 0) != 0)
        warnings.push_back("the text is not Unicode; it was read as " + encoding);
    const std::string body = TextBody(text);
    if (body.empty()) {
        reason = "the book holds no text";
        return mobibook::Status::Empty;
    }
    book.title = title;
    book.chapters.push_back({"text.xhtml", "application/xhtml+xml", bookmarkup::Document(title, body)});
    return mobibook::Status::Ok;
}

} // namespace textbook
