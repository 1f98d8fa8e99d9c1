// ps/pdf2tiff.sh, started with no arguments in a copy of the ps folder: one image per page of
// current.pdf in page order, then current.pdf deleted; on failure current.pdf stays and no
// image is left. Then the renderer it calls, pdf2jpg, on PDFs written here: which pages become
// greyscale JPEGs, the page count file, the resolution in the JFIF header, and what a failure
// leaves.
#include "Fixtures.h"
#include "GreyPixels.h"
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sys/stat.h>
#include <vector>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);
const QString PsFolder = QStringLiteral(BRINDLE_APP_DIR "/ps");
const QString Renderer = QStringLiteral(BRINDLE_APP_DIR "/ps/pdf2jpg");

// A work copy of the installation's ps folder, as the page-image stage makes it.
QString CopyPsFolder(const TestFolder& folder)
{
    const QString work = folder.MakeFolder(QStringLiteral("ps"));
    for (const QString& name : QDir(PsFolder).entryList(QDir::Files)) {
        QFile::copy(PsFolder + QLatin1Char('/') + name, work + QLatin1Char('/') + name);
        QFile::setPermissions(work + QLatin1Char('/') + name, QFile::permissions(PsFolder + QLatin1Char('/') + name));
    }
    return work;
}

ToolResult RunScript(const QString& work)
{
    return RunTool(work + QStringLiteral("/pdf2tiff.sh"), {}, work);
}

TEST(PageScript, RendersEveryPageInPageOrderThenDeletesThePdf)
{
    TestFolder folder;
    const QString work = CopyPsFolder(folder);
    const QString book = folder.WriteFile(QStringLiteral("b.mobi"), ChapterBook(4));
    ASSERT_EQ(RunTool(Converter, {book, work + QStringLiteral("/current.pdf")}).exitCode, 0);
    const int pages = PdfPageCount(work + QStringLiteral("/current.pdf"));
    ASSERT_EQ(pages, 4);

    const ToolResult r = RunScript(work);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/current.pdf")));
    const QStringList images = FilesIn(work, QStringLiteral("current*.jpg"));
    EXPECT_EQ(images, (QStringList{QStringLiteral("current-0001.jpg"), QStringLiteral("current-0002.jpg"),
                                   QStringLiteral("current-0003.jpg"), QStringLiteral("current-0004.jpg")}));
    // Chapter k fills page k with k paragraphs: more text, a larger image, so name order is
    // page order.
    qint64 previous = 0;
    for (const QString& name : images) {
        QFile image(work + QLatin1Char('/') + name);
        ASSERT_TRUE(image.open(QIODevice::ReadOnly));
        EXPECT_TRUE(image.read(3) == QByteArray("\xFF\xD8\xFF")) << name.toStdString();
        EXPECT_GT(image.size(), previous) << name.toStdString();
        previous = image.size();
    }
    EXPECT_TRUE(FilesIn(work, QStringLiteral("*.part")).isEmpty());
}

// Run by hand from its own folder (`sh pdf2tiff.sh`), the script finds its renderer beside it.
TEST(PageScript, RunByNameFromItsFolderFindsItsRenderer)
{
    TestFolder folder;
    const QString work = CopyPsFolder(folder);
    folder.WriteFile(QStringLiteral("ps/current.pdf"), PdfOfPages({PdfPage{100, "0 g 10 10 50 50 re f"}}));
    const ToolResult r = RunTool(QStringLiteral("sh"), {QStringLiteral("pdf2tiff.sh")}, work);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(FilesIn(work, QStringLiteral("current*.jpg")), QStringList{QStringLiteral("current-0001.jpg")});
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/current.pdf")));
}

// The number of colour components of a baseline JPEG (from its SOF0 header), 0 if none found.
int JpegComponents(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = f.readAll();
    const qsizetype sof = bytes.indexOf("\xFF\xC0");
    return sof >= 0 && sof + 9 < bytes.size() ? static_cast<unsigned char>(bytes[sof + 9]) : 0;
}

