// The whole run with the program's real pieces: the embedded converter unpacked by the engine, the
// installation's ps folder, on books of the shared corpus.
#include "app/Form1.h"
#include "controls/OptionButton.h"
#include "convert/modProcess.h"
#include "controls/ListView.h"
#include "platform/AppInfo.h"
#include "platform/Installation.h"
#include "support/FakeDialogs.h"
#include "support/TestFolder.h"
#include "unzip/cUnzip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QString corpus = QStringLiteral(BRINDLE_CORPUS_DIR);

// The page count of `book` as the embedded converter lays it out (pdfinfo reads the PDF).
int PageCount(const QString& book)
{
    // The archive, the unpacked converter and the PDF are all written inside this scratch folder.
    TestFolder t;
    QFile archive(t / QStringLiteral("c.zip"));
    if (!archive.open(QIODevice::WriteOnly))
        return -1;
    // The embedded converter bytes are written to disk first, because cUnzip reads its archive
    // from a file name.
    archive.write(CarriedConverterArchive());
    archive.close();
    cUnzip unzip(QStringLiteral(BRINDLE_APP_DIR));
    unzip.ZipFile(archive.fileName());
    // Folder names are kept so that the converter lands at c/ebook-convert, the path started
    // below.
    unzip.UseFolderNames(true);
    unzip.UnzipFolder(t / QStringLiteral("c"));
    unzip.Unzip();
    QProcess convert;
    convert.start(t / QStringLiteral("c/ebook-convert"), {book, t / QStringLiteral("b.pdf")});
    // The wait is two minutes. A timeout or a nonzero exit gives -1, which no image count from
    // CheckImages can equal, so a comparing test fails rather than passes.
    if (!convert.waitForFinished(120000) || convert.exitCode() != 0)
        return -1;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {t / QStringLiteral("b.pdf")});
    info.waitForFinished();
    // The first "Pages:" line sets the count: "Pages:   12" gives 12, and output with no such line
    // gives -1.
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAll()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Each test gets fresh work, out and shelf folders and its own FakeDialogs. The form's WorkFolder
// is set to work, so a test can check that a run leaves that folder empty.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(corpus).isDir())
            GTEST_SKIP() << "no corpus at " << corpus.toStdString();
        // This is the same column that the convert_books tool adds before appending books.
        form.ListView1->AddColumn(QStringLiteral("MOBI File(s)"));
    }
    // Every image of `stem` in `folder` is a JPEG, numbered from 001 without a gap; answers the count.
    int CheckImages(const QString& folder, const QString& stem)
    {
        const QStringList names = QDir(folder).entryList({stem + QStringLiteral("-*.jpg")}, QDir::Files, QDir::Name);
        // Names are expected as stem-001 up to stem-N, where N is the number of matching files.
        // For example, files 001, 002 and 004 give N=3, so stem-003 is reported missing.
        for (int k = 1; k <= names.size(); ++k) {
            const QString name = stem + QStringLiteral("-%1.jpg").arg(k, 3, 10, QLatin1Char('0'));
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
            QImage page(folder + QLatin1Char('/') + name);
            EXPECT_FALSE(page.isNull()) << name.toStdString();
            // Each page image must load and be wider than 300 pixels.
            EXPECT_GT(page.width(), 300);
        }
        // The count is compared with PageCount, so there must be exactly one image per PDF page.
        return static_cast<int>(names.size());
    }

    TestFolder work, out, shelf;
    FakeDialogs dialogs;
    Form1 form{Installation{.ProgramFolder = QStringLiteral(BRINDLE_APP_DIR),
                            .PollInterval = 20,
                            .Dialogs = &dialogs,
                            .WorkFolder = work.Path()}};
};

} // namespace

