// "Start Converting" with stand-ins for the converter and the page script.
#include "FakeTools.h"
#include "app/Form1.h"
#include "controls/OptionButton.h"
#include "controls/ProgressBar.h"
#include "convert/ConversionRun.h"
#include "convert/PDF.h"
#include "convert/modProcess.h"
#include "controls/ListView.h"
#include "platform/AppInfo.h"
#include "platform/Pointer.h"
#include "platform/Settings.h"
#include "convert/WorkFolder.h"
#include "support/FakeDialogs.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <algorithm>
#include <functional>
#include <sys/resource.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <gtest/gtest.h>

namespace {

// The fixture gives each test a window with one list column and `out` as its chosen folder. The
// members install, root, work, program and dialogs come from StandInInstallation.
class Run : public StandInInstallation {
protected:
    void SetUp() override
    {
        StandInInstallation::SetUp();
        form.ListView1->AddColumn(QStringLiteral("MOBI File(s)"));
        // The folder is given with a trailing slash, so a separator at the end must be accepted.
        form.Text1->setText(out.Path() + QLatin1Char('/'));
    }
    // This writes a book whose contents are the behaviour text, such as "pages 2", "fail",
    // "silent", "broken" or "bigpages 6", and appends it to the window's list.
    QString Book(const QString& relative, const QByteArray& behaviour)
    {
        const QString path = WriteBook(books, relative, behaviour);
        form.ListView1->Append(path);
        return path;
    }
    QStringList Images(const QString& folder) const
    {
        // Only .jpg files are listed, sorted by name.
        return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    }
    QStringList ConverterStarts() const
    {
        QFile log(root / QStringLiteral("order.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Runs `action` once, when the bar first shows `text` (while that book converts).
    void WhenBarShows(const QString& text, std::function<void()> action)
    {
        // The flag is shared by every copy of the lambda. It makes the action run only at the
        // first match, because the connection itself stays in place for the window's life.
        auto done = std::make_shared<bool>(false);
        // Using the form as the context object drops the connection when the form is destroyed.
        QObject::connect(form.ProgressBar1, &ProgressBar::Changed, &form, [this, text, action, done] {
            if (!*done && form.ProgressBar1->Text() == text) {
                *done = true;
                action();
            }
        });
    }
    QStringList WorkEntries() const
    {
        // Hidden and System are included, so a dot-file marker or a special file left in the work
        // folder also counts.
        return QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    QStringList Messages() const
    {
        QStringList texts;
        for (const MsgBoxCall& m : dialogs.MsgBoxes)
            texts << m.Prompt;
        return texts;
    }

    TestFolder books, out;
    Form1 form{install};
};

} // namespace

TEST_F(Run, ConvertsEveryBookIntoTheChosenFolder)
{
    // "Vol.1 X" keeps its inner dot: only the last extension is taken off to make the image names.
    Book(QStringLiteral("Vol.1 X.mobi"), "pages 2");
    Book(QStringLiteral("b.mobi"), "pages 1");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), (QStringList{QStringLiteral("Vol.1 X-001.jpg"), QStringLiteral("Vol.1 X-002.jpg"),
                                               QStringLiteral("b-001.jpg")}));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(dialogs.MsgBoxes[0].Title, QStringLiteral("Brindlework"));
    // Every finished run reports through one OK-only box titled with the program name.
    EXPECT_EQ(dialogs.MsgBoxes[0].Buttons, vb::OKOnly);
    EXPECT_FALSE(form.IsConverting);
    EXPECT_EQ(form.MousePointer(), pointer::Default);
    // After the run the bar, the pointer and IsConverting are all back as they were before Start.
    EXPECT_EQ(form.ProgressBar1->Value(), 0.0);
    EXPECT_EQ(form.ProgressBar1->Text(), QStringLiteral("Progress Bar"));
    EXPECT_EQ(WorkEntries(), QStringList());
}

TEST_F(Run, BesideTheSourceLeavesAUsersOwnPdfAlone)
{
    const QString book = Book(QStringLiteral("shelf/novel.mobi"), "pages 1");
    const QString ownPdf = books.WriteFile(QStringLiteral("shelf/novel.pdf"), "mine");
    // Option2 places the images beside each book. The folder field is set to a folder that does
    // not exist, and the run still succeeds, so the field is not checked under this option.
    form.Option2->setChecked(true);
    form.Text1->setText(QStringLiteral("/no/such/folder"));
    form.PushButton2_Click();
    EXPECT_EQ(Images(QFileInfo(book).path()), QStringList{QStringLiteral("novel-001.jpg")});
    QFile pdf(ownPdf);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // "mine" is unchanged: the run's PDF never took the user's novel.pdf beside the book.
    EXPECT_EQ(pdf.readAll(), QByteArray("mine"));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
}

TEST_F(Run, AnEmptyListIsSaidAndNothingRuns)
{
    form.PushButton2_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("No files added.")});
    EXPECT_EQ(form.ProgressBar1->Text(), QStringLiteral("Progress Bar"));
    // No converter was started for an empty list.
    EXPECT_TRUE(ConverterStarts().isEmpty());
}

