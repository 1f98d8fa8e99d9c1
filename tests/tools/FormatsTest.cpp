// ebook-convert on every format besides MOBI: each fixture keeps all its words, in several
// scripts, its table and its picture; a damaged or protected one is refused with one line; the
// format is told by the content, not the name.
#include "Fixtures.h"
#include "FormatFixtures.h"
#include "ToolRunner.h"

#include "FontObfuscation.h"
#include "support/TestFolder.h"

#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);

// "" when the letters of every one of `items` are in the text of `pdf` (in order, unless
// `anyOrder`); otherwise the first missing one.
QString FirstMissing(const QString& pdf, const QStringList& items, bool anyOrder = false)
{
    // Both the extracted text and each item are reduced to letters only, so the spaces,
    // punctuation and line breaks that layout adds or moves cannot make a match fail.
    const QString text = LettersOnly(PdfText(pdf));
    qsizetype from = 0;
    for (const QString& item : items) {
        // With anyOrder, each item is searched from the start of the text. Otherwise the search
        // starts where the previous item matched.
        const qsizetype at = text.indexOf(LettersOnly(item), anyOrder ? 0 : from);
        if (at < 0)
            return item;
        // `from` is set to the start of the match, not its end, so a repeated item matches again
        // at the same place. For items "ab", "ab" in text "abxy", both are found at 0.
        from = at;
    }
    // An empty string means every item was found. Comparing it with QString() makes the failure
    // message print the first missing item.
    return {};
}

// One row of the parameterized test: a format, the fixture that makes it, and what the PDF must
// show.
struct FormatCase {
    const char* name;
    const char* file;   // the fixture's name
    // A function returning the fixture's bytes. Captureless lambdas convert to it, as the fb2zip
    // case does.
    QByteArray (*book)();
    int pictures;       // pictures drawn, the cover included
    bool coverFirst;    // page 1 is the cover picture alone
    QStringList after;  // text that follows the phrases and the table, in order (notes at the end)
};

// Lets googletest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Format, KeepsEveryWordItsTableAndItsPicture)
{
    TestFolder folder;
    // The fixture is written under its own file name inside a fresh folder.
    const QString input = folder.WriteFile(QString::fromLatin1(GetParam().file), GetParam().book());
    // HtmlBook refers to these two files by relative path. They are written for every case, and
    // for the other formats they are just extra files in the folder.
    folder.WriteFile(QStringLiteral("pictures/harbour.png"), Picture(300, 200, "PNG")); // beside the HTML
    folder.WriteFile(QStringLiteral("style.css"), "h1 { text-align: center; }");
    const QString pdf = folder / QStringLiteral("out.pdf");

    const ToolResult r = RunTool(Converter, {input, pdf});
    // ASSERT stops the test here, since the checks below read a PDF that a failed run need not
    // have written. The converter's error output is shown.
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // A good conversion prints nothing at all on stderr, not even warnings.
    EXPECT_EQ(r.err, QByteArray());
    // The shared phrases come first, then the case's `after` text, all in this order.
    EXPECT_EQ(FirstMissing(pdf, FixturePhrases() + GetParam().after), QString());
    EXPECT_EQ(FirstMissing(pdf, FixtureCells(), true), QString()); // pdftotext reads a table by columns
    // No word is cut at the page's edge: pdftotext's boxes all lie inside the page.
    for (const PdfWord& word : PdfWords(pdf))
        EXPECT_LE(word.xMax, 432.5) << word.text.toStdString();
    const QList<DrawnPicture> drawn = DrawnPictures(pdf);
    // The count includes the cover. The plain text case expects none.
    EXPECT_EQ(static_cast<int>(drawn.size()), GetParam().pictures);
    if (GetParam().coverFirst) {
        // ASSERT rather than EXPECT, because front() below must not run on an empty list.
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.front().page, 1);
        // The cover picture is expected to be drawn at 600 pixels wide.
        EXPECT_EQ(drawn.front().width, 600);
        // The first word extracted lies on page 2, so page 1 carries the cover picture alone.
        EXPECT_EQ(PdfWords(pdf).front().page, 2); // the cover page holds no text
    }
}

// The text that the docx and odt fixtures hold after the phrases and the table, in reading order.
const QStringList Notes{QStringLiteral("A note follows"), QStringLiteral("in bold"), QStringLiteral("keeper's note")};