TEST_F(EndToEnd, IntoTheChosenFolder)
{
    for (const char* name : {"quickstart_deu_mobi6.mobi", "pictures_mobi6.mobi"})
        form.ListView1->Append(corpus + QLatin1Char('/') + QString::fromUtf8(name));
    // The chosen output folder is given with a trailing separator.
    form.Text1->setText(out.Path() + QLatin1Char('/'));
    form.PushButton2_Click();
    // The only message box expected is the final summary.
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    EXPECT_EQ(dialogs.MsgBoxes[0].Prompt, QStringLiteral("Done."));
    EXPECT_EQ(CheckImages(out.Path(), QStringLiteral("quickstart_deu_mobi6")),
              PageCount(corpus + QStringLiteral("/quickstart_deu_mobi6.mobi")));
    EXPECT_EQ(CheckImages(out.Path(), QStringLiteral("pictures_mobi6")),
              PageCount(corpus + QStringLiteral("/pictures_mobi6.mobi")));
    // The check includes hidden and system entries, so no leftover of the run may remain in the
    // work folder.
    EXPECT_TRUE(QDir(work.Path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

TEST_F(EndToEnd, BesideEachSource)
{
    // The name has a space and an inner dot. The images are expected under "Die
    // Schnellstart.Anleitung", so only the last extension is dropped.
    const QString book = shelf / QStringLiteral("Die Schnellstart.Anleitung.mobi");
    ASSERT_TRUE(QFile::copy(corpus + QStringLiteral("/quickstart_deu_mobi6.mobi"), book));
    // A PDF of the same stem already next to the source must keep its bytes.
    const QString ownPdf = shelf.WriteFile(QStringLiteral("Die Schnellstart.Anleitung.pdf"), "the user's own");
    const QString damaged = shelf / QStringLiteral("truncated.mobi");
    ASSERT_TRUE(QFile::copy(corpus + QStringLiteral("/truncated.mobi"), damaged));
    form.ListView1->Append(book);
    form.ListView1->Append(damaged);
    // Option2 sends output beside each source, so Text1 is left empty.
    form.Option2->setChecked(true);
    form.PushButton2_Click();
    EXPECT_GT(CheckImages(shelf.Path(), QStringLiteral("Die Schnellstart.Anleitung")), 0);
    QFile pdf(ownPdf);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), QByteArray("the user's own"));
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    // Only the prefix is checked: the count of failed books, the damaged path and the reason. The
    // converter's own error text follows it.
    EXPECT_TRUE(dialogs.MsgBoxes[0].Prompt.startsWith(QStringLiteral("Done.\n\nNot converted (1 of 2):\n") + damaged +
                                                      QStringLiteral(" - the converter failed: ")))
        << dialogs.MsgBoxes[0].Prompt.toStdString();
    EXPECT_TRUE(QDir(work.Path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

namespace {

// Every file of `folder` by name, with its bytes.
QMap<QString, QByteArray> Files(const QString& folder)
{
    // QMap orders its entries by name, so two folders compare entry by entry.
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(folder + QLatin1Char('/') + name);
        // A file that cannot be opened is left out of the map.
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
    }
    return files;
}

} // namespace

TEST_F(EndToEnd, TwoRunsAtOnceInOneWorkFolderEachGetTheirOwnBooks)
{
    // The same two books in opposite orders, into two folders, at the same time: any mixing of
    // converters, PDFs or page images between the runs makes the folders differ.
    const QString a = corpus + QStringLiteral("/quickstart_deu_mobi6.mobi");
    const QString b = corpus + QStringLiteral("/pictures_mobi6.mobi");
    const TestFolder first, second;
    QProcess one, two;
    // Both children get the same TEMP, from which convert_books takes its work folder, so the two
    // runs share one work folder.
    for (QProcess* p : {&one, &two}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMP"), work.Path());
        p->setProcessEnvironment(env);
    }
    one.start(QStringLiteral(CONVERT_BOOKS), {first.Path(), a, b});
    two.start(QStringLiteral(CONVERT_BOOKS), {second.Path(), b, a});
    // Each run may take up to five minutes.
    ASSERT_TRUE(one.waitForFinished(300000));
    ASSERT_TRUE(two.waitForFinished(300000));
    // The tool prints each message box's text, so a clean run prints only the summary line.
    EXPECT_EQ(one.readAllStandardOutput(), QByteArray("Done.\n"));
    EXPECT_EQ(two.readAllStandardOutput(), QByteArray("Done.\n"));
    EXPECT_EQ(CheckImages(first.Path(), QStringLiteral("quickstart_deu_mobi6")), PageCount(a));
    EXPECT_EQ(CheckImages(first.Path(), QStringLiteral("pictures_mobi6")), PageCount(b));
    const QMap<QString, QByteArray> firstFiles = Files(first.Path());
    // The names are compared on their own first, so a missing or extra image shows up clearly
    // before the byte comparison.
    EXPECT_EQ(firstFiles.keys(), Files(second.Path()).keys());
    EXPECT_TRUE(firstFiles == Files(second.Path())) << "the same books give the same images";
    EXPECT_TRUE(QDir(work.Path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}