TEST_F(Run, AMissingFolderIsRefusedBeforeTheRunStarts)
{
    Book(QStringLiteral("a.mobi"), "pages 1");
    form.Text1->setText(out / QStringLiteral("missing"));
    // The folder is checked before any book starts, so no converter runs and the pointer is
    // restored.
    form.PushButton2_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Folder does not exist. Please select another folder.")});
    EXPECT_FALSE(form.IsConverting);
    EXPECT_TRUE(ConverterStarts().isEmpty());
    EXPECT_EQ(form.MousePointer(), pointer::Default);
}

TEST_F(Run, WithNeitherOptionSelectedTheChosenFolderIsUsed)
{
    Book(QStringLiteral("a.mobi"), "pages 1");
    // With neither option checked, the run behaves like the chosen-folder option: the folder is
    // checked and then used.
    form.Option1->setChecked(false);
    form.Text1->setText(out / QStringLiteral("missing"));
    form.PushButton2_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Folder does not exist. Please select another folder.")});
    form.Text1->setText(out.Path());
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), QStringList{QStringLiteral("a-001.jpg")});
}

TEST_F(Run, FailedBooksAreNamedWithTheirReasons)
{
    const QString a = Book(QStringLiteral("a.mobi"), "pages 1");
    const QString bad = Book(QStringLiteral("bad.mobi"), "fail");
    const QString silent = Book(QStringLiteral("silent.mobi"), "silent");
    const QString broken = Book(QStringLiteral("broken.mobi"), "broken");
    const QString fifo = books / QStringLiteral("fifo.mobi");
    // A FIFO in the list would block any reader. It is expected to be refused as "not a regular
    // file" without being opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    form.ListView1->Append(fifo);
    const QString c = Book(QStringLiteral("c.mobi"), "pages 2");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()),
              (QStringList{QStringLiteral("a-001.jpg"), QStringLiteral("c-001.jpg"), QStringLiteral("c-002.jpg")}));
    // The failures are listed in the list's order, under the count of failed books out of all
    // books: 4 of 6.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.\n\nNot converted (4 of 6):\n") + bad +
                                      QStringLiteral(" - the converter failed: not a MOBI book: ") + bad + QLatin1Char('\n') +
                                      silent + QStringLiteral(" - no PDF was written\n") + broken +
                                      QStringLiteral(" - no page images were made\n") + fifo +
                                      QStringLiteral(" - not a regular file")});
    EXPECT_FALSE(ConverterStarts().contains(fifo)) << "never opened";
    EXPECT_EQ(WorkEntries(), QStringList());
}

TEST_F(Run, SameStemInOneFolderGetsANumber)
{
    // All three books share the stem "x". The first in list order keeps the plain name, and the
    // others get " (2)" and " (3)".
    Book(QStringLiteral("a/x.mobi"), "pages 1");
    Book(QStringLiteral("b/x.mobi"), "pages 2");
    Book(QStringLiteral("c/x.mobi"), "pages 1");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), (QStringList{QStringLiteral("x (2)-001.jpg"), QStringLiteral("x (2)-002.jpg"),
                                               QStringLiteral("x (3)-001.jpg"), QStringLiteral("x-001.jpg")}));
    // A later run replaces its own earlier images rather than numbering around them.
    dialogs.MsgBoxes.clear();
    form.ListView1->clear();
    Book(QStringLiteral("a/x.mobi"), "pages 1");
    form.PushButton2_Click();
    // Still 4 images: rerunning a/x.mobi overwrote its own x-001.jpg rather than adding "x (4)".
    EXPECT_EQ(Images(out.Path()).size(), 4);
}

namespace {

// Error reports shown while the run placed pages (at most one per book).
int PlacementReports(const QStringList& messages)
{
    // Reports raised while pages are placed contain " at line ". Counting them checks that a book
    // is reported no more than once.
    return static_cast<int>(messages.filter(QStringLiteral(" at line ")).size());
}

} // namespace

TEST_F(Run, AReadOnlyFolderBesideTheBookNamesTheBookOnce)
{
    // The superuser can write through permission bits, so this test would prove nothing when run
    // as root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not hold back the superuser";
    const QString book = Book(QStringLiteral("ro/x.mobi"), "pages 3");
    ::chmod(QFile::encodeName(books / QStringLiteral("ro")).constData(), 0555);
    form.Option2->setChecked(true);
    form.PushButton2_Click();
    ::chmod(QFile::encodeName(books / QStringLiteral("ro")).constData(), 0755);
    EXPECT_EQ(Images(books / QStringLiteral("ro")), QStringList());
    // Three pages fail to place, yet the book must produce at most one report.
    EXPECT_LE(PlacementReports(Messages()), 1);
    // The placement cannot begin in the folder, so the folder is what is named.
    EXPECT_EQ(Messages().last(), QStringLiteral("Done.\n\nNot converted (1 of 1):\n") + book +
                                     QStringLiteral(" - cannot write ") + books.Path() +
                                     QStringLiteral("/ro: Permission denied"));
}