// Seven cases. The last lambda turns each case's name into the test's suffix, for example
// Fixtures/Format.KeepsEveryWordItsTableAndItsPicture/fb2zip.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, Format,
    ::testing::Values(FormatCase{"epub", "harbour.epub", EpubBook, 2, true, {}},
                      FormatCase{"fb2", "harbour.fb2", Fb2Book, 2, true, {QStringLiteral("keeper's note")}},
                      FormatCase{"fb2zip", "harbour.fb2.zip",
                                 [] { return ZipOf({{QStringLiteral("harbour.fb2"), Fb2Book()}}); }, 2, true, {}},
                      FormatCase{"docx", "harbour.docx", DocxBook, 1, false, Notes},
                      FormatCase{"odt", "harbour.odt", OdtBook, 1, false, Notes},
                      FormatCase{"html", "harbour.html", HtmlBook, 1, false, {}},
                      FormatCase{"text", "harbour.txt", TextBook, 0, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The comic's pages as a 7z archive (libarchive writes 7z, not RAR; both are read by the same code).
QByteArray SevenZipComic()
{
    // A fixed 4 MiB buffer (4 << 20 = 4,194,304 bytes). The three pictures and the archive's own
    // structures have to fit in it, because writing into memory cannot grow it.
    std::vector<char> buffer(4 << 20);
    size_t used = 0;
    struct archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    // The names sort as page1, page10, page2 by plain string order but as page1, page2, page10 by
    // natural order. The widths 100, 200 and 300 tell the pages apart in the PDF. The entries are
    // written in reverse, so archive order is not the right order either.
    for (const auto& [name, width] : {std::pair{"page10.png", 300}, std::pair{"page2.png", 200}, std::pair{"page1.png", 100}}) {
        const QByteArray data = Picture(width, 200, "PNG");
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name);
        // The entry's size is set before its header is written, so the header records how many
        // data bytes follow.
        archive_entry_set_size(entry, data.size());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(a, entry);
        archive_write_data(a, data.constData(), static_cast<size_t>(data.size()));
        archive_entry_free(entry);
    }
    // The archive is finished only when it is closed, so `used` is read after close and free.
    archive_write_close(a);
    archive_write_free(a);
    // Only the `used` bytes are copied out of the oversized buffer.
    return QByteArray(buffer.data(), static_cast<qsizetype>(used));
}

TEST(Formats, ComicPagesArePicturesInNaturalOrderFillingThePage)
{
    // The same three pages, once as a ZIP from ComicBook and once as the 7z built above.
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("strip.cbz"), ComicBook()},
                                      std::pair{QStringLiteral("strip.cb7"), SevenZipComic()}}) {
        SCOPED_TRACE(name.toStdString());
        TestFolder folder;
        const QString input = folder.WriteFile(name, bytes);
        const QString pdf = folder / QStringLiteral("strip.pdf");
        const ToolResult r = RunTool(Converter, {input, pdf});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // Three pages, one per picture, and no page for any other member.
        EXPECT_EQ(PdfPageCount(pdf), 3); // the hidden resource fork and the XML are no pages
        const QList<DrawnPicture> drawn = DrawnPictures(pdf);
        // The result must have exactly three entries, because the loop below indexes them 0 to 2.
        ASSERT_EQ(drawn.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            // Picture i is on page i + 1 and is 100 × (i + 1) pixels wide: i = 0 gives page1 at
            // 100, and i = 2 gives page10 at 300 on page 3.
            EXPECT_EQ(drawn[i].page, i + 1);
            EXPECT_EQ(drawn[i].width, 100 * (i + 1)); // page1, page2, page10
        }
        // Each fills the text area's width (360 pt) or height (502 pt), its proportions kept
        // (pdfimages rounds the resolution, hence the tolerance).
        for (const DrawnPicture& d : drawn) {
            // Pixels become points at 72 points per inch. For example, 300 pixels at 60 ppi is 300
            // × 72 / 60 = 360 pt.
            const double widthPt = d.width * 72.0 / d.xPpi, heightPt = d.height * 72.0 / d.yPpi;
            // At least one side must reach its box edge within tolerance: 12 pt for the width, 15
            // pt for the height.
            EXPECT_TRUE(std::abs(widthPt - 360) < 12 || std::abs(heightPt - 502) < 15) << widthPt << " x " << heightPt;
            // Neither side may exceed its box by more than that tolerance: 360 + 12 = 372 and 502
            // + 15 = 517.
            EXPECT_LE(widthPt, 372);
            EXPECT_LE(heightPt, 517);
        }
    }
}

