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

class PageStage : public StandInInstallation {
protected:
    QString Pdf(const QByteArray& content) { return root.WriteFile(QStringLiteral("run/converted.pdf"), content + '\n'); }
    PageImages Render(const QByteArray& content, const QString& prefix = QStringLiteral("x"))
    {
        return PDF_To_JPG(Pdf(content), run, out.Path() + QLatin1Char('/'), prefix);
    }

    TestFolder out;
    FakeDialogs dialogs;
    QString run = root / QStringLiteral("run");
};

} // namespace

TEST_F(PageStage, ImagesGetTheirNumberedNamesInPageOrder)
{
    // An image an interrupted stage left behind must not become a page of this book.
    root.WriteFile(QStringLiteral("run/ps/current-0099.jpg"), "stale");
    const QString pdf = Pdf("pages 3");
    EXPECT_EQ(PDF_To_JPG(pdf, run, out.Path() + QLatin1Char('/'), QStringLiteral("My.Novel")).Written, 3);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(Read(out / QStringLiteral("My.Novel-00%1.jpg").arg(k)), QStringLiteral("page %1 of 3\n").arg(k).toUtf8());
    EXPECT_EQ(QDir(out.Path()).entryList(QDir::Files).size(), 3);
    EXPECT_FALSE(QFile::exists(pdf)) << "the intermediate PDF goes";
    EXPECT_TRUE(QDir(run + QStringLiteral("/ps")).entryList({QStringLiteral("current*")}, QDir::Files).isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the application pointer is back to the default";
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST_F(PageStage, ExistingImagesAreReplaced)
{
    out.WriteFile(QStringLiteral("x-001.jpg"), "old");
    EXPECT_EQ(Render("pages 1").Written, 1);
    EXPECT_EQ(Read(out / QStringLiteral("x-001.jpg")), QByteArray("page 1 of 1\n"));
}

TEST_F(PageStage, AFailingScriptFailsTheBookWithinTheBound)
{
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Render("broken").Failure, QStringLiteral("no page images were made"));
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(QDir(out.Path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(run + QStringLiteral("/ps/current.pdf"))) << "cleaned up";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PageStage, NoImagesWritesNothingAndStillDeletesThePdf)
{
    const QString pdf = Pdf("pages 0");
    EXPECT_EQ(PDF_To_JPG(pdf, run, out.Path() + QLatin1Char('/'), QStringLiteral("x")).Written, 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PageStage, MissingPsFolderIsReported)
{
    QDir(program / QStringLiteral("ps")).removeRecursively();
    EXPECT_EQ(Render("pages 1").Written, 0);
    ASSERT_FALSE(dialogs.MsgBoxes.isEmpty());
    EXPECT_TRUE(dialogs.MsgBoxes[0].Prompt.contains(QStringLiteral("in Quenlow2021/08/31.PDF.PDF_To_JPG at line 100")));
}

TEST(PageImageName, ThreeDigitsOrTheWidthOfThePageCount)
{
    EXPECT_EQ(PageImageName(QStringLiteral("A"), 1, 14), QStringLiteral("A-001.jpg"));
    EXPECT_EQ(PageImageName(QStringLiteral("A"), 42, 999), QStringLiteral("A-042.jpg"));
    EXPECT_EQ(PageImageName(QStringLiteral("A"), 1, 1000), QStringLiteral("A-0001.jpg"));
    EXPECT_EQ(PageImageName(QStringLiteral("A"), 1000, 1000), QStringLiteral("A-1000.jpg"));
    EXPECT_EQ(PageImageName(QStringLiteral(""), 7, 40000), QStringLiteral("-00007.jpg"));
}
