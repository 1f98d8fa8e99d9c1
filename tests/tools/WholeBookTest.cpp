// ebook-convert on books as other writers make them: a PalmDOC book whose text is HTML is laid
// out as markup with its pictures, a cover picture becomes page 1, a damaged picture costs only
// itself (one warning line each), a huge picture is drawn from a reduced copy, a file that is no
// e-book is refused by its header; pdf2jpg draws a huge page at a lower resolution.
#include "Fixtures.h"
#include "ToolRunner.h"

#include "MobiWriter.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QImageReader>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);
const QString Renderer = QStringLiteral(BRINDLE_APP_DIR "/ps/pdf2jpg");

mobiwrite::MobiBookSource Source(const char* html, std::vector<QByteArray> pictures = {})
{
    mobiwrite::MobiBookSource source;
    source.title = "Fixture";
    source.html = html;
    for (const QByteArray& picture : pictures)
        source.pictures.push_back(picture.toStdString());
    return source;
}

QByteArray PalmDocMarkup()
{
    // As Mobipocket-era books write it: upper-case tags, bare attribute values, BMP pictures, the
    // text's character set declared (the layout must still read the accents right).
    auto source = Source("<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                         "<TITLE>Don Quijote</TITLE></HEAD><BODY><DIV align=center><FONT color=#007373>"
                         "<B>El ingenioso hidalgo</B></FONT></DIV><P>En un lugar de la Mancha, de cuyo nombre no "
                         "quiero acordarme.</P><img src=\"BMP\" recindex=\"00001\"><mbp:pagebreak>"
                         "<P>Capítulo segundo: la primera salida.</P></BODY></HTML>",
                         {Picture(200, 150, "BMP")});
    source.palmDoc = true;
    return Written(source);
}

QByteArray PalmDocPlain()
{
    // One tag-like word does not make a text markup.
    auto source = Source("Write <p> to start a paragraph, and a < b.\nStill the first paragraph.\n\n"
                         "The second paragraph.\n");
    source.palmDoc = true;
    return Written(source);
}

QByteArray CoverBook(int width, int height, bool shownFirst)
{
    auto source = Source(shownFirst ? "<html><body><p><img recindex=\"00001\"></p><p>The first page of text.</p></body></html>"
                                    : "<html><body><h2>Chapter One</h2><p>The first page of text.</p></body></html>",
                         {Picture(width, height, "JPG")});
    source.cover = 0;
    return Written(source);
}
QByteArray LandscapeCover() { return CoverBook(600, 400, false); }
QByteArray PortraitCover() { return CoverBook(300, 900, false); }
QByteArray CoverShownFirst() { return CoverBook(600, 400, true); }

QByteArray CoverCopyShownFirst()
{
    // The cover held twice, the text showing the second record.
    const QByteArray cover = Picture(600, 400, "JPG");
    auto source = Source("<html><body><p><img recindex=\"00002\"></p><p>The first page of text.</p></body></html>",
                         {cover, cover});
    source.cover = 0;
    return Written(source);
}

QByteArray DamagedPictures()
{
    QByteArray png = Picture(300, 200, "PNG");
    const qsizetype data = png.indexOf("IDAT") + 24;
    png.replace(data, 40, QByteArray(40, '\x13'));
    const QByteArray garbage = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(3000, '\x5A');
    return Written(Source("<html><body><p>Before the first picture.</p><img recindex=\"00001\"><p>Between the pictures.</p>"
                          "<img recindex=\"00002\"><img recindex=\"00003\"><p>After the last picture.</p></body></html>",
                          {Picture(300, 200, "JPG"), png, garbage}));
}

QByteArray HugePicture()
{
    return Written(Source("<html><body><p>A photograph larger than any page.</p><img recindex=\"00001\"></body></html>",
                          {Picture(4000, 3000, "JPG")}));
}

// How page 1 must look.
enum class FirstPage { Text, CoverFillsWidth, CoverFillsHeight };

struct BookCase {
    const char* name;
    QByteArray (*book)();
    std::vector<const char*> present; // phrases of the PDF's text
    std::vector<const char*> absent;  // what must not be printed (markup, placeholders)
    int warnings;                     // warning lines on standard error
    int pictures;                     // pictures the PDF draws
    FirstPage firstPage;
};

void PrintTo(const BookCase& c, std::ostream* os) { *os << c.name; }

QString Plain(const QString& text) { return text.normalized(QString::NormalizationForm_KC).simplified(); }

class WholeBook : public ::testing::TestWithParam<BookCase> {};

