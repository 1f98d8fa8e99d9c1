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
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

// A missing file reads as empty, so a lacking image fails the comparison instead of stopping the
// test.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PageStage : public StandInInstallation {
protected:
    // The trailing newline lets the page script's read -r see a whole line. The PDF is placed
    // inside the run folder, as a converter's output would be.
    QString Pdf(const QByteArray& content) { return root.WriteFile(QStringLiteral("run/converted.pdf"), content + '\n'); }
    PageImages Render(const QByteArray& content, const QString& prefix = QStringLiteral("x"))
    {
        // Each call here passes the output folder with a trailing slash.
        return PDF_To_JPG(Pdf(content), run, out.Path() + QLatin1Char('/'), prefix, Stage());
    }
    PageSettings Stage() const
    {
        // Only Install is set, so every other page setting keeps its default.
        PageSettings settings;
        settings.Install = install;
        return settings;
    }

    TestFolder out;
    // The stage works in run/ps, which is where the tests plant stale images and look for
    // leftovers.
    QString run = root / QStringLiteral("run");
};

} // namespace

TEST_F(PageStage, ImagesGetTheirNumberedNamesInPageOrder)
{
    // An image an interrupted stage left behind must not become a page of this book.
    root.WriteFile(QStringLiteral("run/ps/current-0099.jpg"), "stale");
    // The dots in "My.Novel" are kept whole in the image names, as the names checked below show.
    const QString pdf = Pdf("pages 3");
    EXPECT_EQ(PDF_To_JPG(pdf, run, out.Path() + QLatin1Char('/'), QStringLiteral("My.Novel"), Stage()).Written, 3);
    // "00%1" is valid only for k below 10: k = 2 gives My.Novel-002.jpg, three digits because 3
    // pages need no more.
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(Read(out / QStringLiteral("My.Novel-00%1.jpg").arg(k)), QStringLiteral("page %1 of 3\n").arg(k).toUtf8());
    // Exactly three files: the stale current-0099.jpg was not turned into a fourth page.
    EXPECT_EQ(QDir(out.Path()).entryList(QDir::Files).size(), 3);
    EXPECT_FALSE(QFile::exists(pdf)) << "the intermediate PDF goes";
    // No current* file is left in the stage folder, neither the images nor current.count.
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

TEST_F(PageStage, AcrossFileSystemsAnImageIsReplacedOnlyByAWholeOne)
{
    // /dev/shm has to lie on another device (st_dev differs), so an image cannot be moved there by
    // rename and has to be copied.
    QTemporaryDir other(QStringLiteral("/dev/shm/brindle-test-XXXXXX"));
    struct stat here {}, there {};
    if (!other.isValid() || ::stat(QFile::encodeName(root.Path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString folder = other.path() + QLatin1Char('/');
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(folder + QStringLiteral("x-001.jpg"), "an earlier page");
    // The copy cannot be finished (as on a full disk): the earlier image stays as it was.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    // Four bytes is less than the 10-byte "a new page", so the copy cannot finish. The image is
    // written before the limit is set.
    tiny.rlim_cur = 4;
    const QString image = root.WriteFile(QStringLiteral("image.jpg"), "a new page");
    setrlimit(RLIMIT_FSIZE, &tiny);
    const QString failure = PlaceImage(image, folder + QStringLiteral("x-001.jpg"));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(failure, QStringLiteral("File too large"));
    EXPECT_EQ(Read(folder + QStringLiteral("x-001.jpg")), QByteArray("an earlier page"));
    // The hidden filter also catches a leftover hidden temporary file.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x-001.jpg")});

    EXPECT_EQ(PDF_To_JPG(Pdf("pages 1"), run, folder, QStringLiteral("x"), Stage()).Written, 1);
    EXPECT_EQ(Read(folder + QStringLiteral("x-001.jpg")), QByteArray("page 1 of 1\n"));
    // The page and the record of the pages placed there: no temporary file is left.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".brindlework-pages"), QStringLiteral("x-001.jpg")}));
}

TEST_F(PageStage, AFailingScriptFailsTheBookWithinTheBound)
{
    QElapsedTimer t;
    t.start();
    // The "broken" PDF makes the script exit 1 without writing any image.
    EXPECT_EQ(Render("broken").Failure, QStringLiteral("no page images were made"));
    // The 10000 ms bound checks that the stage does not hang on a script that has failed.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(QDir(out.Path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(run + QStringLiteral("/ps/current.pdf"))) << "cleaned up";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PageStage, NoImagesWritesNothingAndStillDeletesThePdf)
{
    // For "pages 0" the script's loop never runs, yet it still removes current.pdf.
    const QString pdf = Pdf("pages 0");
    EXPECT_EQ(PDF_To_JPG(pdf, run, out.Path() + QLatin1Char('/'), QStringLiteral("x"), Stage()).Written, 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PageStage, MissingPsFolderIsReported)
{
    QDir(program / QStringLiteral("ps")).removeRecursively();
    // Without the ps folder nothing is rendered, and the failure goes to a message box instead.
    EXPECT_EQ(Render("pages 1").Written, 0);
    ASSERT_FALSE(dialogs.MsgBoxes.isEmpty());
    // Only a fragment of the prompt is compared, so the rest of the report's wording may change.
    EXPECT_TRUE(dialogs.MsgBoxes[0].Prompt.contains(QStringLiteral("in Quenlow2021/08/31.PDF.PDF_To_JPG at line 100")));
}

TEST(PageImageName, ThreeDigitsOrTheWidthOfThePageCount)
{
    // There are at least three digits, or as many as the page count has: 1000 pages give four
    // digits, 40000 give five, and an empty prefix still keeps the dash.
    EXPECT_EQ(PageImageName(QStringLiteral("A"), 1, 14), QStringLiteral("A-001.jpg"));
    EXPECT_EQ(PageImageName(QStringLiteral("A"), 42, 999), QStringLiteral("A-042.jpg"));
    EXPECT_EQ(PageImageName(QStringLiteral("A"), 1, 1000), QStringLiteral("A-0001.jpg"));
    EXPECT_EQ(PageImageName(QStringLiteral("A"), 1000, 1000), QStringLiteral("A-1000.jpg"));
    EXPECT_EQ(PageImageName(QStringLiteral(""), 7, 40000), QStringLiteral("-00007.jpg"));
}