TEST_F(Run, AFolderStandingAtAnImageNameLeavesNoPartialSet)
{
    // A folder named like page 2 blocks that page from being placed. Pages 1 and 3 must not be
    // left behind either.
    out.MakeFolder(QStringLiteral("x-002.jpg"));
    const QString book = Book(QStringLiteral("x.mobi"), "pages 3");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), QStringList()) << "no partial set is left";
    EXPECT_LE(PlacementReports(Messages()), 1);
    EXPECT_EQ(Messages().last(), QStringLiteral("Done.\n\nNot converted (1 of 1):\n") + book +
                                     QStringLiteral(" - cannot write ") + out.Path() +
                                     QStringLiteral("/x-002.jpg: Is a directory"));
}

TEST_F(Run, ARelativeFolderIsTakenFromTheStartFolder)
{
    Book(QStringLiteral("rel.mobi"), "pages 1");
    // This folder exists only under the program folder. Being refused shows that a relative name
    // is not taken from the program folder.
    program.MakeFolder(QStringLiteral("only-in-program"));
    form.Text1->setText(QStringLiteral("only-in-program"));
    form.PushButton2_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Folder does not exist. Please select another folder.")});
    // The same output folder, written relative to StartFolder(), is accepted.
    form.Text1->setText(QDir(StartFolder()).relativeFilePath(out.Path()));
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), QStringList{QStringLiteral("rel-001.jpg")});
    EXPECT_EQ(Images(program / QStringLiteral("only-in-program")), QStringList());
    EXPECT_EQ(Messages().last(), QStringLiteral("Done."));
}

TEST_F(Run, AStemTooLongForTheImageNamesIsShortenedOnACharacter)
{
    // Each é is two bytes in UTF-8, so the cut to 122 characters keeps an even byte count and
    // splits no character.
    const QString stem = QString(125, QChar(0xE9)); // 250 bytes of UTF-8
    Book(stem + QStringLiteral(".mobi"), "pages 2");
    form.PushButton2_Click();
    const QString cut = QString(122, QChar(0xE9)); // 244 bytes: "-" + digits + ".jpg" still fit
    EXPECT_EQ(Images(out.Path()), (QStringList{cut + QStringLiteral("-001.jpg"), cut + QStringLiteral("-002.jpg")}));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
}

TEST_F(Run, AFolderThatCannotBeWrittenIsRefusedAtTheCheck)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not hold back the superuser";
    Book(QStringLiteral("y.mobi"), "pages 1");
    const QString locked = out.MakeFolder(QStringLiteral("locked"));
    ::chmod(QFile::encodeName(locked).constData(), 0555);
    form.Text1->setText(locked);
    form.PushButton2_Click();
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    // The write check gives the system's reason, and no converter starts.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Folder cannot be written: Permission denied. Please select another folder.")});
    EXPECT_TRUE(ConverterStarts().isEmpty());
}

TEST_F(Run, EditingTheFolderDuringARunChangesNothingForIt)
{
    Book(QStringLiteral("a.mobi"), "pages 1");
    Book(QStringLiteral("b.mobi"), "pages 1");
    const TestFolder other;
    // The folder field is changed while the first book converts. Both books still go to the folder
    // read at Start.
    WhenBarShows(QStringLiteral("Processing: a.mobi"), [&] { form.Text1->setText(other.Path()); });
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), (QStringList{QStringLiteral("a-001.jpg"), QStringLiteral("b-001.jpg")}));
    EXPECT_EQ(Images(other.Path()), QStringList());
}