TEST_P(WholeBook, KeepsItsTextAndDrawsItsPictures)
{
    const BookCase& c = GetParam();
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("book.mobi"), c.book());
    const QString pdf = folder / QStringLiteral("book.pdf");
    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();

    const QStringList lines = QString::fromUtf8(r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), c.warnings) << r.err.constData();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("ebook-convert: warning: picture resource"))) << line.toStdString();

    const QString text = Plain(PdfText(pdf));
    for (const char* phrase : c.present)
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase << "\nin: " << text.toStdString();
    for (const char* phrase : c.absent)
        EXPECT_FALSE(text.contains(QString::fromUtf8(phrase), Qt::CaseInsensitive)) << phrase;

    const QList<DrawnPicture> drawn = DrawnPictures(pdf);
    ASSERT_EQ(static_cast<int>(drawn.size()), c.pictures);
    const QString firstPageText = Plain(PdfText(pdf).split(QChar(0x0C)).value(0));
    if (c.firstPage == FirstPage::Text) {
        EXPECT_FALSE(firstPageText.isEmpty());
        return;
    }
    // The cover alone on page 1, scaled to the text area (5 x 7 inches) with its proportions kept.
    EXPECT_TRUE(firstPageText.isEmpty()) << firstPageText.toStdString();
    ASSERT_EQ(drawn.front().page, 1);
    EXPECT_NEAR(drawn.front().xPpi, drawn.front().yPpi, 1);
    const double inchesWide = double(drawn.front().width) / drawn.front().xPpi;
    const double inchesHigh = double(drawn.front().height) / drawn.front().yPpi;
    EXPECT_LE(inchesWide, 5.02);
    EXPECT_LE(inchesHigh, 7.02);
    EXPECT_NEAR(c.firstPage == FirstPage::CoverFillsWidth ? inchesWide : inchesHigh,
                c.firstPage == FirstPage::CoverFillsWidth ? 5.0 : 7.0, 0.08);
}

INSTANTIATE_TEST_SUITE_P(
    Books, WholeBook,
    ::testing::Values(
        BookCase{"palmdoc_markup", PalmDocMarkup,
                 {"El ingenioso hidalgo", "En un lugar de la Mancha", "Capítulo segundo: la primera salida."},
                 {"<", "recindex", "BMP", "[image]", "Don Quijote"}, 0, 1, FirstPage::Text},
        BookCase{"palmdoc_plain", PalmDocPlain,
                 {"Write <p> to start a paragraph, and a < b. Still the first paragraph.", "The second paragraph."},
                 {}, 0, 0, FirstPage::Text},
        BookCase{"cover_landscape", LandscapeCover, {"Chapter One", "The first page of text."}, {}, 0, 1,
                 FirstPage::CoverFillsWidth},
        BookCase{"cover_portrait", PortraitCover, {"The first page of text."}, {}, 0, 1, FirstPage::CoverFillsHeight},
        BookCase{"cover_shown_first", CoverShownFirst, {"The first page of text."}, {}, 0, 1, FirstPage::Text},
        BookCase{"cover_copy_shown_first", CoverCopyShownFirst, {"The first page of text."}, {}, 0, 1, FirstPage::Text},
        BookCase{"damaged_pictures", DamagedPictures,
                 {"Before the first picture.", "Between the pictures.", "After the last picture."}, {"[image]"}, 2, 1,
                 FirstPage::Text},
        BookCase{"huge_picture", HugePicture, {"A photograph larger than any page."}, {}, 0, 1, FirstPage::Text}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WholeBook, DrawsAHugePictureFromACopyNoLargerThanThePageNeeds)
{
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("book.mobi"), HugePicture());
    const QString pdf = folder / QStringLiteral("book.pdf");
    ASSERT_EQ(RunTool(Converter, {book, pdf}).exitCode, 0);
    const QList<DrawnPicture> drawn = DrawnPictures(pdf);
    ASSERT_EQ(drawn.size(), 1u);
    // 4000 x 3000 reduced to the text area at 300 dpi (1500 x 2100), proportions kept.
    EXPECT_EQ(drawn.front().width, 1500);
    EXPECT_EQ(drawn.front().height, 1125);
}

TEST(WholeBook, RefusesAHugeFileThatIsNoBookByItsHeader)
{
    TestFolder folder;
    const QString input = folder / QStringLiteral("disk.mobi");
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(3) << 30)); // sparse: no disk space taken
    file.close();
    const ToolResult r = RunTool(Converter, {input, folder / QStringLiteral("disk.pdf")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err.count('\n'), 1);
    EXPECT_TRUE(r.err.contains("is not an e-book")) << r.err.constData();
}

TEST(PageRenderer, DrawsAPageOfMoreThan100MegapixelsSmallerAndSaysSo)
{
    TestFolder folder;
    // 200 x 200 inches: 207 megapixels at 72 dpi.
    const QString pdf = folder.WriteFile(QStringLiteral("huge.pdf"), BlankPdf(1, 14400));
    const ToolResult r = RunTool(Renderer, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-j"), QStringLiteral("1"),
                                            pdf, folder / QStringLiteral("page")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.err.count('\n'), 1);
    // The largest whole resolution within 100 megapixels, so that the JPEG can record it.
    EXPECT_TRUE(r.err.startsWith("pdf2jpg: page 1 is too large for 72 dpi; drawn at 49 dpi (9800 x 9800 pixels)"))
        << r.err.constData();
    EXPECT_EQ(QImageReader(folder / QStringLiteral("page-0001.jpg")).size(), QSize(9800, 9800));
}

} // namespace
