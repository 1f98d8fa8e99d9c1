// Faults found in books from outside, each with its reproducer (tests/tools/repro, copied from the
// reports): converted as a user converts them, the PDF holds what the report says it must.
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);
const QString Chain = QStringLiteral(BRINDLE_MARKUP_CHAIN);
// The path ends in a slash, so reproducer file names are appended to it directly here and in the
// markup chain tests.
const QString Repro = QStringLiteral(BRINDLE_SOURCE_DIR "/tests/tools/repro/");
const QString Corpus = QStringLiteral(BRINDLE_CORPUS_DIR);

// Gives an empty array when the file cannot be opened, so a missing reproducer becomes an empty
// book instead of failing at this point.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What one conversion leaves behind: the converter's result, the PDF path (set even when the
// conversion failed) and the PDF's text.
struct Converted {
    ToolResult result;
    QString pdf;
    QString text; // pdftotext's
};

// The book our MOBI writer makes of `html` (pictures from the reproducers' folder), converted.
Converted Convert(const TestFolder& folder, const QByteArray& html)
{
    // Every call writes the same three names into `folder`, so a second conversion in one folder
    // replaces the first one's files.
    const QString source = folder.WriteFile(QStringLiteral("book.html"), html);
    const QString book = folder / QStringLiteral("book.mobi");
    // `-p Repro` lets the book's pictures be found beside the reproducers, and `-t` gives the book
    // a fixed title.
    const ToolResult written = RunTool(QStringLiteral(BRINDLE_MOBIWRITE),
                                       {QStringLiteral("-p"), Repro, QStringLiteral("-t"), QStringLiteral("Reproducer"), book, source});
    // Uses EXPECT rather than ASSERT so the helper still returns a value; a failed write then
    // shows up again as a failed conversion.
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    Converted c;
    c.pdf = folder / QStringLiteral("book.pdf");
    c.result = RunTool(Converter, {book, c.pdf});
    // The text is read even when the conversion failed, so callers must check `result` before
    // trusting `text`.
    c.text = PdfText(c.pdf);
    return c;
}

Converted ConvertFile(const TestFolder& folder, const char* name)
{
    return Convert(folder, ReadAll(Repro + QString::fromLatin1(name)));
}

// ---- Blocks are blocks ----------------------------------------------------------------------

