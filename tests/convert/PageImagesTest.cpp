// The page-image stage with a stand-in page script: names, order, clean-up, bounded waits.
#include "FakeTools.h"
#include "convert/PDF.h"
#include "convert/modProcess.h"
#include "platform/AppInfo.h"
#include "support/FakeDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PageImages : public StandInInstallation {
protected:
    QString Pdf(const QByteArray& content) { return root.WriteFile(QStringLiteral("work/converted.pdf"), content + '\n'); }

    TestFolder out;
    FakeDialogs dialogs;
};

} // namespace

TEST_F(PageImages, ImagesGetTheirNumberedNamesInPageOrder)
{
    // An image an interrupted stage left behind must not become a page of this book.
    root.WriteFile(QStringLiteral("work/ps/current-0099.jpg"), "stale");
    const QString pdf = Pdf("pages 3");
    EXPECT_EQ(PDF_To_JPG(pdf, out.Path() + QLatin1Char('/'), QStringLiteral("My.Novel")), 3);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(Read(out / QStringLiteral("My.Novel-00%1.jpg").arg(k)), QStringLiteral("page %1 of 3\n").arg(k).toUtf8());
    EXPECT_EQ(QDir(out.Path()).entryList(QDir::Files).size(), 3);
    EXPECT_FALSE(QFile::exists(pdf)) << "the intermediate PDF goes";
    EXPECT_TRUE(QDir(work + QStringLiteral("/ps")).entryList({QStringLiteral("current*")}, QDir::Files).isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the application pointer is back to the default";
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST_F(PageImages, ExistingImagesAreReplaced)
{
    out.WriteFile(QStringLiteral("x-001.jpg"), "old");
    EXPECT_EQ(PDF_To_JPG(Pdf("pages 1"), out.Path() + QLatin1Char('/'), QStringLiteral("x")), 1);
    EXPECT_EQ(Read(out / QStringLiteral("x-001.jpg")), QByteArray("page 1 of 1\n"));
}

TEST_F(PageImages, AFailingScriptFailsTheBookWithinTheBound)
{
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(PDF_To_JPG(Pdf("broken"), out.Path() + QLatin1Char('/'), QStringLiteral("x")), 0);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(QDir(out.Path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/ps/current.pdf"))) << "cleaned up";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PageImages, NoImagesWritesNothingAndStillDeletesThePdf)
{
    const QString pdf = Pdf("pages 0");
    EXPECT_EQ(PDF_To_JPG(pdf, out.Path() + QLatin1Char('/'), QStringLiteral("x")), 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PageImages, MissingPsFolderIsReported)
{
    QDir(program / QStringLiteral("ps")).removeRecursively();
    EXPECT_EQ(PDF_To_JPG(Pdf("pages 1"), out.Path() + QLatin1Char('/'), QStringLiteral("x")), 0);
    ASSERT_FALSE(dialogs.MsgBoxes.isEmpty());
    EXPECT_TRUE(dialogs.MsgBoxes[0].Prompt.contains(QStringLiteral("in Quenlow2021/08/31.PDF.PDF_To_JPG at line 100")));
}

TEST(PageImageName, AtLeastThreeDigits)
{
    EXPECT_EQ(PageImageName(QStringLiteral("A"), 1), QStringLiteral("A-001.jpg"));
    EXPECT_EQ(PageImageName(QStringLiteral("A"), 42), QStringLiteral("A-042.jpg"));
    EXPECT_EQ(PageImageName(QStringLiteral("A"), 1000), QStringLiteral("A-1000.jpg"));
    EXPECT_EQ(PageImageName(QStringLiteral(""), 40000), QStringLiteral("-40000.jpg"));
}
