// Our MOBI 6 writer: what it writes reads back through the MOBI library unchanged.
#include "MobiWriter.h"

#include <gtest/gtest.h>
#include <mobi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Holds what `Read` recovers from a MOBI file: the metadata, the raw markup and each picture
// record as bytes.
struct ReadBack {
    std::string title, author, language, text;
    std::vector<std::string> pictures;
};

// Takes ownership of a malloc'd string returned by libmobi, copies it, and frees it. A null result
// becomes an empty string.
std::string Take(char* s)
{
    std::string out = s ? s : "";
    free(s);
    return out;
}

// Parses the bytes in memory through `fmemopen`. If the stream cannot open or the load fails, the
// function returns false and leaves `book` untouched.
bool Read(const std::string& bytes, ReadBack& book)
{
    MOBIData* m = mobi_init();
    FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    const bool loaded = f && mobi_load_file(m, f) == MOBI_SUCCESS;
    if (f)
        fclose(f);
    if (loaded) {
        book.title = Take(mobi_meta_get_title(m));
        book.author = Take(mobi_meta_get_author(m));
        book.language = Take(mobi_meta_get_language(m));
        // The buffer has room for the largest possible text plus one byte. `size` goes in as its
        // capacity and comes back as the real length.
        std::string text(mobi_get_text_maxsize(m) + 1, '\0');
        size_t size = text.size();
        if (mobi_get_rawml(m, text.data(), &size) == MOBI_SUCCESS)
            book.text = text.substr(0, size);
        // Collects picture records starting at the first resource record, for at most 16 records.
        // It stops at a missing record or at one that begins with the four marker bytes.
        const size_t first = mobi_get_first_resource_record(m);
        for (size_t i = first; i < first + 16; ++i) {
            const MOBIPdbRecord* record = mobi_get_record_by_seqnumber(m, i);
            if (!record || (record->size >= 4 && memcmp(record->data, "\xE9\x8E\x0D\x0A", 4) == 0))
                break;
            book.pictures.emplace_back(reinterpret_cast<const char*>(record->data), record->size);
        }
    }
    mobi_free(m);
    return loaded;
}

// Text that exercises every kind of PalmDOC code: repeats (copies), space + letter pairs,
// bytes that need escaping (UTF-8 and control bytes 1-8) and plain literals.
std::string MixedText(size_t size)
{
    std::string text;
    unsigned seed = 7;
    const char* words[] = {"Ähre ", "the ", "Łódź ", "\x01\x02\x08 ", "river ", "naïve ", "café\t", "<p>", "漢字 "};
    while (text.size() < size) {
        // A fixed-seed linear congruential step, so every run builds the same text. Bits above 16
        // choose one of the 9 words, and about one draw in five also appends a number.
        seed = seed * 1103515245 + 12345;
        text += words[(seed >> 16) % 9];
        if ((seed >> 8) % 5 == 0)
            text += std::to_string(seed % 1000);
    }
    // The cut may land inside a multi-byte character, which is harmless because every later
    // comparison works on bytes.
    text.resize(size);
    return text;
}

TEST(MobiWriter, ReadsBackTitleAuthorLanguageTextAndPictures)
{
    // Writes the same book once with PalmDOC compression and once without, so both text paths are
    // checked.
    for (bool compress : {true, false}) {
        mobiwrite::MobiBookSource source;
        source.title = "Der Großvater";
        source.author = "Jürgen Ö.";
        source.language = "de";
        // At 3 × 4096 + 123 bytes, the text fills three full 4096-byte text records and part of a
        // fourth.
        source.html = "<html><body>" + MixedText(3 * 4096 + 123) + "<img recindex=\"00001\"></body></html>";
        // The pictures start with the JPEG and PNG signatures. Their lengths are given explicitly.
        source.pictures = {std::string("\xFF\xD8\xFF\xE0 picture one", 16), std::string("\x89PNG\r\n\x1A\n two", 12)};
        source.compress = compress;

        ReadBack book;
        ASSERT_TRUE(Read(mobiwrite::WriteMobi(source), book)) << "compress " << compress;
        EXPECT_EQ(book.title, source.title);
        EXPECT_EQ(book.author, source.author);
        // The language is checked against its code, and the test expects "de" back unchanged.
        EXPECT_EQ(book.language, "de");
        EXPECT_EQ(book.text, source.html) << "compress " << compress;
        EXPECT_EQ(book.pictures, source.pictures);
    }
}

TEST(MobiWriter, CompressesRepeatedText)
{
    const std::string text(4096, 'a');
    const std::string packed = mobiwrite::PalmDocCompress(text);
    // A run of one repeated byte must shrink to under a third of its size.
    EXPECT_LT(packed.size(), text.size() / 3);
    const std::string mixed = MixedText(4096);
    // Mixed text holds bytes that must be escaped, so it may grow, but by no more than an eighth.
    EXPECT_LE(mobiwrite::PalmDocCompress(mixed).size(), mixed.size() + mixed.size() / 8);
}

// Pictures are numbered from 00001 in order of first `src`. A repeated file reuses its number, the
// other attributes stay where they are, and an <img> without `src` is left as it is.
TEST(MobiWriter, NumbersPicturesInOrderOfFirstUse)
{
    std::vector<std::string> names;
    const std::string html = mobiwrite::NumberPictures(
        "<p><img src=\"b.jpg\"/> <img alt=\"x\" src=\"a.png\"> <img src=\"b.jpg\"> <img alt=\"none\"></p>", names);
    EXPECT_EQ(names, (std::vector<std::string>{"b.jpg", "a.png"}));
    EXPECT_EQ(html, "<p><img recindex=\"00001\"/> <img alt=\"x\" recindex=\"00002\"> <img recindex=\"00001\"> "
                    "<img alt=\"none\"></p>");
}

} // namespace
