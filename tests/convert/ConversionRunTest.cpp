// "Start Converting" with stand-ins for the converter and the page script.
#include "FakeTools.h"
#include "app/Form1.h"
#include "app/OptionButton.h"
#include "app/ProgressBar.h"
#include "convert/ConversionRun.h"
#include "convert/PDF.h"
#include "convert/modProcess.h"
#include "filelist/ListView.h"
#include "platform/AppInfo.h"
#include "platform/Pointer.h"
#include "platform/WorkFolder.h"
#include "support/FakeDialogs.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <algorithm>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <gtest/gtest.h>

namespace {

class Run : public StandInInstallation {
protected:
    void SetUp() override
    {
        StandInInstallation::SetUp();
        form.ListView1->AddColumn(QStringLiteral("MOBI File(s)"));
        form.Text1->setText(out.Path() + QLatin1Char('/'));
    }
    QString Book(const QString& relative, const QByteArray& behaviour)
    {
        const QString path = WriteBook(books, relative, behaviour);
        form.ListView1->Append(path);
        return path;
    }
    QStringList Images(const QString& folder) const
    {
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
        auto done = std::make_shared<bool>(false);
        QObject::connect(form.ProgressBar1, &ProgressBar::Changed, &form, [this, text, action, done] {
            if (!*done && form.ProgressBar1->Text() == text) {
                *done = true;
                action();
            }
        });
    }
    QStringList WorkEntries() const
    {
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
    FakeDialogs dialogs;
    Form1 form;
};

} // namespace

TEST_F(Run, ConvertsEveryBookIntoTheChosenFolder)
{
    Book(QStringLiteral("Vol.1 X.mobi"), "pages 2");
    Book(QStringLiteral("b.mobi"), "pages 1");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), (QStringList{QStringLiteral("Vol.1 X-001.jpg"), QStringLiteral("Vol.1 X-002.jpg"),
                                               QStringLiteral("b-001.jpg")}));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(dialogs.MsgBoxes[0].Title, QStringLiteral("Brindlework"));
    EXPECT_EQ(dialogs.MsgBoxes[0].Buttons, vb::OKOnly);
    EXPECT_FALSE(form.IsConverting);
    EXPECT_EQ(form.MousePointer(), pointer::Default);
    EXPECT_EQ(form.ProgressBar1->Value(), 0.0);
    EXPECT_EQ(form.ProgressBar1->Text(), QStringLiteral("Progress Bar"));
    EXPECT_EQ(WorkEntries(), QStringList());
}

TEST_F(Run, BesideTheSourceLeavesAUsersOwnPdfAlone)
{
    const QString book = Book(QStringLiteral("shelf/novel.mobi"), "pages 1");
    const QString ownPdf = books.WriteFile(QStringLiteral("shelf/novel.pdf"), "mine");
    form.Option2->setChecked(true);
    form.Text1->setText(QStringLiteral("/no/such/folder"));
    form.PushButton2_Click();
    EXPECT_EQ(Images(QFileInfo(book).path()), QStringList{QStringLiteral("novel-001.jpg")});
    QFile pdf(ownPdf);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), QByteArray("mine"));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
}

TEST_F(Run, EarlyChecks)
{
    form.PushButton2_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("No files added.")});
    EXPECT_EQ(form.ProgressBar1->Text(), QStringLiteral("Progress Bar"));

    Book(QStringLiteral("a.mobi"), "pages 1");
    form.Text1->setText(out / QStringLiteral("missing"));
    form.PushButton2_Click();
    EXPECT_EQ(Messages().last(), QStringLiteral("Folder does not exist. Please select another folder."));
    EXPECT_FALSE(form.IsConverting);
    EXPECT_TRUE(ConverterStarts().isEmpty());
    EXPECT_EQ(form.MousePointer(), pointer::Default);

    // With neither option selected the chosen folder is used, as with Option1.
    form.Option1->setChecked(false);
    form.PushButton2_Click();
    EXPECT_EQ(Messages().last(), QStringLiteral("Folder does not exist. Please select another folder."));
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
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    form.ListView1->Append(fifo);
    const QString c = Book(QStringLiteral("c.mobi"), "pages 2");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()),
              (QStringList{QStringLiteral("a-001.jpg"), QStringLiteral("c-001.jpg"), QStringLiteral("c-002.jpg")}));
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
    EXPECT_EQ(Images(out.Path()).size(), 4);
}

