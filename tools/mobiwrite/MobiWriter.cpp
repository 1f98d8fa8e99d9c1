/*
 * Builds Mobipocket 6 and PalmDOC files in memory, with every number written big-endian by Put16
 * and Put32. WriteMobi converts the text (to Windows-1252 for PalmDOC), cuts it into 4096-byte
 * records, compresses each one with PalmDocCompress when asked, appends the pictures, and then
 * puts a header record at index 0. That header is the full Record0 with its MOBI and EXTH parts,
 * or only the PalmDOC header. The Palm database header and the table of record offsets go in front
 * of all of it. NumberPictures runs earlier, turning src names into the recindex numbers that the
 * picture records follow.
 */
#include "MobiWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace mobiwrite {

namespace {

// Text is cut every 4096 bytes before compression, and the same size is written into the PalmDOC
// header.
constexpr size_t RecordSize = 4096;
// Marks an absent record index or offset in the MOBI header.
constexpr uint32_t None = 0xFFFFFFFFu;

// Only the low 16 bits of `v` are written: Put16(0x12345) gives the bytes 0x23 0x45.
void Put16(std::string& out, uint32_t v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

// The four bytes at `at` must already exist; this patches a field whose value is known only later.
void Set32(std::string& out, size_t at, uint32_t v)
{
    std::string bytes;
    Put32(bytes, v);
    out.replace(at, 4, bytes);
}

void PadTo4(std::string& out)
{
    while (out.size() % 4)
        out += '\0';
}

// Locale numbers of the Mobipocket header for the languages the samples and tests use.
uint32_t LocaleNumber(const std::string& language)
{
    static const struct { const char* code; uint32_t number; } table[] = {
        {"en", 9}, {"de", 7}, {"fr", 12}, {"it", 16}, {"es", 10}, {"nl", 19}, {"sv", 29}, {"pl", 21},
    };
    // Only the first two letters count, so "en-GB" gives 9; an unlisted language gives 0.
    const std::string base = language.substr(0, 2);
    for (const auto& entry : table)
        if (base == entry.code)
            return entry.number;
    return 0;
}

// An entry is its type, its length including the 8-byte head, then the value: an author "Ann" has
// length 11.
void AddExth(std::string& exth, uint32_t& count, uint32_t type, const std::string& value)
{
    Put32(exth, type);
    Put32(exth, static_cast<uint32_t>(8 + value.size()));
    exth += value;
    ++count;
}

std::string PalmDocHeader(const MobiBookSource& book, uint32_t textLength, uint32_t textRecords)
{
    std::string r;
    // Compression 2 is PalmDOC and 1 is none.
    Put16(r, book.compress ? 2 : 1);
    Put16(r, 0);
    Put32(r, textLength);
    Put16(r, textRecords);
    Put16(r, RecordSize);
    Put16(r, 0); // no encryption
    Put16(r, 0);
    return r;
}

std::string Record0(const MobiBookSource& book, uint32_t textLength, uint32_t textRecords,
                    uint32_t firstImage, uint32_t lastContent)
{
    // Record 0 begins with the same 16-byte PalmDOC header, and the MOBI header starts right after
    // it.
    std::string r = PalmDocHeader(book, textLength, textRecords);

    // MOBI header, 232 bytes
    const size_t mobi = r.size();
    r += "MOBI";
    Put32(r, 232);
    Put32(r, 2);     // a book
    Put32(r, 65001); // UTF-8
    Put32(r, 0x42524E44);
    Put32(r, 6); // file version
    for (int i = 0; i < 10; ++i)
        Put32(r, None); // orthographic, inflection, names, keys, extra 0-5
    // Record 0 and the text records come first, so this matches `firstImage` in WriteMobi.
    Put32(r, textRecords + 1); // first non-book record
    // Patched once the EXTH length is known, because the full name follows it.
    const size_t fullNameOffsetAt = r.size();
    Put32(r, 0);
    Put32(r, static_cast<uint32_t>(book.title.size()));
    Put32(r, LocaleNumber(book.language));
    Put32(r, 0);
    Put32(r, 0);
    Put32(r, 6); // minimum reader version
    Put32(r, book.pictures.empty() ? None : firstImage);
    for (int i = 0; i < 4; ++i)
        Put32(r, 0); // no Huffman compression
    Put32(r, 0x40);  // an EXTH header follows
    r.append(32, '\0');
    Put32(r, None);
    Put32(r, None); // no DRM
    Put32(r, 0);
    Put32(r, 0);
    Put32(r, 0);
    r.append(8, '\0');
    Put16(r, 1);
    // Set to the count of text and picture records: with 3 text records and 2 pictures it is 5,
    // the index of the last picture.
    Put16(r, lastContent);
    Put32(r, 1);
    Put32(r, None); // no FCIS
    Put32(r, 1);
    Put32(r, None); // no FLIS
    Put32(r, 1);
    r.append(8, '\0');
    Put32(r, None);
    Put32(r, 0);
    Put32(r, None);
    Put32(r, None);
    Put32(r, 0); // no trailing entries after the text records
    Put32(r, None);
    // Keeps the header at exactly the 232 bytes written at its start; the fields above already
    // fill it exactly.
    r.resize(mobi + 232, '\0');

    std::string records;
    uint32_t count = 0;
    if (!book.author.empty())
        AddExth(records, count, 100, book.author);
    AddExth(records, count, 503, book.title);
    AddExth(records, count, 524, book.language);
    // The cover is given as its index among the pictures, in 4 big-endian bytes.
    if (book.cover >= 0) {
        std::string offset;
        Put32(offset, static_cast<uint32_t>(book.cover));
        AddExth(records, count, 201, offset);
    }
    std::string exth = "EXTH";
    // The 12-byte head plus the entries, rounded up to 4: entries of 21 bytes give 36, which
    // matches what PadTo4 then produces.
    const size_t padded = (12 + records.size() + 3) / 4 * 4;
    Put32(exth, static_cast<uint32_t>(padded));
    Put32(exth, count);
    exth += records;
    PadTo4(exth);
    r += exth;

    // The offset counts from the start of record 0 and points past the EXTH, where the title goes,
    // followed by two NULs and padding.
    Set32(r, fullNameOffsetAt, static_cast<uint32_t>(r.size()));
    r += book.title;
    r.append(2, '\0');
    PadTo4(r);
    return r;
}

// PalmDOC readers take the text as Windows-1252: UTF-8 is converted, and a character that
// Windows-1252 lacks becomes '?'.
std::string Windows1252(const std::string& utf8)
{
    // Windows-1252 places these characters at 0x80 to 0x9F, where Latin-1 has control codes; only
    // the listed ones are mapped.
    static const struct { uint32_t code; char byte; } specials[] = {
        {0x20AC, '\x80'}, {0x201A, '\x82'}, {0x201E, '\x84'}, {0x2026, '\x85'}, {0x2018, '\x91'}, {0x2019, '\x92'},
        {0x201C, '\x93'}, {0x201D, '\x94'}, {0x2022, '\x95'}, {0x2013, '\x96'}, {0x2014, '\x97'}, {0x2122, '\x99'},
    };
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte decides the length, and the mask keeps its payload bits. For "é" (C3 A9)
        // the length is 2 and the code is (0x03 << 6) | 0x29 = 0xE9, which is then copied as the
        // byte 0xE9.
        const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        uint32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        char byte = '?';
        // 0x80 to 0x9F are left out because those bytes mean the specials.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
            byte = static_cast<char>(code);
        for (const auto& special : specials)
            if (special.code == code)
                byte = special.byte;
        out += byte;
    }
    return out;
}

} // namespace