TEST_F(Run, AShorterBookOverAnOlderOneLeavesExactlyItsPagesAndTheUsersFiles)
{
    // 33 pages are numbered with three digits, x-001.jpg to x-033.jpg.
    Book(QStringLiteral("x.mobi"), "pages 33");
    form.PushButton2_Click();
    ASSERT_EQ(Images(out.Path()).size(), 33);
    // Files of the user's under names like the images': none of them was placed by a run.
    const QStringList users{QStringLiteral("x-0001.jpg"), QStringLiteral("x-1.jpg"), QStringLiteral("x-2019.jpg"),
                            QStringLiteral("x-050.jpg"), QStringLiteral("x-cover.jpg"), QStringLiteral("x (2)-020.jpg"),
                            QStringLiteral("x-020.png"), QStringLiteral("xy-020.jpg"), QStringLiteral("x-020.jpg.txt")};
    for (const QString& name : users)
        out.WriteFile(name, "the user's");
    // An old page of ours that cannot be written goes all the same.
    ::chmod(QFile::encodeName(out / QStringLiteral("x-030.jpg")).constData(), 0444);
    dialogs.MsgBoxes.clear();
    form.ListView1->clear();
    Book(QStringLiteral("x.mobi"), "pages 14");
    form.PushButton2_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
    QStringList expected;
    for (int k = 1; k <= 14; ++k)
        expected << QStringLiteral("x-%1.jpg").arg(k, 3, 10, QLatin1Char('0'));
    // The glob x-*.jpg also matches the user's files x-0001, x-1, x-2019, x-050 and x-cover, so
    // these are expected beside the 14 new pages. "x (2)-020.jpg", "xy-020.jpg", the .png and the
    // .jpg.txt files do not match the glob.
    for (const QString& name : users)
        if (name.startsWith(QLatin1String("x-")) && name.endsWith(QLatin1String(".jpg")))
            expected << name;
    expected.sort();
    QStringList present = QDir(out.Path()).entryList({QStringLiteral("x-*.jpg")}, QDir::Files);
    present.sort();
    EXPECT_EQ(present, expected);
    QFile page(out / QStringLiteral("x-014.jpg"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), QByteArray("page 14 of 14\n"));
    for (const QString& name : users)
        EXPECT_TRUE(QFile::exists(out / name)) << name.toStdString();
}

TEST_F(Run, ABookOfAThousandPagesHasNamesInPageOrder)
{
    // A total of 1000 pages needs four digits, so every number is padded to four, from 0001.
    Book(QStringLiteral("long.mobi"), "pages 1000");
    form.PushButton2_Click();
    // Sorted by name as a file manager sorts them, and byte by byte: the page order either way.
    QStringList names = Images(out.Path());
    ASSERT_EQ(names.size(), 1000);
    QStringList bytewise = names;
    // Comparing the UTF-8 bytes gives an order that does not depend on locale collation.
    // Zero-padding makes it equal to the page order.
    std::sort(bytewise.begin(), bytewise.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(bytewise, names);
    EXPECT_EQ(names.first(), QStringLiteral("long-0001.jpg"));
    EXPECT_EQ(names.last(), QStringLiteral("long-1000.jpg"));
    for (int k = 1; k <= names.size(); ++k) {
        QFile page(out / names[k - 1]);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        ASSERT_EQ(page.readAll(), QStringLiteral("page %1 of 1000\n").arg(k).toUtf8()) << names[k - 1].toStdString();
    }
}

TEST_F(Run, SecondClickDuringARunDoesNothing)
{
    Book(QStringLiteral("a.mobi"), "pages 1");
    bool wasConverting = false;
    // The second click comes while the first book is converting. It must start nothing, and only
    // one converter start is logged.
    WhenBarShows(QStringLiteral("Processing: a.mobi"), [&] {
        wasConverting = form.IsConverting;
        form.PushButton2_Click();
    });
    form.PushButton2_Click();
    EXPECT_TRUE(wasConverting);
    EXPECT_EQ(ConverterStarts().size(), 1);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
    // After "Done." a new run is possible.
    form.PushButton2_Click();
    // Once the run has ended, IsConverting is cleared and a new run starts.
    EXPECT_EQ(ConverterStarts().size(), 2);
}

TEST_F(Run, TheRunConvertsTheListAsItWasWhenStartWasPressed)
{
    const QString a = Book(QStringLiteral("a.mobi"), "pages 1");
    const QString b = Book(QStringLiteral("b.mobi"), "pages 1");
    const QString c = Book(QStringLiteral("c.mobi"), "pages 1");
    const QString d = Book(QStringLiteral("d.mobi"), "pages 1");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWidget* viewport = form.ListView1->viewport();
    // This maps a 1-based list position to the centre of that item's rectangle in the viewport,
    // where the mouse events are sent.
    auto at = [&](int index) { return form.ListView1->visualItemRect(form.ListView1->topLevelItem(index - 1)).center(); };
    WhenBarShows(QStringLiteral("Processing: a.mobi"), [&] {
        // While the first book converts, the user drags the third item to the top, adds a book
        // and (as nothing in the window allows during a run) an item goes.
        QTest::mousePress(viewport, Qt::LeftButton, {}, at(3));
        QTest::mouseMove(viewport, at(2));
        QTest::mouseMove(viewport, at(1));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(1));
        form.ListView1->Append(a);
        // Tracing the list: a,b,c,d becomes c,a,b,d after the drag, then c,a,b,d,a after the
        // append, and deleting the item at zero-based index 3, which is d, leaves c,a,b,a.
        delete form.ListView1->topLevelItem(3);
    });
    form.PushButton2_Click();
    // The run's two slots start the first two books at once, so the stand-ins log those two in
    // either order: the books converted are compared as a set (the list as changed would be
    // c, a, b, a).
    QStringList started = ConverterStarts();
    started.sort();
    // Sorted, the starts equal the list at Start, so the run's copy ignored every change made
    // during it.
    EXPECT_EQ(started, (QStringList{a, b, c, d}));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
    // The changes stand, for the next run.
    QStringList listed;
    for (int i = 1; i <= form.ListView1->Count(); ++i)
        listed << form.ListView1->ItemText(i);
    EXPECT_EQ(listed, (QStringList{c, a, b, a}));
}

