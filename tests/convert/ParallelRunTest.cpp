// Runs that work on several books at once, with stand-ins for the converter and the page script:
// what the host hears (lines in list order, one book shown at a time) and what lands in the
// folder is the same as one book after the other.
#include "FakeTools.h"
#include "app/Form1.h"
#include "controls/ListView.h"
#include "controls/ProgressBar.h"
#include "convert/ConversionRun.h"
#include "convert/PDF.h"
#include "platform/ErrorReport.h"
#include "support/FakeDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QThread>

#include <sys/stat.h>

namespace {

// A host as the batch command is one: no bar, `jobs` books at once; it records what it is told.
class RecordingHost : public RunHost {
public:
    RecordingHost(const QStringList& books, int32_t jobs, bool rendersAhead)
        : books(books), jobs(jobs), rendersAhead(rendersAhead)
    {
    }
    QStringList Books() override { return books; }
    void KeepAlive() override {}
    ProgressBar* Bar() override { return nullptr; }
    int32_t Jobs() override { return jobs; }
    bool RendersAhead() override { return rendersAhead; }
    void BookStarted(int32_t i, int32_t n, const QString& source) override
    {
        events << QStringLiteral("start %1/%2 %3").arg(i).arg(n).arg(source);
        shown = source;
    }
    void PageRendered(int page, int pageCount) override
    {
        pagesOf[shown] = qMakePair(page, pageCount);
    }
    void BookEnded(const QString& source, int pages, const QString& reason) override
    {
        events << (reason.isEmpty() ? QStringLiteral("OK %1 %2").arg(source).arg(pages)
                                    : QStringLiteral("FAILED %1 - %2").arg(source, reason));
        if (onEnded)
            onEnded(source);
    }