TEST(PageScript, KeepsColourPagesInColourAndWritesTextPagesInGrey)
{
    TestFolder folder;
    const QString work = CopyPsFolder(folder);
    // Page 1 holds the black title only, page 2 the harbour picture.
    ASSERT_EQ(RunTool(Converter, {QStringLiteral(BRINDLE_APP_DIR "/Samples/Gull Point Light.mobi"),
                                  work + QStringLiteral("/current.pdf")}).exitCode, 0);
    ASSERT_EQ(RunScript(work).exitCode, 0);
    EXPECT_EQ(JpegComponents(work + QStringLiteral("/current-0001.jpg")), 1);
    EXPECT_EQ(JpegComponents(work + QStringLiteral("/current-0002.jpg")), 3);
}

TEST(PageScript, WidensTheNumbersPast9999Pages)
{
    TestFolder folder;
    const QString work = CopyPsFolder(folder);
    folder.WriteFile(QStringLiteral("ps/current.pdf"), BlankPdf(10000));
    qputenv("PDF2JPG_DPI", "10");
    const ToolResult r = RunScript(work);
    qunsetenv("PDF2JPG_DPI");
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList images = FilesIn(work, QStringLiteral("current*.jpg"));
    ASSERT_EQ(images.size(), 10000);
    EXPECT_EQ(images.first(), QStringLiteral("current-00001.jpg"));
    EXPECT_EQ(images.last(), QStringLiteral("current-10000.jpg"));
}