TEST_F(Run, OnlyDeadRunFoldersOfItsOwnNamingAreCleared)
{
    // What a user keeps in TEMP under the names the converter once used stays as it is, and so
    // does a folder whose name merely looks like a run folder's.
    for (const char* name : {"calibre/keep.txt", "calibre.zip", "converted.pdf", "ps/current-001.jpg",
                             "brindlework-run-other/keep.txt", "brindlework-run-backup/keep.txt",
                             "brindlework-run-Zz99Zz/keep.txt"})
        root.WriteFile(QStringLiteral("work/") + QLatin1String(name), "mine");
    // A run that died left its folder, marked as a run folder, with its lock free.
    root.WriteFile(QStringLiteral("work/brindlework-run-Ab12Cd/calibre/ebook-convert"), "left by a dead run");
    // The marker file is what makes Ab12Cd a run folder that the next run may clear.
    root.WriteFile(QStringLiteral("work/brindlework-run-Ab12Cd/.brindlework-run"),
                   "A Brindlework conversion run works in this folder.\n");
    Book(QStringLiteral("a.mobi"), "pages 1");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), QStringList{QStringLiteral("a-001.jpg")});
    // Ab12Cd is gone, and so is the folder of the run that just finished. Everything else stays.
    EXPECT_EQ(WorkEntries(), (QStringList{QStringLiteral("brindlework-run-backup"), QStringLiteral("brindlework-run-other"),
                                          QStringLiteral("brindlework-run-Zz99Zz"), QStringLiteral("calibre"),
                                          QStringLiteral("calibre.zip"), QStringLiteral("converted.pdf"),
                                          QStringLiteral("ps")}));
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("/ps/current-001.jpg")));
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("/calibre/keep.txt")));
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("/brindlework-run-backup/keep.txt")));
}

TEST_F(Run, AConverterThatCannotBeWrittenNamesEveryBookWithTheReason)
{
    const QString a = Book(QStringLiteral("a.mobi"), "pages 1");
    const QString b = Book(QStringLiteral("b.mobi"), "pages 1");
    // Files of more than a few bytes cannot be written, as on a full disk.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    tiny.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tiny);
    form.PushButton2_Click();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    // Each book names the file that could not be written, in the run's folder, and the reason.
    const QString reason =
        QRegularExpression::escape(QStringLiteral(" - the converter could not be written to ") + work +
                                   QStringLiteral("/brindlework-run-")) +
        QStringLiteral("[A-Za-z0-9]{6}") + QRegularExpression::escape(QStringLiteral("/calibre.zip: File too large"));
    const QRegularExpression expected(QLatin1Char('^') +
                                      QRegularExpression::escape(QStringLiteral("Done.\n\nNot converted (2 of 2):\n") + a) +
                                      reason + QLatin1Char('\n') + QRegularExpression::escape(b) + reason + QLatin1Char('$'));
    EXPECT_TRUE(expected.match(Messages().last()).hasMatch()) << Messages().last().toStdString();
    // The converter could never be written, so no converter ever started, and the run folder was
    // still removed.
    EXPECT_TRUE(ConverterStarts().isEmpty());
    EXPECT_EQ(WorkEntries(), QStringList());
}

TEST_F(Run, BarShowsTheShareAndTheBookWhileConverting)
{
    Book(QStringLiteral("a.mobi"), "pages 1");
    Book(QStringLiteral("dir/b.mobi"), "pages 1");
    Book(QStringLiteral("c.mobi"), "pages 1");
    QList<QPair<double, QString>> seen;
    QObject::connect(form.ProgressBar1, &ProgressBar::Changed,
                     [&] { seen << qMakePair(form.ProgressBar1->Value(), form.ProgressBar1->Text()); });
    form.PushButton2_Click();
    // The bar shows the waiting text at 0 first. After that it shows k/3 of 100 next to the k-th
    // book's file name, without its folder, so "dir/b.mobi" appears as "b.mobi".
    EXPECT_TRUE(seen.contains(qMakePair(0.0, QStringLiteral("Processing.. please wait patiently.."))));
    EXPECT_TRUE(seen.contains(qMakePair(1.0 / 3 * 100, QStringLiteral("Processing: a.mobi"))));
    EXPECT_TRUE(seen.contains(qMakePair(2.0 / 3 * 100, QStringLiteral("Processing: b.mobi"))));
    EXPECT_TRUE(seen.contains(qMakePair(100.0, QStringLiteral("Processing: c.mobi"))));
}