TEST_F(Run, PlacementFailuresGiveOneReportAndNameTheBook)
{
    auto reports = [&] {
        QStringList texts;
        for (const QString& m : Messages())
            if (m.contains(QStringLiteral(" at line ")))
                texts << m;
        return texts;
    };
    auto startOver = [&] {
        dialogs.MsgBoxes.clear();
        form.ListView1->clear();
        form.Option1->setChecked(true);
    };
    // Permission bits do not hold back the superuser: those cases need an ordinary user.
    const bool permissionsHold = ::geteuid() != 0;
    if (permissionsHold) {
        SCOPED_TRACE("a read-only folder beside the book");
        startOver();
        const QString book = Book(QStringLiteral("ro/x.mobi"), "pages 3");
        ::chmod(QFile::encodeName(books / QStringLiteral("ro")).constData(), 0555);
        form.Option2->setChecked(true);
        form.PushButton2_Click();
        ::chmod(QFile::encodeName(books / QStringLiteral("ro")).constData(), 0755);
        EXPECT_EQ(Images(books / QStringLiteral("ro")), QStringList());
        EXPECT_LE(reports().size(), 1);
        EXPECT_EQ(Messages().last(), QStringLiteral("Done.\n\nNot converted (1 of 1):\n") + book +
                                         QStringLiteral(" - cannot write ") + books.Path() +
                                         QStringLiteral("/ro/x-001.jpg: Permission denied"));
    }
    {
        SCOPED_TRACE("a folder standing at an image name");
        startOver();
        out.MakeFolder(QStringLiteral("x-002.jpg"));
        const QString book = Book(QStringLiteral("x.mobi"), "pages 3");
        form.PushButton2_Click();
        EXPECT_EQ(Images(out.Path()), QStringList()) << "no partial set is left";
        EXPECT_LE(reports().size(), 1);
        EXPECT_EQ(Messages().last(), QStringLiteral("Done.\n\nNot converted (1 of 1):\n") + book +
                                         QStringLiteral(" - cannot write ") + out.Path() +
                                         QStringLiteral("/x-002.jpg: Is a directory"));
        QDir(out.Path()).rmdir(QStringLiteral("x-002.jpg"));
    }
    {
        SCOPED_TRACE("a relative folder is taken from the start folder, checked and used");
        startOver();
        Book(QStringLiteral("rel.mobi"), "pages 1");
        program.MakeFolder(QStringLiteral("only-in-program"));
        form.Text1->setText(QStringLiteral("only-in-program"));
        form.PushButton2_Click();
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("Folder does not exist. Please select another folder.")});
        form.Text1->setText(QDir(StartFolder()).relativeFilePath(out.Path()));
        form.PushButton2_Click();
        EXPECT_EQ(Images(out.Path()), QStringList{QStringLiteral("rel-001.jpg")});
        EXPECT_EQ(Images(program / QStringLiteral("only-in-program")), QStringList());
        EXPECT_EQ(Messages().last(), QStringLiteral("Done."));
        QFile::remove(out / QStringLiteral("rel-001.jpg"));
    }
    {
        SCOPED_TRACE("a stem too long for the image names");
        startOver();
        form.Text1->setText(out.Path());
        const QString stem = QString(125, QChar(0xE9)); // 250 bytes of UTF-8
        Book(stem + QStringLiteral(".mobi"), "pages 2");
        form.PushButton2_Click();
        const QString cut = QString(122, QChar(0xE9)); // 244 bytes: "-" + digits + ".jpg" still fit
        EXPECT_EQ(Images(out.Path()), (QStringList{cut + QStringLiteral("-001.jpg"), cut + QStringLiteral("-002.jpg")}));
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
    }
    if (permissionsHold) {
        SCOPED_TRACE("a folder that exists but cannot be written is refused at the check");
        startOver();
        Book(QStringLiteral("y.mobi"), "pages 1");
        const QString locked = out.MakeFolder(QStringLiteral("locked"));
        ::chmod(QFile::encodeName(locked).constData(), 0555);
        form.Text1->setText(locked);
        form.PushButton2_Click();
        ::chmod(QFile::encodeName(locked).constData(), 0755);
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("Folder does not exist. Please select another folder.")});
        EXPECT_TRUE(ConverterStarts().filter(QStringLiteral("y.mobi")).isEmpty());
    }
}