    QStringList books;
    int32_t jobs;
    bool rendersAhead;
    QStringList events;
    QString shown;
    QMap<QString, QPair<int, int>> pagesOf;
    std::function<void(const QString&)> onEnded;
};

class ParallelRun : public StandInInstallation {
protected:
    RunOutcome Convert(RecordingHost& host)
    {
        RunDestination destination;
        destination.Folder = out.Path();
        StepRunner r(QStringLiteral("Test"), QStringLiteral("ParallelRun"), &dialogs);
        const RunOutcome outcome = ConvertBooks(host, destination, r, install);
        // A run's failures are its lines: an error report here means a step of the run itself
        // failed (the installation, the run folder).
        for (const MsgBoxCall& box : std::as_const(dialogs.MsgBoxes))
            ADD_FAILURE() << "message box: " << box.Prompt.toStdString();
        return outcome;
    }
    // The lines of a stand-in's log: order.log beside the work folder, settings.log in the program folder.
    static QStringList LogLines(const QString& path)
    {
        QFile log(path);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Waits (a few seconds at most) for the converter of `book` to have started.
    bool ConverterStarted(const QString& book) const
    {
        QElapsedTimer t;
        t.start();
        while (!LogLines(root / QStringLiteral("order.log")).contains(book) && t.elapsed() < 5000)
            QThread::msleep(10);
        return LogLines(root / QStringLiteral("order.log")).contains(book);
    }
    QStringList Snapshot() const
    {
        QStringList entries;
        const auto all = FolderSnapshot(out.Path());
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (!it.key().startsWith(QLatin1String(".brindlework-pages")))
                entries << it.key() + QLatin1Char('=') + QString::fromUtf8(it.value());
        return entries;
    }

    TestFolder books, out;
};

} // namespace

TEST_F(ParallelRun, LinesComeInListOrderWithFailuresMixedIn)
{
    // The first book is slow, so later books finish first; their lines still wait for it.
    const QString slow = WriteBook(books, QStringLiteral("slow.mobi"), "slow 3");
    const QString bad = WriteBook(books, QStringLiteral("bad.mobi"), "fail");
    const QString fast = WriteBook(books, QStringLiteral("fast.mobi"), "pages 2");
    const QString fifo = books / QStringLiteral("fifo.mobi");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString broken = WriteBook(books, QStringLiteral("broken.mobi"), "broken");
    const QString silent = WriteBook(books, QStringLiteral("silent.mobi"), "silent");
    const QString last = WriteBook(books, QStringLiteral("last.mobi"), "pages 1");
    const QStringList list{slow, bad, fast, fifo, broken, silent, last};

    RecordingHost alone(list, 1, true);
    const RunOutcome one = Convert(alone);
    const QStringList oneAtATime = Snapshot();
    ASSERT_EQ(oneAtATime.size(), 6);
    QDir(out.Path()).removeRecursively();
    QDir().mkpath(out.Path());
    QFile::remove(root / QStringLiteral("order.log"));

    RecordingHost three(list, 3, true);
    bool overlapped = false;
    three.onEnded = [&](const QString& source) {
        // The run waits in this call: converters seen now were started before the slow book ended.
        if (source == slow)
            overlapped = ConverterStarted(bad) && ConverterStarted(fast);
    };
    const RunOutcome parallel = Convert(three);

    EXPECT_EQ(three.events, alone.events);
    EXPECT_EQ(parallel.Failures, one.Failures);
    EXPECT_EQ(parallel.Failures.size(), 4);
    EXPECT_EQ(Snapshot(), oneAtATime) << "the same images, the same bytes";
    // The books after the slow one converted while it did: three at once.
    EXPECT_TRUE(overlapped);
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(ParallelRun, SameNamesGetTheirNumbersInListOrder)
{
    // The first x is the slowest: it still keeps the plain name, the later ones " (2)" and " (3)".
    const QStringList list{WriteBook(books, QStringLiteral("a/x.mobi"), "slow 3"),
                           WriteBook(books, QStringLiteral("b/x.mobi"), "pages 1"),
                           WriteBook(books, QStringLiteral("c/x.azw3"), "pages 2")};
    RecordingHost host(list, 3, true);
    const RunOutcome outcome = Convert(host);
    EXPECT_EQ(outcome.Failures, QStringList());
    EXPECT_EQ(QDir(out.Path()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("x (2)-001.jpg"), QStringLiteral("x (3)-001.jpg"), QStringLiteral("x (3)-002.jpg"),
                           QStringLiteral("x-001.jpg"), QStringLiteral("x-002.jpg"), QStringLiteral("x-003.jpg")}));
    QFile third(out / QStringLiteral("x-003.jpg"));
    ASSERT_TRUE(third.open(QIODevice::ReadOnly));
    EXPECT_EQ(third.readAll(), QByteArray("page 3 of 3\n"));
}

TEST_F(ParallelRun, WithoutRenderingAheadTheNextConverterRunsWhileTheShownBookRenders)
{
    const QString a = WriteBook(books, QStringLiteral("a.mobi"), "pages 2");
    const QString b = WriteBook(books, QStringLiteral("b.mobi"), "pages 1");
    const QString c = WriteBook(books, QStringLiteral("c.mobi"), "pages 1");
    RecordingHost host({a, b, c}, 2, false);
    bool bConverting = false;
    QStringList rendersWhenAEnded;
    host.onEnded = [&](const QString& source) {
        if (source != a)
            return;
        // The run waits in this call: b's converter can only have been started before a ended.
        bConverting = ConverterStarted(b);
        rendersWhenAEnded = LogLines(program / QStringLiteral("settings.log"));
    };
    const RunOutcome outcome = Convert(host);
    EXPECT_EQ(outcome.Failures, QStringList());
    EXPECT_TRUE(bConverting) << "b's converter did not overlap a";
    EXPECT_EQ(rendersWhenAEnded.size(), 1) << "only the shown book renders";
    EXPECT_EQ(host.pagesOf.value(a), qMakePair(2, 2));
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("start 1/3 ") + a, QStringLiteral("OK ") + a + QStringLiteral(" 2"),
                                        QStringLiteral("start 2/3 ") + b, QStringLiteral("OK ") + b + QStringLiteral(" 1"),
                                        QStringLiteral("start 3/3 ") + c, QStringLiteral("OK ") + c + QStringLiteral(" 1")}));
}