// Greedy matching. At each position it takes the longest match of 3 to 10 bytes, else a space
// pair, a literal or an escaped run. A match of length 4 at distance 5 encodes as 0x8000 | (5 <<
// 3) | 1 = 0x8029.
std::string PalmDocCompress(const std::string& text)
{
    std::string out;
    const size_t n = text.size();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < n) {
        // The longest earlier copy of 3 to 10 bytes within 2047 bytes back.
        size_t bestLength = 0, bestDistance = 0;
        const size_t maxLength = std::min<size_t>(10, n - i);
        if (maxLength >= 3) {
            const size_t start = i > 2047 ? i - 2047 : 0;
            // Searches from the nearest byte backwards; a match may overlap position i, as in runs
            // like "aaaa".
            for (size_t j = i; j-- > start;) {
                size_t length = 0;
                while (length < maxLength && s[j + length] == s[i + length])
                    ++length;
                // Only a strictly longer match replaces the best one, so the nearest of equal
                // length wins.
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = i - j;
                    if (length == maxLength)
                        break;
                }
            }
        }
        if (bestLength >= 3) {
            const uint32_t code = 0x8000 | static_cast<uint32_t>(bestDistance << 3) | static_cast<uint32_t>(bestLength - 3);
            Put16(out, code);
            i += bestLength;
        } else if (s[i] == ' ' && i + 1 < n && s[i + 1] >= 0x40 && s[i + 1] <= 0x7F) {
            out += static_cast<char>(s[i + 1] ^ 0x80);
            i += 2;
        } else if (s[i] == 0 || (s[i] >= 0x09 && s[i] <= 0x7F)) {
            out += static_cast<char>(s[i]);
            ++i;
        } else {
            // A run of up to 8 bytes that need escaping, copied as they are.
            size_t run = 1;
            // Gathers the following bytes that also need escaping; a count byte of 1 to 8 prefixes
            // them.
            while (run < 8 && i + run < n && (s[i + run] >= 0x80 || (s[i + run] >= 0x01 && s[i + run] <= 0x08)))
                ++run;
            out += static_cast<char>(run);
            out.append(text, i, run);
            i += run;
        }
    }
    return out;
}