namespace {

// A small tmpfs mounted on a folder of its own, as root can; Mounted() is false where that is
// not allowed, and the test is skipped.
class SmallFileSystem {
public:
    // The options string goes to tmpfs as its mount data, for example "size=100k". The mount needs
    // privileges, and when it fails `mounted` is false.
    SmallFileSystem(const char* options, unsigned long flags = 0)
        : mounted(::mount("tmpfs", QFile::encodeName(folder.Path()).constData(), "tmpfs", flags, options) == 0)
    {
    }
    ~SmallFileSystem()
    {
        // Detaching lets the unmount go ahead even if files are still open. It runs in the
        // destructor body, so before `folder` is destroyed and removed.
        if (mounted)
            ::umount2(QFile::encodeName(folder.Path()).constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted; }
    QString Path() const { return folder.Path(); }

private:
    TestFolder folder;
    // `mounted` is declared after `folder`, so `folder` already exists when the initializer uses
    // folder.Path().
    bool mounted;
};

} // namespace

TEST_F(Run, AFullOutputFolderLeavesTheEarlierConversionAsItWas)
{
    // 100 KiB is enough for the six pages of the first run but not for the "bigpages" of the
    // second.
    const SmallFileSystem small("size=100k");
    if (!small.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    form.Text1->setText(small.Path());
    Book(QStringLiteral("x.mobi"), "pages 6");
    form.PushButton2_Click();
    ASSERT_EQ(Images(small.Path()).size(), 6);
    const QMap<QString, QByteArray> before = FolderSnapshot(small.Path());

    dialogs.MsgBoxes.clear();
    form.ListView1->clear();
    const QString book = Book(QStringLiteral("x.mobi"), "bigpages 6");
    // While the book's error report is open (the program may be ended then), the folder is
    // already back as it was.
    QList<QMap<QString, QByteArray>> seen;
    // WhileOpen runs while each box is open. It takes a snapshot only for a placement report,
    // which contains " at line ".
    dialogs.WhileOpen = [&](const QString& prompt) {
        if (prompt.contains(QStringLiteral(" at line ")))
            seen.append(FolderSnapshot(small.Path()));
    };
    form.PushButton2_Click();
    ASSERT_EQ(seen.size(), 1) << "one report for the book";
    EXPECT_EQ(seen[0], before);
    const QString message = Messages().last();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Done.\n\nNot converted (1 of 1):\n") + book + QStringLiteral(" - cannot write ") +
                                   small.Path() + QStringLiteral("/x-00")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(".jpg: No space left on device"))) << message.toStdString();
    // After the failed placement, the six earlier images are back byte for byte.
    EXPECT_EQ(FolderSnapshot(small.Path()), before) << "the earlier conversion stands as it was";
}

