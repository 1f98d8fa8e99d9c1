// The decoders' own rules, called directly: text encodings and paragraphs, the format told by
// content, references resolved inside the book only, comic pages in natural order, EPUB fonts
// de-obfuscated, and the package's order, language and direction handed to every chapter.
#include "Fixtures.h"
#include "FormatFixtures.h"

#include "BookFiles.h"
#include "BookFormat.h"
#include "ComicBook.h"
#include "EpubBook.h"
#include "FontObfuscation.h"
#include "TextBook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Turns a fixture's bytes into the std::string the decoders take; toStdString copies the full
// size, so zero bytes inside ZIP data are kept.
std::string Std(const QByteArray& bytes) { return bytes.toStdString(); }

// Each case gives raw bytes, the encoding ToUtf8 must report and the UTF-8 it must return. A
// leading byte-order mark is dropped from the text and decides between UTF-8 and the two UTF-16
// byte orders. The two Cyrillic cases hold the same sentence in two single-byte encodings, so the
// guess must tell them apart by their bytes alone. Bytes that are not valid UTF-8, such as the
// overlong pair, fall back to a single-byte encoding, where each byte becomes a character of its
// own.
TEST(TextBook, ReadsUnicodeAndNamesTheLegacyEncodingItGuessed)
{
    struct Case {
        std::string bytes, encoding, text;
    } cases[] = {
        {"plain \xC3\xA9t\xC3\xA9", "UTF-8", "plain \xC3\xA9t\xC3\xA9"},
        {"\xEF\xBB\xBFwith mark", "UTF-8", "with mark"},
        {std::string("\xFF\xFEH\0i\0 \0\x16\x04", 10), "UTF-16LE", "Hi \xD0\x96"},
        {std::string("\xFE\xFF\0H\0i\0 \x04\x16", 10), "UTF-16BE", "Hi \xD0\x96"},
        {"\x43\x61\x66\xE9\x20\x6E\x61\xEF\x76\x65\x20\x96\x20\x93\x71\x75\x6F\x74\x65\x64\x94", "windows-1252",
         "Caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x93 \xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"\xCF\xF0\xE8\xE2\xE5\xF2\x2C\x20\xEC\xE8\xF0\x21\x20\xDD\xF2\xEE\x20\xEF\xF0\xEE\xF1\xF2\xEE\xE9\x20\xF2\xE5\xEA\xF1"
         "\xF2\x2E",
         "windows-1251", "Привет, мир! Это простой текст."},
        {"\xF0\xD2\xC9\xD7\xC5\xD4\x2C\x20\xCD\xC9\xD2\x21\x20\xFC\xD4\xCF\x20\xD0\xD2\xCF\xD3\xD4\xCF\xCA\x20\xD4\xC5\xCB\xD3"
         "\xD4\x2E",
         "KOI8-R", "Привет, мир! Это простой текст."},
        {"overlong \xC0\xAF is not UTF-8", "windows-1252", "overlong \xC3\x80\xC2\xAF is not UTF-8"},
    };
    for (const Case& c : cases) {
        // The cases share one body, so the expected encoding labels any failure.
        SCOPED_TRACE(c.encoding);
        std::string text, encoding;
        // ASSERT ends the whole test at the first conversion that fails, so the comparisons never
        // run on unfilled outputs.
        ASSERT_TRUE(textbook::ToUtf8(c.bytes, text, encoding));
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_EQ(text, c.text);
    }
}