TEST_F(Run, EditingTheFolderDuringARunChangesNothingForIt)
{
    Book(QStringLiteral("a.mobi"), "pages 1");
    Book(QStringLiteral("b.mobi"), "pages 1");
    const TestFolder other;
    WhenBarShows(QStringLiteral("Processing: a.mobi"), [&] { form.Text1->setText(other.Path()); });
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), (QStringList{QStringLiteral("a-001.jpg"), QStringLiteral("b-001.jpg")}));
    EXPECT_EQ(Images(other.Path()), QStringList());
}

TEST_F(Run, AShorterBookOverAnOlderOneLeavesExactlyItsPages)
{
    for (int k = 1; k <= 33; ++k)
        out.WriteFile(QStringLiteral("x-%1.jpg").arg(k, 3, 10, QLatin1Char('0')), "older book");
    // Left by a conversion of a book of 1,000 pages or more, and files that are not its images.
    out.WriteFile(QStringLiteral("x-0001.jpg"), "older long book");
    for (const char* other : {"x-cover.jpg", "x (2)-020.jpg", "x-020.png", "xy-020.jpg", "x-020.jpg.txt"})
        out.WriteFile(QLatin1String(other), "not an image of x");
    Book(QStringLiteral("x.mobi"), "pages 14");
    form.PushButton2_Click();
    QStringList expected;
    for (int k = 1; k <= 14; ++k)
        expected << QStringLiteral("x-%1.jpg").arg(k, 3, 10, QLatin1Char('0'));
    expected << QStringLiteral("x-cover.jpg");
    EXPECT_EQ(QDir(out.Path()).entryList({QStringLiteral("x-*.jpg")}, QDir::Files, QDir::Name), expected);
    QFile page(out / QStringLiteral("x-014.jpg"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), QByteArray("page 14 of 14\n"));
    for (const char* other : {"x-cover.jpg", "x (2)-020.jpg", "x-020.png", "xy-020.jpg", "x-020.jpg.txt"})
        EXPECT_TRUE(QFile::exists(out / QLatin1String(other))) << other;
}

TEST_F(Run, ABookOfAThousandPagesHasNamesInPageOrder)
{
    Book(QStringLiteral("long.mobi"), "pages 1000");
    form.PushButton2_Click();
    // Sorted by name as a file manager sorts them, and byte by byte: the page order either way.
    QStringList names = Images(out.Path());
    ASSERT_EQ(names.size(), 1000);
    QStringList bytewise = names;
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
    EXPECT_EQ(ConverterStarts().size(), 2);
}

TEST_F(Run, ItemsAreReadWhenTheirTurnComes)
{
    const QString a = Book(QStringLiteral("a.mobi"), "pages 1");
    const QString b = Book(QStringLiteral("b.mobi"), "pages 1");
    const QString c = Book(QStringLiteral("c.mobi"), "pages 1");
    WhenBarShows(QStringLiteral("Processing: a.mobi"), [&] {
        // Reordered while the first book converts, and an item added that this run leaves alone.
        form.ListView1->topLevelItem(1)->setText(0, c);
        form.ListView1->topLevelItem(2)->setText(0, b);
        form.ListView1->Append(a);
    });
    form.PushButton2_Click();
    EXPECT_EQ(ConverterStarts(), (QStringList{a, c, b}));
}

TEST_F(Run, AListThatBecameShorterSkipsTheMissingPositions)
{
    const QString a = Book(QStringLiteral("a.mobi"), "pages 1");
    const QString b = Book(QStringLiteral("b.mobi"), "pages 1");
    Book(QStringLiteral("c.mobi"), "pages 1");
    WhenBarShows(QStringLiteral("Processing: a.mobi"), [&] { delete form.ListView1->topLevelItem(2); });
    form.PushButton2_Click();
    EXPECT_EQ(ConverterStarts(), (QStringList{a, b}));
    EXPECT_EQ(Messages().last(), QStringLiteral("Done."));
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("Form1.PushButton2_Click at line 126")));
}

