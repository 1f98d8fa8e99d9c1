// ps/pdf2tiff.sh, started with no arguments in a copy of the ps folder: one image per page of
// current.pdf in page order, then current.pdf deleted; on failure current.pdf stays and no
// image is left.
#include "Fixtures.h"
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);
const QString PsFolder = QStringLiteral(BRINDLE_APP_DIR "/ps");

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
        const ToolResult r = RunScript(work);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/current.pdf")));
        EXPECT_TRUE(FilesIn(work, QStringLiteral("current*.jpg")).isEmpty());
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

} // namespace