TEST(PageScript, LeavesTheDamagedPdfAndNoImagesOnFailure)
{
    TestFolder folder;
    const QString work = CopyPsFolder(folder);
    const QString book = folder.WriteFile(QStringLiteral("b.mobi"), ChapterBook(3));
    const QString whole = folder / QStringLiteral("whole.pdf");
    ASSERT_EQ(RunTool(Converter, {book, whole}).exitCode, 0);
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();

    for (const QByteArray& damaged : {bytes.left(bytes.size() / 2), QByteArray("not a PDF at all")}) {
        folder.WriteFile(QStringLiteral("ps/current.pdf"), damaged);
        // A count left by an earlier book must not be taken for this one's.
        folder.WriteFile(QStringLiteral("ps/current.count"), "7\n");
        const ToolResult r = RunScript(work);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/current.pdf")));
        EXPECT_TRUE(FilesIn(work, QStringLiteral("current*.jpg")).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/current.count")));
    }
}

TEST(PageScript, FailsWithoutCurrentPdf)
{
    TestFolder folder;
    const QString work = CopyPsFolder(folder);
    const ToolResult r = RunScript(work);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(FilesIn(work, QStringLiteral("current*")).isEmpty());
}

// A 2 x 2 RGB picture drawn 60 points wide, its pixels given as 12 bytes.
QByteArray RgbPicture(const QByteArray& pixels)
{
    return "q 60 0 0 60 20 20 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID\n" + pixels + "\nEI Q";
}

// A word in the fill colour `colour` (a PDF colour operator).
QByteArray Text(const QByteArray& colour)
{
    return colour + " BT /F1 36 Tf 10 40 Td (Ink) Tj ET";
}

const QByteArray BlackText = Text("0 g");

struct ColourCase {
    const char* name;
    QByteArray content;
    int components; // 1: written greyscale, 3: in colour
};

// Grey means every pixel grey, whatever the page asks for on the way.
const ColourCase ColourCases[] = {
    {"black text", BlackText, 1},
    {"dark red text", Text("0.5 0 0 rg"), 3},
    {"grey given as RGB", "0.4 0.4 0.4 rg 10 10 60 60 re f " + BlackText, 1},
    {"blue square", "0 0 1 rg 10 10 20 20 re f", 3},
    {"blue square off the page", "0 0 1 rg 200 200 50 50 re f " + BlackText, 1},
    {"blue square painted over", "0 0 1 rg 10 10 50 50 re f 1 1 1 rg 0 0 100 100 re f " + BlackText, 1},
    {"RGB picture of grey pixels", RgbPicture(QByteArray::fromHex("000000404040808080ffffff")), 1},
    {"RGB picture with one green pixel", RgbPicture(QByteArray::fromHex("00000040404080808000ff00")), 3},
    {"grey picture", "q 60 0 0 60 20 20 cm BI /W 2 /H 1 /CS /G /BPC 8 ID\n\x20\xc0\nEI Q", 1},
    {"Type 3 glyph that paints itself red in black text", "0 g BT /F3 36 Tf 10 40 Td (a) Tj ET", 3},
    {"Type 3 glyph in the black of its text", "0 g BT /F3 36 Tf 10 40 Td (b) Tj ET", 1},
};

// The density unit and X and Y densities of a JFIF header, or {-1, -1, -1}.
std::vector<int> JfifDensity(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {-1, -1, -1};
    const QByteArray head = f.read(18);
    if (head.size() < 18 || !head.startsWith("\xFF\xD8\xFF\xE0") || head.mid(6, 5) != QByteArray("JFIF", 5))
        return {-1, -1, -1};
    auto byte = [&](int i) { return static_cast<int>(static_cast<unsigned char>(head[i])); };
    return {byte(13), byte(14) << 8 | byte(15), byte(16) << 8 | byte(17)};
}

TEST(PageRenderer, WritesAPageGreyExactlyWhenEveryPixelIsGrey)
{
    TestFolder folder;
    QList<PdfPage> pages;
    for (const ColourCase& c : ColourCases)
        pages << PdfPage{100, c.content};
    const QString pdf = folder.WriteFile(QStringLiteral("cases.pdf"), PdfOfPages(pages));
    const ToolResult r = RunTool(Renderer, {pdf, folder / QStringLiteral("page")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    for (int i = 0; i < static_cast<int>(std::size(ColourCases)); ++i) {
        const QString image = folder / QStringLiteral("page-%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'));
        EXPECT_EQ(JpegComponents(image), ColourCases[i].components) << ColourCases[i].name;
        // Drawn, not left blank: every case puts something dark on its page.
        const QImage pixels(image);
        ASSERT_FALSE(pixels.isNull()) << ColourCases[i].name;
        bool inked = false;
        for (int y = 0; y < pixels.height() && !inked; ++y)
            for (int x = 0; x < pixels.width() && !inked; ++x)
                inked = qGray(pixels.pixel(x, y)) < 160;
        EXPECT_TRUE(inked) << ColourCases[i].name;
    }
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The workers share one document and one glyph cache: however many there are, every page comes
// out byte for byte as one worker draws it, Type 3 glyphs (drawn from the document) included.
TEST(PageRenderer, ManyWorkersWriteTheSameImagesAsOne)
{
    TestFolder folder;
    QList<PdfPage> pages;
    for (int i = 0; i < 60; ++i)
        pages << PdfPage{100 + i % 7, ColourCases[i % std::size(ColourCases)].content + " BT /F3 " +
                                          QByteArray::number(10 + i % 30) + " Tf 5 70 Td (abba) Tj ET " + BlackText};
    const QString pdf = folder.WriteFile(QStringLiteral("many.pdf"), PdfOfPages(pages));
    QMap<QString, QByteArray> one;
    for (const QString& workers : {QStringLiteral("1"), QStringLiteral("4")}) {
        const QString out = folder.MakeFolder(QStringLiteral("out") + workers);
        const ToolResult r = RunTool(Renderer, {QStringLiteral("-j"), workers, pdf, out + QStringLiteral("/page")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QStringList images = FilesIn(out, QStringLiteral("page-*.jpg"));
        ASSERT_EQ(images.size(), pages.size()) << workers.toStdString();
        for (const QString& name : images) {
            const QByteArray bytes = ReadAll(out + QLatin1Char('/') + name);
            if (workers == QStringLiteral("1"))
                one.insert(name, bytes);
            else
                EXPECT_TRUE(one.value(name) == bytes) << name.toStdString() << " differs with 4 workers";
        }
    }
}

// A worker draws every page into the memory of the one before, grown for the largest page so
// far and never cleared by us: whatever the order of small and large, grey and colour pages, each
// image is byte for byte the one that page gives when it is the only page of a run.
TEST(PageRenderer, APageComesOutAsItDoesAloneWhateverPagesCameBefore)
{
    TestFolder folder;
    std::mt19937 random(20261214);
    QList<PdfPage> pages;
    for (int i = 0; i < 14; ++i) {
        // From a few pixels to 1,400 x 1,400 (6 MB of RGB), ink anywhere on the page.
        const int side = 2 + static_cast<int>(random() % 670);
        const QByteArray at = QByteArray::number(random() % side) + " " + QByteArray::number(random() % side);
        pages << PdfPage{side, ColourCases[random() % std::size(ColourCases)].content + " BT /F1 20 Tf " + at
                                   + " Td (Ink) Tj ET 0.2 g " + at + " 30 30 re f"};
    }
    const QString all = folder.MakeFolder(QStringLiteral("all"));
    const ToolResult r = RunTool(Renderer, {QStringLiteral("-j"), QStringLiteral("1"),
                                            folder.WriteFile(QStringLiteral("all.pdf"), PdfOfPages(pages)),
                                            all + QStringLiteral("/page")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    for (int i = 0; i < pages.size(); ++i) {
        const QString alone = folder.MakeFolder(QStringLiteral("alone%1").arg(i));
        const QString pdf = folder.WriteFile(QStringLiteral("page%1.pdf").arg(i), PdfOfPages({pages[i]}));
        const ToolResult one = RunTool(Renderer, {pdf, alone + QStringLiteral("/page")});
        ASSERT_EQ(one.exitCode, 0) << one.err.constData();
        const QByteArray image = ReadAll(alone + QStringLiteral("/page-0001.jpg"));
        ASSERT_FALSE(image.isEmpty()) << i;
        EXPECT_TRUE(ReadAll(all + QStringLiteral("/page-%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'))) == image)
            << "page " << i + 1 << " (" << pages[i].side << " points) differs from the page alone";
    }
}

TEST(PageRenderer, RecordsTheResolutionInEveryJpeg)
{
    TestFolder folder;
    // A grey page and a colour page.
    const QString pdf = folder.WriteFile(QStringLiteral("two.pdf"), PdfOfPages({{72, BlackText}, {72, "0 0 1 rg 0 0 30 30 re f"}}));
    for (int dpi : {72, 150, 300, 1200}) {
        const QString prefix = folder / QStringLiteral("at%1").arg(dpi);
        const ToolResult r = RunTool(Renderer, {QStringLiteral("-r"), QString::number(dpi), pdf, prefix});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        for (const QString& page : {QStringLiteral("-0001.jpg"), QStringLiteral("-0002.jpg")})
            EXPECT_EQ(JfifDensity(prefix + page), (std::vector<int>{1, dpi, dpi})) << dpi << page.toStdString();
    }
}

TEST(PageRenderer, RecordsTheLowerResolutionOfAHugePage)
{
    TestFolder folder;
    // 200 x 200 inches: 900 megapixels at 150 dpi, drawn at 49 dpi (9800 x 9800 pixels).
    const QString pdf = folder.WriteFile(QStringLiteral("huge.pdf"), BlankPdf(1, 14400));
    const ToolResult r = RunTool(Renderer, {pdf, folder / QStringLiteral("page")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.contains("drawn at 49 dpi (9800 x 9800 pixels)")) << r.err.constData();
    EXPECT_EQ(JfifDensity(folder / QStringLiteral("page-0001.jpg")), (std::vector<int>{1, 49, 49}));
}


TEST(PageRenderer, WritesThePageCountBeforeTheFirstPage)
{
    TestFolder folder;
    // The first page is large (36 megapixels), so writing its image takes a while after the
    // start: the count must be older than it.
    const QString pdf = folder.WriteFile(QStringLiteral("count.pdf"), PdfOfPages({{2880, BlackText}, {72, BlackText}, {72, BlackText}}));
    const ToolResult r = RunTool(Renderer, {QStringLiteral("-j"), QStringLiteral("1"), pdf, folder / QStringLiteral("book")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(ReadAll(folder / QStringLiteral("book.count")), QByteArray("3\n"));
    EXPECT_EQ(FilesIn(folder.Path(), QStringLiteral("book*")),
              (QStringList{QStringLiteral("book-0001.jpg"), QStringLiteral("book-0002.jpg"), QStringLiteral("book-0003.jpg"),
                           QStringLiteral("book.count")}));
    struct stat count{}, first{};
    ASSERT_EQ(stat(QFile::encodeName(folder / QStringLiteral("book.count")).constData(), &count), 0);
    ASSERT_EQ(stat(QFile::encodeName(folder / QStringLiteral("book-0001.jpg")).constData(), &first), 0);
    const auto nanoseconds = [](const struct stat& s) { return qint64(s.st_mtim.tv_sec) * 1'000'000'000 + s.st_mtim.tv_nsec; };
    EXPECT_LT(nanoseconds(count), nanoseconds(first));
}

TEST(PageRenderer, AFailureRemovesTheImagesWrittenAndTheCount)
{
    TestFolder folder;
    const QString pdf = folder.WriteFile(QStringLiteral("three.pdf"), PdfOfPages({{72, BlackText}, {72, BlackText}, {72, BlackText}}));
    // Page 3 cannot be written: a folder stands where its temporary file would go.
    folder.MakeFolder(QStringLiteral("book-0003.jpg.part"));
    const ToolResult r = RunTool(Renderer, {QStringLiteral("-j"), QStringLiteral("1"), pdf, folder / QStringLiteral("book")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.count('\n'), 1);
    EXPECT_TRUE(r.err.startsWith("pdf2jpg: cannot create ")) << r.err.constData();
    EXPECT_TRUE(FilesIn(folder.Path(), QStringLiteral("book*")).isEmpty());
}

// The renderer reads PDFs only: a picture is refused whatever its name says, and a PDF is read
// as one whatever its name says.
TEST(PageRenderer, ReadsEveryFileAsAPdf)
{
    TestFolder folder;
    for (const QString& name : {QStringLiteral("picture.png"), QStringLiteral("picture.pdf")}) {
        const QString picture = folder.WriteFile(name, Picture(20, 20, "PNG"));
        const ToolResult r = RunTool(Renderer, {picture, folder / QStringLiteral("picture")});
        EXPECT_EQ(r.exitCode, 1) << name.toStdString();
        EXPECT_TRUE(r.err.startsWith("pdf2jpg: cannot open ")) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_TRUE(FilesIn(folder.Path(), QStringLiteral("picture-*")).isEmpty()) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder / QStringLiteral("picture.count"))) << name.toStdString();
    }
    const QString pdf = folder.WriteFile(QStringLiteral("book.png"), PdfOfPages({{72, BlackText}}));
    const ToolResult r = RunTool(Renderer, {pdf, folder / QStringLiteral("book")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(JpegComponents(folder / QStringLiteral("book-0001.jpg")), 1);
}

// The grey test reads eight pixels at a time: every position of a single coloured byte, in
// images of every width around the eight-pixel step, must be found, and grey images pass.
TEST(GreyPixels, FindsTheOneColouredByteAnywhere)
{
    std::mt19937 random(20261213);
    for (int round = 0; round < 400; ++round) {
        const int width = 1 + static_cast<int>(random() % 40);
        const int height = 1 + static_cast<int>(random() % 4);
        std::vector<unsigned char> rgb(3 * static_cast<size_t>(width) * height);
        for (size_t i = 0; i < rgb.size(); i += 3)
            rgb[i] = rgb[i + 1] = rgb[i + 2] = static_cast<unsigned char>(random());
        ASSERT_TRUE(greypixels::IsGrey(rgb.data(), width, height)) << width << " x " << height;
        const size_t at = random() % rgb.size();
        rgb[at] ^= static_cast<unsigned char>(1 + random() % 255);
        ASSERT_FALSE(greypixels::IsGrey(rgb.data(), width, height)) << width << " x " << height << ", byte " << at;
    }
}

// A grey page found in RGB memory is made one byte a pixel in that same memory.
TEST(GreyPixels, KeepsOneChannelInPlace)
{
    std::mt19937 random(20261215);
    for (size_t pixels : {size_t{1}, size_t{2}, size_t{3}, size_t{17}, size_t{1000}}) {
        std::vector<unsigned char> rgb(3 * pixels);
        std::vector<unsigned char> expected(pixels);
        for (size_t i = 0; i < pixels; ++i)
            expected[i] = rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<unsigned char>(random());
        greypixels::KeepOneChannel(rgb.data(), pixels, rgb.data());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rgb.begin())) << pixels << " pixels";
    }
}

} // namespace