TEST(Formats, APdfPassesThroughUnchanged)
{
    TestFolder folder;
    // A two-page blank PDF is used as input, and the output must equal it byte for byte.
    const QByteArray original = BlankPdf(2);
    const QString input = folder.WriteFile(QStringLiteral("scan.pdf"), original);
    const QString pdf = folder / QStringLiteral("out.pdf");
    ASSERT_EQ(RunTool(Converter, {input, pdf}).exitCode, 0);
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Equality of the whole file, not just its page count or text.
    EXPECT_EQ(out.readAll(), original);
}

TEST(Formats, AnHtmlFileReadsNoFileOutsideItsFolder)
{
    TestFolder folder;
    folder.WriteFile(QStringLiteral("secret.png"), Picture(300, 200, "PNG"));
    folder.WriteFile(QStringLiteral("book/near.png"), Picture(120, 90, "PNG"));
    const QString input = folder.WriteFile(
        QStringLiteral("book/page.html"),
        "<html><body><p>Two pictures.</p><img src=\"../secret.png\"><img src=\"" + folder.Path().toUtf8()
            + "/secret.png\"><img src=\"file://" + folder.Path().toUtf8() + "/secret.png\"><img src=\"near.png\"></body></html>");
    const QString pdf = folder / QStringLiteral("out.pdf");
    const ToolResult r = RunTool(Converter, {input, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QList<DrawnPicture> drawn = DrawnPictures(pdf);
    // Only one picture may be drawn. Its width of 120, against secret.png's 300, shows which one
    // it is.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn.front().width, 120);
}

TEST(Formats, CellsOutsideAnyTableKeepTheirText)
{
    // Damaged books hold them; the table pass once wrote through a table that was not there.
    TestFolder folder;
    // A td and a th with no table around them, followed by an unmatched </td>. All four texts must
    // come out in order.
    const QString input = folder.WriteFile(QStringLiteral("stray.html"),
                                           "<html><body><p>Before the cells.</p><td>A stray cell</td><th>A stray head</th>"
                                           "</td><p>After the cells.</p></body></html>");
    const QString pdf = folder / QStringLiteral("stray.pdf");
    const ToolResult r = RunTool(Converter, {input, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(FirstMissing(pdf, {QStringLiteral("Before the cells"), QStringLiteral("A stray cell"),
                                 QStringLiteral("A stray head"), QStringLiteral("After the cells")}),
              QString());
}

TEST(Formats, AnHtmlFileIsReadInTheCharacterSetItDeclares)
{
    TestFolder folder;
    // The escaped bytes are windows-1252 codes and are not valid UTF-8. The expected string below
    // holds what they mean, so the test passes only if the declared character set is used.
    const QString input = folder.WriteFile(QStringLiteral("legacy.htm"),
                                           "<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                                           "</HEAD><BODY><P>Caf\xE9 na\xEFve \x93quoted\x94</P></BODY></HTML>");
    const QString pdf = folder / QStringLiteral("legacy.pdf");
    ASSERT_EQ(RunTool(Converter, {input, pdf}).exitCode, 0);
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Café naïve “quoted”"))) << PdfText(pdf).toStdString();
}

// Files whose name says one thing and whose content another.
struct ContentCase {
    const char* name;
    const char* file;
    QByteArray (*content)();
    // The exit code expected. 0 means a PDF is made; in these cases 3 marks an unreadable or
    // unsupported file and 4 a protected one.
    int exitCode;
    const char* reason; // in the one line of a refusal
};

void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

class ByContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ByContent, DecidesTheFormat)
{
    TestFolder folder;
    const QString input = folder.WriteFile(QString::fromLatin1(GetParam().file), GetParam().content());
    const QString pdf = folder / QStringLiteral("out.pdf");
    const ToolResult r = RunTool(Converter, {input, pdf});
    // Not crashing is checked even for files that must be refused.
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err.constData();
    // In successful cases, the content was recognised despite the misleading name, so all the
    // phrases must be in the PDF. `reason` is not used.
    if (GetParam().exitCode == 0) {
        EXPECT_EQ(FirstMissing(pdf, FixturePhrases()), QString());
        return;
    }
    // A refusal is exactly one line on stderr: one newline in total.
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
    EXPECT_TRUE(r.err.contains(GetParam().reason)) << r.err.constData();
    // A refused conversion leaves no output file behind.
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // The folder holds only the input afterwards, so no temporary file is left either.
    EXPECT_EQ(FilesIn(folder.Path(), QStringLiteral("*")), QStringList{QString::fromLatin1(GetParam().file)});
}

// The ordinary EPUB plus an encryption.xml that names a chapter as encrypted with an AES method.
// The case expects exit code 4 and "DRM".
QByteArray DrmEpub()
{
    auto members = EpubMembers();
    members.append({QStringLiteral("META-INF/encryption.xml"),
                    "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                    "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:EncryptionMethod "
                    "Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/><enc:CipherData><enc:CipherReference "
                    "URI=\"OEBPS/Text/one.xhtml\"/></enc:CipherData></enc:EncryptedData></encryption>"});
    return ZipOf(members);
}

// An OLE compound file (old Office files, and Office Open XML documents locked by a password)
// whose directory names the stream `stream` (UTF-16LE, as the format writes it).
QByteArray OleFile(const char* stream)
{
    // A fixed eight-byte prefix, 1000 zero bytes, the stream name, then 600 more zeros. Only the
    // prefix and the name carry meaning. "Workbook" gives 8 + 1000 + 16 + 600 = 1624 bytes.
    QByteArray bytes = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1000, '\0');
    // Each character is followed by a zero byte, which is UTF-16LE for ASCII names. "Workbook"
    // becomes W, 0, o, 0, and so on.
    for (const char* c = stream; *c; ++c)
        bytes += QByteArray(1, *c) + QByteArray(1, '\0');
    return bytes + QByteArray(600, '\0');
}

QByteArray Half(QByteArray bytes)
{
    // Keeps the first half, rounded down: 1001 bytes become 500. This cuts an archive off before
    // its end.
    return bytes.left(bytes.size() / 2);
}

// Eighteen cases. Names and contents disagree, and the exit code and the words of the one-line
// message depend only on the content.
INSTANTIATE_TEST_SUITE_P(
    Files, ByContent,
    ::testing::Values(
        ContentCase{"epub_named_mobi", "harbour.mobi", EpubBook, 0, ""},
        ContentCase{"docx_named_epub", "harbour.epub", DocxBook, 0, ""},
        ContentCase{"fb2_named_txt", "harbour.txt", Fb2Book, 0, ""},
        ContentCase{"png_named_epub", "harbour.epub", [] { return Picture(20, 20, "PNG"); }, 3, "is a PNG picture, not an e-book"},
        ContentCase{"jpeg_named_mobi", "harbour.mobi", [] { return Picture(20, 20, "JPG"); }, 3, "is a JPEG picture"},
        ContentCase{"rtf", "letter.rtf", [] { return QByteArray("{\\rtf1\\ansi Hello}"); }, 3, "RTF document, which is not read"},
        ContentCase{"doc", "letter.doc", [] { return OleFile("WordDocument"); }, 3, "binary Word document"},
        ContentCase{"locked_docx", "letter.docx", [] { return OleFile("EncryptedPackage"); }, 4, "protected by a password"},
        ContentCase{"xls_named_doc", "sheet.doc", [] { return OleFile("Workbook"); }, 3, "is an Office file"},
        ContentCase{"drm_epub", "locked.epub", DrmEpub, 4, "DRM"},
        ContentCase{"cut_epub", "cut.epub", [] { return Half(EpubBook()); }, 3, "damaged"},
        ContentCase{"cut_docx", "cut.docx", [] { return Half(DocxBook()); }, 3, "damaged"},
        ContentCase{"cut_odt", "cut.odt", [] { return Half(OdtBook()); }, 3, "damaged"},
        ContentCase{"cut_fb2", "cut.fb2", [] { return Half(Fb2Book()); }, 3, "damaged"},
        ContentCase{"cut_cbz", "cut.cbz", [] { return Half(ComicBook()); }, 3, "damaged"},
        ContentCase{"zip_without_book", "notes.epub", [] { return ZipOf({{QStringLiteral("notes.md"), "hello"}}); }, 3,
                    "ZIP archive that holds no e-book"},
        ContentCase{"fb2_nested_past_the_parser", "deep.fb2",
                    [] {
                        // 300 nested cite elements around one paragraph. The converter must refuse
                        // with "nested too deeply" and not crash.
                        return "<?xml version=\"1.0\"?><FictionBook><body><section><p>Start.</p>" + QByteArray("<cite>").repeated(300)
                               + "<p>Deep.</p>" + QByteArray("</cite>").repeated(300) + "<p>End.</p></section></body></FictionBook>";
                    },
                    3, "nested too deeply"},
        ContentCase{"empty_text", "empty.txt", [] { return QByteArray("\n \n"); }, 3, "no text"}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is the algorithm URI written into encryption.xml.
class ObfuscatedFont : public ::testing::TestWithParam<const char*> {};

TEST_P(ObfuscatedFont, IsDeobfuscatedAndUsed)
{
    // A font installed on the system. The test stops here if it is absent.
    QFile face(QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf"));
    ASSERT_TRUE(face.open(QIODevice::ReadOnly));
    std::string font = face.readAll().toStdString();
    // Scrambles the plain font with the parameter's algorithm and the package identifier as key.
    // The converter can only restore it by using that same identifier.
    ASSERT_TRUE(fontobfuscation::Deobfuscate(font, GetParam(), FixtureEpubIdentifier)); // the same operation obfuscates
    // The chapter style declares the font and applies it to paragraphs, and the manifest lists the
    // font file.
    auto members = EpubMembers("<style type=\"text/css\">@font-face { font-family: Harbour; src: url(../Fonts/harbour.ttf); }"
                               " p { font-family: Harbour; }</style>",
                               "<item id=\"font\" href=\"Fonts/harbour.ttf\" media-type=\"font/ttf\"/>");
    members.append({QStringLiteral("OEBPS/Fonts/harbour.ttf"), QByteArray::fromStdString(font)});
    // Marks the font as encrypted with the parameter's algorithm, so the converter must unscramble
    // it before use.
    members.append({QStringLiteral("META-INF/encryption.xml"),
                    "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                    "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:EncryptionMethod Algorithm=\""
                        + QByteArray(GetParam()) + "\"/><enc:CipherData><enc:CipherReference URI=\"OEBPS/Fonts/harbour.ttf\"/>"
                        "</enc:CipherData></enc:EncryptedData></encryption>"});
    TestFolder folder;
    const QString input = folder.WriteFile(QStringLiteral("fonts.epub"), ZipOf(members));
    const QString pdf = folder / QStringLiteral("fonts.pdf");
    const ToolResult r = RunTool(Converter, {input, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // pdffonts lists the face only if the unscrambled font was embedded and used for text.
    EXPECT_TRUE(RunTool(QStringLiteral("pdffonts"), {pdf}).out.contains("Liberation Serif Italic"));
}

// The two cases are named idpf and adobe by their position in the list.
INSTANTIATE_TEST_SUITE_P(Algorithms, ObfuscatedFont,
                         ::testing::Values(fontobfuscation::IdpfAlgorithm, fontobfuscation::AdobeAlgorithm),
                         [](const auto& info) { return std::string(info.index == 0 ? "idpf" : "adobe"); });

// Generated books: sentences in several scripts, long words without a break, lists, quotations and
// tables nested at random, as EPUB chapters and FB2 sections. Every word must come out, in order.
struct Generated {
    // Every word in the order it was generated. The EPUB chapter and the FB2 section hold the same
    // sentences in the same order.
    QStringList words;
    QByteArray epubChapter, fb2Section;
};

Generated Generate(unsigned seed)
{
    // A fixed seed gives the same book on every run.
    std::mt19937 random(seed);
    const QStringList alphabets{QStringLiteral("abcdefghijklmnopqrstuvwxyz"), QStringLiteral("αβγδεζηθικλμνξοπρστυφχψω"),
                                QStringLiteral("абвгдежзийклмнопрстуфхцчшщыэюя"), QStringLiteral("山川日月水火木金土風雨雪花鳥")};
    // A number from 0 to n − 1, by remainder.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Generated g;
    // Each sentence in one script. Right-to-left scripts are left to the fixtures' own paragraphs:
    // where a right-to-left block holds left-to-right lines, the order pdftotext reads the words
    // of a line in is its own, not the book's.
    QString letters;
    auto word = [&] {
        // One word in ten is 40 to 99 letters long. The others are 2 to 9 letters.
        const int length = pick(10) == 0 ? 40 + pick(60) : 2 + pick(8); // now and then a word far wider than a line
        QString w;
        for (int i = 0; i < length; ++i)
            w += letters[pick(letters.size())];
        g.words << w;
        return w.toUtf8();
    };
    auto sentence = [&] {
        // One alphabet is chosen per sentence, so every word of a sentence is in one script.
        letters = alphabets[pick(alphabets.size())];
        QByteArray s;
        // 1 to 12 words, each followed by a space.
        for (int n = 1 + pick(12); n > 0; --n)
            s += word() + ' ';
        return s;
    };
    // Twelve blocks, each of one of four shapes. Each shape puts its sentences into both markups,
    // so g.words matches both.
    for (int block = 0; block < 12; ++block) {
        switch (pick(4)) {
        case 0: {
            const QByteArray s = sentence();
            g.epubChapter += "<p>" + s + "</p>";
            g.fb2Section += "<p>" + s + "</p>";
            break;
        }
        case 1: {
            // Declarators run left to right, so a's words precede b's in g.words, as they do in
            // the markup.
            const QByteArray a = sentence(), b = sentence();
            g.epubChapter += "<blockquote><ul><li>" + a + "<ol><li>" + b + "</li></ol></li></ul></blockquote>";
            g.fb2Section += "<cite><p>" + a + "</p><poem><stanza><v>" + b + "</v></stanza></poem></cite>";
            break;
        }
        case 2: {
            // One cell a row: pdftotext reads cells side by side line by line, mixing their words.
            const QByteArray a = sentence(), b = sentence();
            g.epubChapter += "<table><caption>" + a + "</caption><tr><td>" + b + "</td></tr></table>";
            g.fb2Section += "<table><tr><th>" + a + "</th></tr><tr><td>" + b + "</td></tr></table>";
            break;
        }
        // Reached when pick(4) returns 3.
        default: {
            const QByteArray a = sentence(), b = sentence();
            g.epubChapter += "<h2>" + a + "</h2><div><div><p>" + b + "</p></div></div>";
            g.fb2Section += "<section><title><p>" + a + "</p></title><epigraph><p>" + b + "</p></epigraph></section>";
        }
        }
    }
    return g;
}

class GeneratedBook : public ::testing::TestWithParam<unsigned> {};

TEST_P(GeneratedBook, KeepsEveryWordInOrderAsEpubAndFb2)
{
    const Generated g = Generate(GetParam());
    auto members = EpubMembers();
    // Entries 3 and 4 are replaced, on the expectation that EpubMembers puts the two chapters
    // there. The first gets the generated blocks and the second only "End.".
    members[3].second = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                        "<title>g</title></head><body>" + g.epubChapter + "</body></html>";
    members[4].second = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                        "<title>g</title></head><body><p>End.</p></body></html>";
    const QByteArray fb2 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/"
                           "fictionbook/2.0\"><description><title-info><book-title>g</book-title></title-info></description>"
                           "<body><section>" + g.fb2Section + "</section></body></FictionBook>";
    TestFolder folder;
    // Both books are converted in one folder, to g.epub.pdf and g.fb2.pdf.
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("g.epub"), ZipOf(members)}, std::pair{QStringLiteral("g.fb2"), fb2}}) {
        SCOPED_TRACE(name.toStdString());
        const QString pdf = folder / (name + QStringLiteral(".pdf"));
        const ToolResult r = RunTool(Converter, {folder.WriteFile(name, bytes), pdf});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // Each word is searched from the start of the text. On failure the whole extracted text is
        // printed.
        EXPECT_EQ(FirstMissing(pdf, g.words, true), QString()) << PdfText(pdf).toStdString();
        for (const PdfWord& word : PdfWords(pdf))
            EXPECT_LE(word.xMax, 432.5) << word.text.toStdString();
    }
}

// Four seeds, so four different generated books.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedBook, ::testing::Values(1u, 2u, 3u, 4u));

} // namespace