TEST(Reproducers, SectioningAndUnknownElementsAreBlocksWithTheirTextInOrder)
{
    TestFolder folder;
    // The fixture holds, for each element name, a heading, the element's text and a block, so the
    // expected text is built as "H-name T-name D-name" per element and ends with "END".
    const Converted c = ConvertFile(folder, "which-block.html");
    ASSERT_EQ(c.result.exitCode, 0) << c.result.err.toStdString();
    QString expected;
    for (const char* name : {"section", "article", "aside", "header", "footer", "nav", "figure", "figcaption", "main",
                             "div", "blockquote", "dd", "dl", "center", "address", "details", "summary", "hgroup",
                             "framset", "idx:entry"})
        expected += QStringLiteral("H-%1 T-%1 D-%1 ").arg(QString::fromLatin1(name));
    // Both sides go through LettersOnly, so only what it keeps is compared, not the way pdftotext
    // lays out lines.
    EXPECT_EQ(LettersOnly(c.text), LettersOnly(expected + QStringLiteral("END")));
    // Each heading, its element's text and its block on lines of their own.
    for (const QString& line : c.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_LE(line.count(QLatin1Char('-')), 1) << line.toStdString();
}

TEST(Reproducers, TextAfterABlockInsideAnInlineElementStaysAfterIt)
{
    TestFolder folder;
    const Converted c = ConvertFile(folder, "inline-after-block.html");
    ASSERT_EQ(c.result.exitCode, 0) << c.result.err.toStdString();
    const QString text = LettersOnly(c.text);
    const QStringList order = {QStringLiteral("Heading A"), QStringLiteral("Text A after the heading"),
                               QStringLiteral("Block A"),   QStringLiteral("Heading B1"),
                               QStringLiteral("Text B1"),   QStringLiteral("Block B1"),
                               QStringLiteral("Heading B2"), QStringLiteral("Text B2"),
                               QStringLiteral("Block B2"),  QStringLiteral("END")};
    // `at` moves one past each find, so each piece must start after the start of the piece before
    // it.
    qsizetype at = 0;
    for (const QString& piece : order) {
        const qsizetype found = text.indexOf(LettersOnly(piece), at);
        // A missing piece gives -1, which is below `at` (never negative), so absence and wrong
        // order both fail here and stop the test.
        ASSERT_GE(found, at) << piece.toStdString() << " out of order in " << c.text.toStdString();
        at = found + 1;
    }
}

// ---- Nothing of the head --------------------------------------------------------------------

TEST(Reproducers, NothingOfTheHeadIsPrintedInAnyPiece)
{
    // The Mobipocket head of the report, before enough paragraphs for several pieces of layout.
    QByteArray html = "<HTML><HEAD><metadata>\n<dc-metadata><dc:Date>HEADDATE-6/26/2007</dc:Date></dc-metadata>"
                      "</metadata>\n<GUIDE></GUIDE><METADATA HREF=\"xyz_metadata.htm\"><hr></HEAD><BODY>\n";
    // A longer book gives the layout several pieces, so the head must stay out of every piece, not
    // only the first.
    for (int i = 1; i <= 600; ++i)
        html += "<p>Paragraph " + QByteArray::number(i) + ": It was with considerable reluctance that I abandoned in "
                "favour of the present undertaking what had long been a favourite project.</p>\n";
    html += "</BODY></HTML>";
    TestFolder folder;
    const Converted c = Convert(folder, html);
    ASSERT_EQ(c.result.exitCode, 0) << c.result.err.toStdString();
    // HEADDATE occurs only inside the head's dc:Date; the first and last paragraphs prove that the
    // body was printed in full around it.
    EXPECT_FALSE(c.text.contains(QStringLiteral("HEADDATE")));
    EXPECT_TRUE(c.text.contains(QStringLiteral("Paragraph 1:")));
    EXPECT_TRUE(c.text.contains(QStringLiteral("Paragraph 600:")));
}

TEST(Reproducers, ADocumentTypeWithDeclarationsPrintsNothingOfItsHead)
{
    TestFolder folder;
    // The internal subset declares `who`, so "&who;" must read "World"; "&#;" carries no number
    // and must stay as written; the title must not print.
    const Converted c = Convert(folder, "<!DOCTYPE html [ <!ENTITY who \"World\"> ]>\n<html><head><title>TITLEX</title>"
                                        "</head><body><p>Hello &who; and one &#; two three.</p><p>four</p></body></html>");
    ASSERT_EQ(c.result.exitCode, 0) << c.result.err.toStdString();
    // `simplified` joins the two paragraphs with one space, so the whole page text is compared at
    // once.
    EXPECT_EQ(c.text.simplified(), QStringLiteral("Hello World and one &#; two three. four"));
}

// ---- Words broken only when they must be -------------------------------------------------------

TEST(Reproducers, VerseJoinedByNoBreakSpacesIsBrokenOnlyBetweenWords)
{
    TestFolder folder;
    const Converted c = ConvertFile(folder, "nbsp-verse.html");
    ASSERT_EQ(c.result.exitCode, 0) << c.result.err.toStdString();
    const QStringList verse = QStringLiteral("How doth the little crocodile Improve his shining tail And pour the "
                                             "waters of the Nile On every golden scale")
                                  .split(QLatin1Char(' '));
    // Counts the page words that belong to the verse; the report prints the verse twice, in three
    // block quotes and then in one.
    int found = 0;
    for (const PdfWord& w : PdfWords(c.pdf)) {
        QString word = w.text;
        // Dropping everything but letters makes "crocodile," and "crocodile" the same word, and
        // leaves punctuation-only words empty so they are skipped.
        word.remove(QRegularExpression(QStringLiteral("[^\\p{L}]")));
        if (word.isEmpty() || !c.text.contains(QStringLiteral("verse")))
            continue;
        // Each word of the page is a whole word of the report's text, never a piece of one.
        EXPECT_TRUE(verse.contains(word) || QStringLiteral("A verse whose words are joined by nobreak spaces inside "
                                                          "three block quotes as in Alice chapter II The same verse "
                                                          "inside one block quote")
                                                .split(QLatin1Char(' '))
                                                .contains(word))
            << word.toStdString();
        found += verse.contains(word) ? 1 : 0;
    }
    // Both copies must be found word for word: 2 × 21 = 42 words.
    EXPECT_EQ(found, 2 * verse.size());
}

// ---- Styling drawn ----------------------------------------------------------------------------

// Page 1 of `pdf` drawn at 72 dpi: a pixel per point, so word boxes give pixel positions.
QImage FirstPage(const TestFolder& folder, const QString& pdf)
{
    // `-singlefile` writes prefix.png with no page number; the run's result is not checked, so a
    // failure shows up as a null image, which callers assert against.
    const QString prefix = folder / QStringLiteral("page");
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// Whether any pixel of the row band [y0, y1) across [x0, x1) passes `test`.
bool AnyPixel(const QImage& page, int x0, int x1, int y0, int y1, const std::function<bool(QColor)>& test)
{
    // The ranges are clamped to the image, so a box reaching past an edge is only partly scanned,
    // and an empty band returns false.
    for (int y = std::max(0, y0); y < std::min(page.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(page.width(), x1); ++x)
            if (test(page.pixelColor(x, y)))
                return true;
    return false;
}

TEST(Reproducers, FontColorTextTransformGeneratedContentBackgroundAndGrooveBordersAreDrawn)
{
    TestFolder folder;
    const Converted c = ConvertFile(folder, "css-features.html");
    ASSERT_EQ(c.result.exitCode, 0) << c.result.err.toStdString();
    EXPECT_TRUE(c.text.contains(QStringLiteral("4. TEXT-TRANSFORM: UPPERCASE (SHOULD BE CAPITALS)")));
    EXPECT_TRUE(c.text.contains(QStringLiteral("[BEFORE] 10. generated content")));
    const QImage page = FirstPage(folder, c.pdf);
    ASSERT_FALSE(page.isNull());
    // Takes the first word on page 1 that matches exactly; when none is found it records a failure
    // and returns a default PdfWord, so the other checks still run.
    auto lineOf = [&](const QString& word) {
        for (const PdfWord& w : PdfWords(c.pdf))
            if (w.page == 1 && w.text == word)
                return w;
        ADD_FAILURE() << "no word " << word.toStdString();
        return PdfWord{};
    };
    // The word "red)" must contain at least one strongly red pixel inside its own box.
    const PdfWord red = lineOf(QStringLiteral("red)"));
    EXPECT_TRUE(AnyPixel(page, int(red.xMin), int(red.xMax), int(red.yMin), int(red.yMax),
                         [](QColor p) { return p.red() > 150 && p.green() < 90 && p.blue() < 90; }));
    const PdfWord shorthand = lineOf(QStringLiteral("shorthand"));
    // A single row through the middle of "shorthand", scanned from x 300 to 390 (to the right of
    // the text), must cross the light blue background.
    const int middle = int((shorthand.yMin + shorthand.yMax) / 2);
    EXPECT_TRUE(AnyPixel(page, 300, 390, middle, middle + 1, [](QColor p) {
        return p.blue() > 230 && p.green() > 200 && p.red() < 190; // the light blue, beyond the text
    }));
    const PdfWord groove = lineOf(QStringLiteral("groove"));
    // The 10 rows just above the top of "groove" must hold the blue of its border.
    EXPECT_TRUE(AnyPixel(page, int(groove.xMin), int(groove.xMax), int(groove.yMin) - 10, int(groove.yMin),
                         [](QColor p) { return p.blue() > 150 && p.red() < 80 && p.green() < 80; }));
}

// ---- Hostile books ----------------------------------------------------------------------------

TEST(Reproducers, ANulByteCostsOnlyItself)
{
    TestFolder folder;
    const Converted c = ConvertFile(folder, "nul-byte.html");
    ASSERT_EQ(c.result.exitCode, 0) << c.result.err.toStdString();
    // The NUL byte must cost only itself: the words on both sides survive, in order.
    EXPECT_EQ(c.text.simplified(), QStringLiteral("one two three"));
}

class PictureLie : public ::testing::TestWithParam<const char*> {};

// Each file claims a picture that its data does not match; the book must still convert, with that
// picture dropped.
TEST_P(PictureLie, IsLeftOutWithAWarningAndTheBookConverts)
{
    TestFolder folder;
    const Converted c = ConvertFile(folder, GetParam());
    ASSERT_EQ(c.result.exitCode, 0) << c.result.err.toStdString();
    // The warning must begin the error output and be its only line, so no second message follows
    // it.
    EXPECT_TRUE(c.result.err.startsWith("ebook-convert: warning: picture resource00000."));
    EXPECT_TRUE(c.result.err.contains(" left out: ")) << c.result.err.toStdString();
    EXPECT_EQ(c.result.err.count('\n'), 1);
    EXPECT_EQ(c.text.simplified(), QStringLiteral("Alphastart Omegaend"));
}

// Test names may hold only letters, digits and underscores, so each other character becomes '_':
// "png-small-lie.html" gives "png_small_lie_html".
std::string TestName(const char* file)
{
    std::string name = file;
    for (char& ch : name)
        ch = isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureLie, ::testing::Values("png-small-lie.html", "prog65k-lie.html"),
                         [](const auto& info) { return TestName(info.param); });

// ---- The whole markup chain over hostile chapters and real ones --------------------------------

struct ChainCase {
    const char* file;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.file; }

class MarkupChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(MarkupChain, TakesTheChapterThroughEveryPassAndTheLayout)
{
    // Each case passes its single file straight to the chain, with no MOBI written in between.
    const ToolResult r = RunTool(Chain, {Repro + QString::fromLatin1(GetParam().file)});
    // A crash is checked apart from the exit code so the failure says which of the two happened.
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, MarkupChain,
    ::testing::Values(ChainCase{"nul-byte.html"}, ChainCase{"png-small-lie.html"},
                      ChainCase{"prog65k-lie.html"}, ChainCase{"table60rows.html"},
                      ChainCase{"harness-timeout-emptyanchors.bin"}, ChainCase{"which-block.html"},
                      ChainCase{"css-features.html"}, ChainCase{"crash-end-tag-without-name"},
                      ChainCase{"td-min.html"},
                      ChainCase{"td-outside-table.html"},
                      ChainCase{"crash-9a73cda64ed9bd66034e192efd3ef0481a3dce85"},
                      ChainCase{"crash-dbc34217f29f8a6b8c0ba2a1918c681a642ff08a"},
                      ChainCase{"pagebreak-min.html"}, ChainCase{"pagebreak-mobi6.html"},
                      ChainCase{"newline-pagebreak.html"}, ChainCase{"emptyspan-pagebreak.html"},
                      ChainCase{"harness-newline-pagebreak.bin"}, ChainCase{"crash-heading-closed-by-the-next"},
                      ChainCase{"crash-empty-heading-with-decoration"},
                      ChainCase{"crash-stray-lt-near-long-tokens"},
                      ChainCase{"crash-heading-tag-that-only-the-parser-opens"},
                      ChainCase{"crash-38f22b3231df13303d10fd6e3ab200292cf06684"},
                      // One text object drawn across thousands of pages: each page goes through
                      // its own glyphs only.
                      ChainCase{"slow-text-object-across-many-pages"}),
    [](const auto& info) { return TestName(info.param.file); });

TEST(MarkupChain, TakesEverySeedFromTheCorpusThroughTheChain)
{
    // Only corpus books matching these two patterns are used; when none are found the test is
    // skipped instead of failing.
    const QStringList books = QDir(Corpus).entryList({QStringLiteral("quickstart_*.mobi"), QStringLiteral("pictures_*.mobi")});
    if (books.isEmpty())
        GTEST_SKIP() << "no corpus at " << Corpus.toStdString();
    TestFolder folder;
    // The first run only writes seed-* files into the folder, drawn from every book given after
    // `--seeds`.
    QStringList arguments = {QStringLiteral("--seeds"), folder.Path()};
    for (const QString& book : books)
        arguments << Corpus + QLatin1Char('/') + book;
    const ToolResult seeds = RunTool(Chain, arguments);
    ASSERT_EQ(seeds.exitCode, 0) << seeds.err.toStdString();
    const QStringList files = FilesIn(folder.Path(), QStringLiteral("seed-*"));
    // Fewer than 40 seeds would mean the seeding pass produced too little to test the chain.
    ASSERT_GE(files.size(), 40);
    QStringList paths;
    for (const QString& f : files)
        paths << folder / f;
    // All the seeds go through a single chain run, so one crash in any of them fails the whole
    // test.
    const ToolResult r = RunTool(Chain, paths);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

} // namespace