// Each case pairs plain text with the exact HTML that TextBody must return: one block per line,
// each ending in a newline, with < and & escaped as entities.
TEST(TextBook, ParagraphsAtBlankLinesAndLinesKeptWhereTheTextIsLaidOut)
{
    struct Case {
        const char* text;
        const char* body;
    } cases[] = {
        // Lines wrapped by hand join into one paragraph per block.
        {"One line\nwrapped here.\n\nSecond.\n", "<p>One line wrapped here.</p>\n<p>Second.</p>\n"},
        // No blank line at all: every line is a paragraph.
        {"First.\nSecond.\nThird.", "<p>First.</p>\n<p>Second.</p>\n<p>Third.</p>\n"},
        // Columns and indented code keep their lines and spaces.
        {"Intro.\n\nName    Value\nalpha   1\n\n    int x;\n    return x;\n",
         "<p>Intro.</p>\n<pre>Name    Value\nalpha   1</pre>\n<pre>    int x;\n    return x;</pre>\n"},
        // A paragraph whose first line alone is indented is still a paragraph.
        {"  Once upon a time\nthere was a lighthouse\nby the sea.\n\nEnd.",
         "<p>Once upon a time there was a lighthouse by the sea.</p>\n<p>End.</p>\n"},
        // Without blank lines, a run of laid-out lines still keeps its lines.
        {"Heading\n  a   b\n  c   d\nTail", "<p>Heading</p>\n<pre>  a   b\n  c   d</pre>\n<p>Tail</p>\n"},
        {"a < b & c\n\n", "<p>a &lt; b &amp; c</p>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textbook::TextBody(c.text), c.body);
    }
}

// Detect reads the first bytes and the path. Content decides whenever it is recognised, so a PDF
// named .mobi is still a PDF. The extension matters only for text with no signature, which is Text
// as .txt but refused as .mobi. Each refusal carries a phrase naming what the file is.
TEST(BookFormat, TellsTheFormatByContent)
{
    using bookformat::Format;
    struct Case {
        std::string head;
        const char* path;
        Format format;
        const char* what;
    } cases[] = {
        {"%PDF-1.7\n", "a.mobi", Format::Pdf, ""},
        {"PK\3\4rest", "a.txt", Format::Epub, ""}, // any ZIP: its members tell
        {"Rar!\x1A\x07\x01\x00", "a.cbz", Format::Comic, ""},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- x --><FictionBook xmlns=\"\">", "a.xml", Format::Fb2, ""},
        {"  <!DOCTYPE html><html>", "a.mobi", Format::Html, ""},
        {"<HTML><BODY>", "a", Format::Html, ""},
        {"Dear reader,\n", "letter.txt", Format::Text, ""},
        {"Dear reader,\n", "letter.mobi", Format::Refused, "not an e-book"},
        {"\x89PNG\r\n\x1A\n....", "a.epub", Format::Refused, "a PNG picture"},
        {"GIF89a", "a.epub", Format::Refused, "a GIF picture"},
        {"{\\rtf1\\ansi", "a.txt", Format::Refused, "an RTF document"},
        {std::string("\0\0\0\0", 4), "a.txt", Format::Refused, "not an e-book"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const bookformat::Detected d = bookformat::Detect(c.head, c.path);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.what, c.what);
    }
    // DetectZip is given whole archives and tells EPUB, DOCX, ODT, comic and a zipped FB2 apart
    // from their members. A ZIP holding only b.fb2 counts as Fb2Zip.
    EXPECT_EQ(bookformat::DetectZip(Std(EpubBook())).format, Format::Epub);
    EXPECT_EQ(bookformat::DetectZip(Std(DocxBook())).format, Format::Docx);
    EXPECT_EQ(bookformat::DetectZip(Std(OdtBook())).format, Format::Odt);
    EXPECT_EQ(bookformat::DetectZip(Std(ComicBook())).format, Format::Comic);
    EXPECT_EQ(bookformat::DetectZip(Std(ZipOf({{QStringLiteral("b.fb2"), Fb2Book()}}))).format, Format::Fb2Zip);
}

// Resolve joins a reference onto the folder of the referring member, percent-decodes it and folds
// . and .., so ../Images/x%20y.png from OEBPS/Text/a.xhtml gives OEBPS/Images/x y.png. Climbing
// above the root, an absolute path or a URL scheme gives an empty path. The fragment is
// entity-decoded into its own output and a query is dropped.
TEST(BookFiles, ResolvesReferencesInsideTheBookOnly)
{
    struct Case {
        const char* base;
        const char* reference;
        const char* path;
        const char* fragment;
    } cases[] = {
        {"OEBPS/Text/a.xhtml", "../Images/x%20y.png", "OEBPS/Images/x y.png", ""},
        {"OEBPS/Text/a.xhtml", "./b.xhtml#note&amp;1", "OEBPS/Text/b.xhtml", "note&1"},
        {"OEBPS/Text/a.xhtml", "../../../etc/passwd", "", ""},
        {"a.html", "../secret.png", "", ""},
        {"a.html", "/etc/passwd", "", ""},
        {"a.html", "http://example.org/x.png", "", ""},
        {"a.html", "file:///etc/passwd", "", ""},
        {"a.html", "#top", "", "top"},
        {"a.html", "sub/../pic.png?v=2", "pic.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // Declared inside the loop, so a fragment left by an earlier case cannot satisfy an empty
        // expectation.
        std::string fragment;
        EXPECT_EQ(bookfiles::Resolve(c.base, c.reference, &fragment), c.path);
        EXPECT_EQ(fragment, c.fragment);
    }
}

// NaturalLess compares runs of digits by value and letters regardless of case. So ch2 sorts before
// ch10 and page2 before Page10. The numbers in page2 and page02b tie, and then the rest of the
// name decides.
TEST(ComicBook, NaturalOrderComparesNumbersAsNumbers)
{
    std::vector<std::string> names{"Page10.png", "page2.png", "page1.png", "page02b.png", "ch2/p1.png", "ch10/p1.png",
                                   "ch2/p10.png"};
    // The fixed seed makes the shuffled input the same on every run, so a failure can be
    // reproduced; the sort must not depend on the order it starts from.
    std::mt19937 random(7);
    std::shuffle(names.begin(), names.end(), random);
    std::sort(names.begin(), names.end(), comicbook::NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"ch2/p1.png", "ch2/p10.png", "ch10/p1.png", "page1.png", "page2.png",
                                               "page02b.png", "Page10.png"}));
}