TEST_F(Run, AFullWorkFolderGivesTheSystemsReason)
{
    // Here the run folder, not the output folder, lives on a small file system with mode 0700. The
    // pages cannot all be made there.
    const SmallFileSystem small("size=120k,mode=0700");
    if (!small.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // A window of its own whose runs work in the small file system.
    Installation smallWork = install;
    smallWork.WorkFolder = small.Path();
    Form1 window{smallWork};
    window.ListView1->AddColumn(QStringLiteral("MOBI File(s)"));
    window.Text1->setText(out.Path() + QLatin1Char('/'));
    const QString book = WriteBook(books, QStringLiteral("x.mobi"), "bigpages 8");
    window.ListView1->Append(book);
    window.PushButton2_Click();
    const QString message = Messages().last();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Done.\n\nNot converted (1 of 1):\n") + book +
                                   QStringLiteral(" - no page images were made: ")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("No space left on device"))) << message.toStdString();
    EXPECT_EQ(Images(out.Path()), QStringList());
    // The full file system is left empty, so the run folder was removed even after running out of
    // space.
    EXPECT_EQ(QDir(small.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(Run, AFolderThatCannotBeWrittenIsNamedAsSuch)
{
    // A read-only mount refuses writes even to the superuser, so unlike the chmod tests this one
    // needs no skip for root.
    const SmallFileSystem readOnly("size=16k", MS_RDONLY);
    if (!readOnly.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    Book(QStringLiteral("a.mobi"), "pages 1");
    form.Text1->setText(readOnly.Path());
    form.PushButton2_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Folder cannot be written: Read-only file system. Please select another folder.")});
    EXPECT_TRUE(ConverterStarts().isEmpty());
    // Inside the same read-only mount, a missing folder gets the "does not exist" message rather
    // than the write message.
    form.Text1->setText(readOnly.Path() + QStringLiteral("/missing"));
    form.PushButton2_Click();
    EXPECT_EQ(Messages().last(), QStringLiteral("Folder does not exist. Please select another folder."));
}

TEST_F(Run, PageSettingsReachTheScriptThroughItsOwnEnvironmentAtEveryStart)
{
    // The user's own variables for the renderer must not override the window's choices.
    qputenv("PDF2JPG_DPI", "abc");
    qputenv("PDF2JPG_QUALITY", "7");
    SaveSetting(QStringLiteral("PageDpi"), QStringLiteral("300"));
    SaveSetting(QStringLiteral("JpegQuality"), QStringLiteral("101"));
    Book(QStringLiteral("a.mobi"), "pages 1");
    form.PushButton2_Click();
    // With the settings file gone, the second run logs the defaults, "150 85".
    QFile::remove(SettingsFilePath()); // the keys removed: the defaults again
    form.PushButton2_Click();
    QFile log(program / QStringLiteral("settings.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("300 85\n150 85\n"));
    // The settings reach only the child's environment. The test process keeps "abc".
    EXPECT_EQ(qgetenv("PDF2JPG_DPI"), QByteArray("abc")) << "the program's own environment stays as it was";
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Done."), QStringLiteral("Done.")}));
    qunsetenv("PDF2JPG_DPI");
    qunsetenv("PDF2JPG_QUALITY");
}

TEST_F(Run, TheBarFollowsThePagesOfTheBook)
{
    Book(QStringLiteral("a.mobi"), "pages 3");
    QStringList seen;
    QObject::connect(form.ProgressBar1, &ProgressBar::Changed, [&] { seen << form.ProgressBar1->Text(); });
    form.PushButton2_Click();
    // Within a book, the bar text adds ", page N of TOTAL" after the file name.
    EXPECT_TRUE(seen.contains(QStringLiteral("Processing: a.mobi, page 3 of 3"))) << seen.join(QLatin1Char('|')).toStdString();
}

TEST(RunMessage, DoneAloneOrWithTheFailures)
{
    // "stale" is there to show that the details are cleared. With one failure they stay empty as
    // well, since everything fits in the message.
    QString details = QStringLiteral("stale");
    EXPECT_EQ(NotConvertedMessage({}, 3, &details), QStringLiteral("Done."));
    EXPECT_EQ(details, QString());
    EXPECT_EQ(NotConvertedMessage({QStringLiteral("/b/x.mobi - no PDF was written")}, 3, &details),
              QStringLiteral("Done.\n\nNot converted (1 of 3):\n/b/x.mobi - no PDF was written"));
    EXPECT_EQ(details, QString());
}

TEST(RunMessage, AtMostTwentyBooksThenTheRestInTheDetails)
{
    QStringList failures;
    for (int k = 1; k <= 120; ++k)
        failures << QStringLiteral("/b/%1.mobi - no PDF was written").arg(k);
    QString details;
    // 120 failures out of 130 books: the message lists the first 20, then "... and 100 more" for
    // the remaining 120 − 20. The details get all 120 lines.
    const QStringList lines = NotConvertedMessage(failures, 130, &details).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("Done."), QString(), QStringLiteral("Not converted (120 of 130):")}));
    EXPECT_EQ(lines.mid(3, 20), failures.mid(0, 20));
    EXPECT_EQ(lines.mid(23), QStringList{QStringLiteral("... and 100 more")});
    EXPECT_EQ(details, failures.join(QLatin1Char('\n')));
}

namespace {

// Whether a process is still running (a zombie waiting for its parent counts as ended).
bool IsRunning(pid_t pid)
{
    // A /proc/<pid>/stat line reads "pid (name) S …". The state letter stands two bytes after the
    // last ')', and lastIndexOf is used because the name itself may contain ')' or spaces. A
    // missing file means the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    // A zombie ('Z') has already ended and only waits to be reaped, so it counts as not running.
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}

// The converter's process id, once the stand-in has written it.
// The process id of the sleeping child of the converter of `book` (close_mid_run's a.mobi or b.mobi).
pid_t ConverterPid(const TestFolder& folder, const QString& book = QStringLiteral("a.mobi"))
{
    QFile pidFile(folder / (book + QStringLiteral(".pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    // The file is missing until the process writes it, and then 0 is returned. trimmed removes the
    // newline, and toInt also gives 0 for text that is not a number.
    return pidFile.readAll().trimmed().toInt();
}

bool EndsWithin(pid_t pid, int milliseconds)
{
    QElapsedTimer t;
    t.start();
    // Polls every 10 ms until the limit, then checks one last time, so a process that ends at the
    // deadline still counts.
    while (IsRunning(pid) && t.elapsed() < milliseconds)
        QThread::msleep(10);
    return !IsRunning(pid);
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

TEST(Closing, MidRunEndsTheProcessTheConverterAndTheRunFolder)
{
    TestFolder folder;
    QProcess p;
    QElapsedTimer whole;
    whole.start();
    // With only the folder argument, close_mid_run closes its window once both .pid files exist.
    p.start(QStringLiteral(CLOSE_MID_RUN), {folder.Path()});
    ASSERT_TRUE(p.waitForFinished(15000));
    // The 10 s bound is below the 15 s wait, so a program that waited for the sleeping converter
    // fails here rather than at the timeout.
    EXPECT_LT(whole.elapsed(), 10000) << "the program did not wait for the sleeping converter";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    // Both books' converters were at work when the window closed.
    for (const QString& book : {QStringLiteral("a.mobi"), QStringLiteral("b.mobi")}) {
        const pid_t converter = ConverterPid(folder, book);
        ASSERT_GT(converter, 0) << book.toStdString();
        EXPECT_TRUE(EndsWithin(converter, 1000)) << book.toStdString() << "'s converter went with the program";
    }
    EXPECT_EQ(Entries(folder / QStringLiteral("work")), QStringList()) << "the run folder went too";
}

TEST(Closing, TerminationSignalMidRunLeavesNoProcessAndNoRunFolder)
{
    // Each signal gets a fresh folder and a fresh program, so no run folder or converter carries
    // over.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        TestFolder folder;
        QProcess p;
        p.start(QStringLiteral(CLOSE_MID_RUN), {folder.Path(), QStringLiteral("wait")});
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        // Waits up to 10 s for both converters to report, so that both are at work when the signal
        // comes.
        while ((ConverterPid(folder) == 0 || ConverterPid(folder, QStringLiteral("b.mobi")) == 0) && t.elapsed() < 10000)
            QThread::msleep(10);
        const pid_t converter = ConverterPid(folder), second = ConverterPid(folder, QStringLiteral("b.mobi"));
        ASSERT_GT(converter, 0);
        ASSERT_GT(second, 0) << "the window works on two books at once";
        // Exactly one entry exists while the run works: its run folder.
        ASSERT_EQ(Entries(folder / QStringLiteral("work")).size(), 1) << "the run folder while the run works";
        ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        EXPECT_EQ(p.exitCode(), signal);
        // Both books' converters must end, not just the first.
        EXPECT_TRUE(EndsWithin(converter, 1000)) << "the converter's group was ended";
        EXPECT_TRUE(EndsWithin(second, 1000)) << "the second converter's group was ended";
        EXPECT_EQ(Entries(folder / QStringLiteral("work")), QStringList()) << "the run folder was removed";
    }
}

namespace {

// The state letter of a process ('T' stopped, 'S' sleeping, ...), or 0 when it is gone.
char State(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    // 0 stands for a process that is gone or whose stat line cannot be read.
    return close > 0 && text.size() > close + 2 ? text[close + 2] : 0;
}

bool ReachesState(pid_t pid, char state, int milliseconds)
{
    QElapsedTimer t;
    t.start();
    while (State(pid) != state && t.elapsed() < milliseconds)
        QThread::msleep(10);
    return State(pid) == state;
}

// Starts close_mid_run in its waiting form and answers the converter's sleeping child.
pid_t StartWaitingRun(QProcess& p, const TestFolder& folder)
{
    // In the "wait" form the window stays open. Only a.mobi's converter is waited for, and up to
    // 10 s; 0 comes back if it never reports.
    p.start(QStringLiteral(CLOSE_MID_RUN), {folder.Path(), QStringLiteral("wait")});
    EXPECT_TRUE(p.waitForStarted());
    QElapsedTimer t;
    t.start();
    while (ConverterPid(folder) == 0 && t.elapsed() < 10000)
        QThread::msleep(10);
    return ConverterPid(folder);
}

} // namespace

TEST(Closing, AKilledProgramTakesEveryChildWithIt)
{
    TestFolder folder;
    QProcess p;
    const pid_t sleeper = StartWaitingRun(p, folder);
    ASSERT_GT(sleeper, 0);
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_TRUE(EndsWithin(sleeper, 2000)) << "the converter's child outlived the program";
}

TEST(Closing, AStoppedProgramStopsItsChildrenAndContinuesThem)
{
    TestFolder folder;
    QProcess p;
    const pid_t sleeper = StartWaitingRun(p, folder);
    ASSERT_GT(sleeper, 0);
    const pid_t program = static_cast<pid_t>(p.processId());
    ::kill(program, SIGTSTP);
    EXPECT_TRUE(ReachesState(program, 'T', 2000));
    EXPECT_TRUE(ReachesState(sleeper, 'T', 2000)) << "the converter's child kept running";
    ::kill(program, SIGCONT);
    // After SIGCONT the child is back in its sleep, state 'S', so the continue reached it too.
    EXPECT_TRUE(ReachesState(sleeper, 'S', 2000)) << "the converter's child was not continued";
    ::kill(program, SIGTERM);
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_TRUE(EndsWithin(sleeper, 1000));
}