// Only the src attribute is rewritten, and the rest of the tag stays. Names already in `names`
// keep their number, and numbers are 1-based with five digits, so the third name becomes "00003".
std::string NumberPictures(const std::string& html, std::vector<std::string>& names)
{
    std::string out;
    size_t pos = 0;
    while (true) {
        const size_t tag = html.find("<img", pos);
        if (tag == std::string::npos)
            break;
        const size_t end = html.find('>', tag);
        const size_t src = html.find("src=\"", tag);
        if (end == std::string::npos || src == std::string::npos || src > end) {
            // Copies through "<img" so the next search starts after it, and so the loop advances
            // on a malformed tag.
            out.append(html, pos, tag + 4 - pos);
            pos = tag + 4;
            continue;
        }
        const size_t valueStart = src + 5;
        const size_t valueEnd = html.find('"', valueStart);
        if (valueEnd == std::string::npos || valueEnd > end) {
            out.append(html, pos, tag + 4 - pos);
            pos = tag + 4;
            continue;
        }
        const std::string name = html.substr(valueStart, valueEnd - valueStart);
        auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end())
            found = names.insert(names.end(), name);
        char index[16];
        snprintf(index, sizeof index, "%05zu", static_cast<size_t>(found - names.begin()) + 1);
        out.append(html, pos, src - pos);
        out += "recindex=\"";
        out += index;
        out += '"';
        pos = valueEnd + 1;
    }
    out.append(html, pos, std::string::npos);
    return out;
}

std::string WriteMobi(const MobiBookSource& book)
{
    std::vector<std::string> records;
    // `textLength` is the length after conversion but before compression, as the header requires.
    const std::string text = book.palmDoc ? Windows1252(book.html) : book.html;
    const uint32_t textLength = static_cast<uint32_t>(text.size());
    for (size_t at = 0; at < text.size(); at += RecordSize) {
        const std::string chunk = text.substr(at, RecordSize);
        records.push_back(book.compress ? PalmDocCompress(chunk) : chunk);
    }
    const auto textRecords = static_cast<uint32_t>(records.size());
    const uint32_t firstImage = textRecords + 1;
    for (const std::string& picture : book.pictures)
        records.push_back(picture);
    const auto lastContent = static_cast<uint32_t>(records.size());
    // A PalmDOC book gets no end-of-file record.
    if (book.palmDoc) {
        records.insert(records.begin(), PalmDocHeader(book, textLength, textRecords));
    } else {
        // Comes after the pictures and is not counted in `lastContent`.
        records.push_back(std::string("\xE9\x8E\x0D\x0A", 4)); // end of file
        records.insert(records.begin(), Record0(book, textLength, textRecords, firstImage, lastContent));
    }

    std::string out;
    // At most 31 bytes, padded with NULs to 32, so the name always ends in a NUL.
    std::string name = book.title.substr(0, 31);
    for (char& c : name)
        if (c == ' ' || static_cast<unsigned char>(c) >= 0x80)
            c = '_';
    name.resize(32, '\0');
    out += name;
    Put16(out, 0);          // attributes
    Put16(out, 0);          // version
    Put32(out, 0xD4000000); // created, modified (a fixed time: the same book gives the same bytes)
    Put32(out, 0xD4000000);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    out += book.palmDoc ? "TEXtREAd" : "BOOKMOBI";
    // One more than the largest unique ID given below (2 × (n − 1)).
    Put32(out, static_cast<uint32_t>(2 * records.size() - 1));
    Put32(out, 0);
    Put16(out, static_cast<uint32_t>(records.size()));
    // The 78 header bytes before this point, 8 bytes for each entry, and the 2-byte gap written
    // after the table.
    size_t offset = out.size() + 8 * records.size() + 2;
    for (size_t i = 0; i < records.size(); ++i) {
        Put32(out, static_cast<uint32_t>(offset));
        // The attribute byte stays 0, and the unique ID 2i fills the low 24 bits.
        Put32(out, static_cast<uint32_t>(2 * i) & 0x00FFFFFF);
        offset += records[i].size();
    }
    Put16(out, 0);
    for (const std::string& record : records)
        out += record;
    return out;
}

} // namespace mobiwrite