TEST(FontObfuscation, UndoesIdpfAndAdobeObfuscation)
{
    // Sha1 is checked against the standard digest of abc, and of a message longer than one 64-byte
    // block, because the IDPF key is the SHA-1 of the identifier.
    const std::string sha = fontobfuscation::Sha1("abc");
    EXPECT_EQ(QByteArray::fromStdString(sha).toHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(QByteArray::fromStdString(fontobfuscation::Sha1(std::string(1000, 'a'))).toHex(),
              "291e9a6c66994949b57ba5e650361e98fc36b1ba");

    std::string font(3000, '\0');
    for (size_t i = 0; i < font.size(); ++i)
        font[i] = static_cast<char>(i * 7);
    struct Case {
        const char* algorithm;
        size_t length;
    } cases[] = {{fontobfuscation::IdpfAlgorithm, 1040}, {fontobfuscation::AdobeAlgorithm, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algorithm);
        std::string data = font;
        // The key ignores white space in the identifier (IDPF) and takes the UUID's bytes (Adobe).
        ASSERT_TRUE(fontobfuscation::Deobfuscate(data, c.algorithm, FixtureEpubIdentifier));
        EXPECT_NE(data.substr(0, c.length), font.substr(0, c.length));
        EXPECT_EQ(data.substr(c.length), font.substr(c.length));
        // The key is XORed into the prefix, so a second pass restores the font exactly, and only
        // if the padded identifier yields the same key.
        ASSERT_TRUE(fontobfuscation::Deobfuscate(data, c.algorithm, std::string(" ") + FixtureEpubIdentifier + "\n"));
        EXPECT_EQ(data, font);
    }
    std::string data = font;
    EXPECT_FALSE(fontobfuscation::Deobfuscate(data, fontobfuscation::AdobeAlgorithm, "isbn:9780000000000"));
}

TEST(EpubBook, SpineOrderLanguageDirectionAndCover)
{
    // The package marks its spine right-to-left and its language Arabic. Its manifest lists
    // chapter two before one, while the spine reads one first. members[3] is OEBPS/Text/one.xhtml,
    // the spine's first chapter.
    auto members = EpubMembers({}, {}, " page-progression-direction=\"rtl\"", "ar");
    // A chapter with a language of its own keeps it.
    members[3].second.replace("<html xmlns", "<html lang=\"en\" xmlns");
    mobibook::Book book;
    std::string reason;
    // On failure the reason is streamed into the assertion message.
    ASSERT_EQ(epubbook::Decode(Std(ZipOf(members)), book, reason), mobibook::Status::Ok) << reason;
    ASSERT_EQ(book.chapters.size(), 2u);
    EXPECT_NE(book.chapters[0].data.find("Chapter One"), std::string::npos); // the spine's order, not the manifest's
    // The exact attribute order is pinned. A chapter with its own lang gets dir written before it;
    // a chapter without one gets the package's lang first, then dir.
    EXPECT_NE(book.chapters[0].data.find("<html dir=\"rtl\" lang=\"en\""), std::string::npos) << book.chapters[0].data;
    EXPECT_NE(book.chapters[1].data.find("<html lang=\"ar\" dir=\"rtl\""), std::string::npos) << book.chapters[1].data;
    EXPECT_EQ(book.language, "ar");
    EXPECT_EQ(book.title, "Harbour");
    // Every file the chapters name is among the book's files under a flat name.
    const auto file = [&](const std::string& name) {
        return std::find_if(book.others.begin(), book.others.end(), [&](const auto& f) { return f.name == name; });
    };
    // The manifest item with the cover-image property becomes coverName, a JPEG in the fixture.
    ASSERT_NE(file(book.coverName), book.others.end());
    EXPECT_EQ(file(book.coverName)->mediaType, "image/jpeg");
    // No name may contain a slash, so nested members such as Images/harbour map.png must have been
    // given flat names. Apart from the cover, each file kept must be named in some chapter's text.
    for (const auto& f : book.others) {
        EXPECT_EQ(f.name.find('/'), std::string::npos);
        EXPECT_TRUE(f.name == book.coverName || book.chapters[0].data.find(f.name) != std::string::npos
                    || book.chapters[1].data.find(f.name) != std::string::npos)
            << f.name;
    }
}

} // namespace