TEST_F(Run, OnlyDeadRunFoldersOfItsOwnNamingAreCleared)
{
    // What a user keeps in TEMP under the names the converter once used stays as it is.
    for (const char* name : {"calibre/keep.txt", "calibre.zip", "converted.pdf", "ps/current-001.jpg",
                             "brindlework-run-other/keep.txt"})
        root.WriteFile(QStringLiteral("work/") + QLatin1String(name), "mine");
    // A run that died left its folder, with its lock free.
    root.WriteFile(QStringLiteral("work/brindlework-run-Ab12Cd/calibre/ebook-convert"), "left by a dead run");
    Book(QStringLiteral("a.mobi"), "pages 1");
    form.PushButton2_Click();
    EXPECT_EQ(Images(out.Path()), QStringList{QStringLiteral("a-001.jpg")});
    EXPECT_EQ(WorkEntries(), (QStringList{QStringLiteral("brindlework-run-other"), QStringLiteral("calibre"),
                                          QStringLiteral("calibre.zip"), QStringLiteral("converted.pdf"),
                                          QStringLiteral("ps")}));
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("/ps/current-001.jpg")));
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("/calibre/keep.txt")));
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
    const QString reason = QStringLiteral(" - the converter could not be written: File too large");
    EXPECT_EQ(Messages().last().toStdString(), (QStringLiteral("Done.\n\nNot converted (2 of 2):\n") + a + reason + QLatin1Char('\n') + b + reason).toStdString());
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
    EXPECT_TRUE(seen.contains(qMakePair(0.0, QStringLiteral("Processing.. please wait patiently.."))));
    EXPECT_TRUE(seen.contains(qMakePair(1.0 / 3 * 100, QStringLiteral("Processing: a.mobi"))));
    EXPECT_TRUE(seen.contains(qMakePair(2.0 / 3 * 100, QStringLiteral("Processing: b.mobi"))));
    EXPECT_TRUE(seen.contains(qMakePair(100.0, QStringLiteral("Processing: c.mobi"))));
}

TEST(WorkFolder, ARelativeTempFallsBackToTheCacheFolder)
{
    const TestFolder cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.Path()));
    qputenv("TEMP", "relative/work");
    EXPECT_EQ(WorkFolder(), cache / QStringLiteral("brindlework"));
    qunsetenv("TEMP");
}

TEST(RunMessage, DoneAloneOrWithTheFailures)
{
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
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}

// The converter's process id, once the stand-in has written it.
pid_t ConverterPid(const TestFolder& folder)
{
    QFile pidFile(folder / QStringLiteral("a.mobi.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pidFile.readAll().trimmed().toInt();
}

bool EndsWithin(pid_t pid, int milliseconds)
{
    QElapsedTimer t;
    t.start();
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
    p.start(QStringLiteral(CLOSE_MID_RUN), {folder.Path()});
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_LT(whole.elapsed(), 10000) << "the program did not wait for the sleeping converter";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    const pid_t converter = ConverterPid(folder);
    ASSERT_GT(converter, 0);
    EXPECT_TRUE(EndsWithin(converter, 1000)) << "the converter went with the program";
    EXPECT_EQ(Entries(folder / QStringLiteral("work")), QStringList()) << "the run folder went too";
}

TEST(Closing, TerminationSignalMidRunLeavesNoProcessAndNoRunFolder)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        TestFolder folder;
        QProcess p;
        p.start(QStringLiteral(CLOSE_MID_RUN), {folder.Path(), QStringLiteral("wait")});
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (ConverterPid(folder) == 0 && t.elapsed() < 10000)
            QThread::msleep(10);
        const pid_t converter = ConverterPid(folder);
        ASSERT_GT(converter, 0);
        ASSERT_EQ(Entries(folder / QStringLiteral("work")).size(), 1) << "the run folder while the run works";
        ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        EXPECT_EQ(p.exitCode(), signal);
        EXPECT_TRUE(EndsWithin(converter, 1000)) << "the converter's group was ended";
        EXPECT_EQ(Entries(folder / QStringLiteral("work")), QStringList()) << "the run folder was removed";
    }
}