TEST_F(ParallelRun, TheWindowConvertsTheNextBookWhileTheShownOneRendersAndItsBarFollowsOneBook)
{
    Form1 form{install};
    form.ListView1->AddColumn(QStringLiteral("MOBI File(s)"));
    form.Text1->setText(out.Path());
    const QString a = WriteBook(books, QStringLiteral("a.mobi"), "pages 2");
    const QString b = WriteBook(books, QStringLiteral("b.mobi"), "pages 1");
    form.ListView1->Append(a);
    form.ListView1->Append(b);
    QStringList texts;
    bool checked = false, overlapped = false;
    QObject::connect(form.ProgressBar1, &ProgressBar::Changed, [&] {
        const QString text = form.ProgressBar1->Text();
        if (texts.isEmpty() || texts.last() != text)
            texts << text;
        // The run waits in this call: b's converter can only have been started before.
        if (!checked && text.startsWith(QStringLiteral("Processing: a.mobi, page "))) {
            checked = true;
            overlapped = ConverterStarted(b);
        }
    });
    form.PushButton2_Click();
    EXPECT_TRUE(overlapped) << "b's converter did not run while a's pages rendered";
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    EXPECT_EQ(dialogs.MsgBoxes[0].Prompt, QStringLiteral("Done."));
    // a's texts, then b's: never a text of a once b is shown.
    const qsizetype lastOfA = texts.lastIndexOf(QStringLiteral("Processing: a.mobi, page 2 of 2"));
    const qsizetype firstOfB = texts.indexOf(QStringLiteral("Processing: b.mobi"));
    EXPECT_GT(lastOfA, 0) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(firstOfB, lastOfA) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts.last(), QStringLiteral("Progress Bar"));
}

namespace {

// Places COUNT pages of "x" into `folder` the way a run working on several books does, from book
// slot 2 of a run folder in `work`, killed at placement step `killAt` (0: not); answers whether it
// was killed.
bool PlaceFromSlot(const QString& work, const QString& folder, int count, int killAt)
{
    QProcess p;
    p.start(QStringLiteral(PLACE_PAGES), {work, folder, QStringLiteral("x"), QString::number(count),
                                          QString::number(killAt), QStringLiteral("2")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.exitStatus() == QProcess::CrashExit;
}

// The folder as the user sees it: the record of the pages placed holds file serial numbers and
// times, which differ from one placement to another.
QMap<QString, QByteArray> UsersView(const QString& folder)
{
    QMap<QString, QByteArray> entries = FolderSnapshot(folder);
    entries.remove(QStringLiteral(".brindlework-pages"));
    return entries;
}

} // namespace

TEST_F(ParallelRun, APlacementCutShortInABookSlotIsPutRightWhenTheNextRunStarts)
{
    // An earlier book of 4 pages under a new one of 2, with the user's notes beside them; the new
    // placement is killed at every step in turn. The next run's start must leave the folder as it
    // was or with the new book whole, never half placed.
    TestFolder scratch, whole;
    const auto earlier = [&](const QString& folder) {
        ASSERT_FALSE(PlaceFromSlot(scratch.Path(), folder, 4, 0));
        QFile notes(folder + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("the user's notes");
    };
    earlier(whole.Path());
    ASSERT_FALSE(PlaceFromSlot(scratch.Path(), whole.Path(), 2, 0));
    const QMap<QString, QByteArray> placed = UsersView(whole.Path());
    ASSERT_TRUE(placed.contains(QStringLiteral("x-002.jpg")) && !placed.contains(QStringLiteral("x-003.jpg")));

    for (int k = 1;; ++k) {
        ASSERT_LT(k, 100);
        SCOPED_TRACE(QStringLiteral("killed at step %1").arg(k).toStdString());
        QDir(out.Path()).removeRecursively();
        QDir().mkpath(out.Path());
        earlier(out.Path());
        const QMap<QString, QByteArray> was = UsersView(out.Path());
        if (!PlaceFromSlot(work, out.Path(), 2, k))
            break;
        RecordingHost next({}, 2, true);
        Convert(next);
        const QMap<QString, QByteArray> is = UsersView(out.Path());
        EXPECT_TRUE(is == was || is == placed) << QStringList(is.keys()).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}
