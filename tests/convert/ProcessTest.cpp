// Starting a program and waiting for it: exit codes, start errors, the bar's waiting count and creep.
#include "controls/ProgressBar.h"
#include "convert/modProcess.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>

#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// The script runs under /bin/sh -c; the last two members of the command line are left empty.
launch::CommandLine Sh(const QString& script) { return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, {}, {}}; }

// Waits that count polls poll every 2 ms, so that hundreds of polls pass quickly.
using ShortPolls = ::testing::Test;
// Passed as the last argument of ShellAndWait, the poll interval in milliseconds.
constexpr int ShortPoll = 2;

// Records what the bar shows, and ends the child once the waiting count reaches `stopAt`.
struct BarWatch {
    // On every Changed signal it records the text, and records the value only when it differs from
    // the last one recorded. Once the text ends with stopText it creates stopFile, which the
    // test's shell loop waits for before exiting.
    BarWatch(ProgressBar& bar, const QString& stopFile, const QString& stopText) : bar(bar)
    {
        QObject::connect(&bar, &ProgressBar::Changed, [this, stopFile, stopText] {
            texts << this->bar.Text();
            // Keeping only distinct successive values turns the record into the steps of the
            // creep. For example, 100, 100, 110 is kept as 100, 110.
            if (values.isEmpty() || values.last() != this->bar.Value())
                values << this->bar.Value();
            if (this->bar.Text().endsWith(stopText))
                QFile(stopFile).open(QIODevice::WriteOnly);
        });
    }
    ProgressBar& bar;
    QStringList texts;
    QList<double> values;
};

} // namespace

TEST_F(ShortPolls, ReturnsTheExitCodeAfterTheChildEnds)
{
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(ShellAndWait(Sh(QStringLiteral("sleep 0.5; exit 7")), 0), 7);
    // The child sleeps half a second, so returning sooner would mean the wait did not wait for it.
    EXPECT_GE(t.elapsed(), 500);
}

TEST_F(ShortPolls, StartErrorsGiveTheNumberPlus0x80040000)
{
    ProgressBar bar;
    bar.SetText(QStringLiteral("Processing: a.mobi"));
    const int32_t result = ShellAndWait({QStringLiteral("/no/such/program"), {}, {}, {}}, 0, &bar,
                                        bar.Text(), 50, 2, {}, ShortPoll);
    // 0x80040000 is -2147221504 as a signed 32-bit value, and adding 53 gives -2147221451.
    EXPECT_EQ(result, -2147221451); // 53 + 0x80040000
    // A failed start puts no waiting text on the bar.
    EXPECT_EQ(bar.Text(), QStringLiteral("Processing: a.mobi"));
    // 0x80040437 + 0x80040000 = 0x100080437, which keeps only its low 32 bits: 0x00080437.
    EXPECT_EQ(modProcess::StartErrorResult(static_cast<int32_t>(0x80040437u)), static_cast<int32_t>(0x00080437u))
        << "wraps in 32 bits";
}

TEST_F(ShortPolls, AQuickChildLeavesTheBarAsItWas)
{
    ProgressBar bar;
    bar.SetText(QStringLiteral("Processing: a.mobi"));
    bar.SetValue(100);
    // The child exits before any waiting text appears, so both the text and the value stay as set.
    EXPECT_EQ(ShellAndWait(Sh(QStringLiteral("exit 0")), 0, &bar, bar.Text(), 100, 1, {}, ShortPoll), 0);
    EXPECT_EQ(bar.Text(), QStringLiteral("Processing: a.mobi"));
    EXPECT_EQ(bar.Value(), 100.0);
}

// From the cases: the value creeps by 10 with n = 1 and by 2 with n = 4, and not at all with n =
// 20 or 21. With an empty starting text the waiting text has no ", " prefix and the bar ends at
// "Progress Bar".
TEST_F(ShortPolls, WaitingCountAndCreepingValue)
{
    struct Case {
        QString barText;
        int32_t start, n;
        QList<double> values; // the bar's values while the count reaches 300
        QString firstWaitText, textAfter;
    } cases[] = {
        {QStringLiteral("Processing: a.mobi"), 100, 1, {100, 110, 120},
         QStringLiteral("Processing: a.mobi, Please wait.. 0"), QStringLiteral("Processing: a.mobi")},
        {QString(), 25, 4, {25, 27, 29}, QStringLiteral("Please wait.. 0"), QStringLiteral("Progress Bar")},
        {QStringLiteral("x"), 5, 20, {5}, QStringLiteral("x, Please wait.. 0"), QStringLiteral("x")},
        {QStringLiteral("x"), 95, 21, {95}, QStringLiteral("x, Please wait.. 0"), QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // The process id keeps concurrent test processes from sharing a stop file. Removing it
        // first stops a leftover from ending the child at once.
        const QString stop = QStringLiteral("%1/stop-%2").arg(QDir::tempPath()).arg(getpid());
        QFile::remove(stop);
        ProgressBar bar;
        bar.SetText(c.barText);
        bar.SetValue(c.start);
        BarWatch watch(bar, stop, QStringLiteral("Please wait.. 300"));
        // The shell checks for the stop file every 10 ms and exits 4, so the 4 expected below is
        // the child's own exit code.
        const int32_t code = ShellAndWait(Sh(QStringLiteral("while [ ! -e '%1' ]; do sleep 0.01; done; exit 4").arg(stop)),
                                          0, &bar, c.barText, c.start, c.n, {}, ShortPoll);
        QFile::remove(stop);
        EXPECT_EQ(code, 4);
        ASSERT_FALSE(watch.texts.isEmpty());
        EXPECT_EQ(watch.texts.first(), c.firstWaitText);
        // chopped(1) drops the final "0" of the first waiting text, so this looks for the same
        // text at count 150.
        EXPECT_TRUE(watch.texts.contains(c.firstWaitText.chopped(1) + QStringLiteral("150")));
        // Only the first values are compared, the ones seen while the count was still reaching
        // 300.
        EXPECT_EQ(watch.values.mid(0, c.values.size()), c.values);
        EXPECT_EQ(bar.Text(), c.textAfter);
    }
}

// The child is stopped at count 1650, well after the creep has reached 95, so the last value shows
// it held there. Seeing 90 shows it got there in steps of 5.
TEST_F(ShortPolls, CreepStopsAtTheLimit)
{
    // n = 2 from 50: step 5, limit 95; after 9 * 150 polls the value would pass it.
    const QString stop = QStringLiteral("%1/stop-limit-%2").arg(QDir::tempPath()).arg(getpid());
    QFile::remove(stop);
    ProgressBar bar;
    BarWatch watch(bar, stop, QStringLiteral("Please wait.. 1650"));
    ShellAndWait(Sh(QStringLiteral("while [ ! -e '%1' ]; do sleep 0.01; done").arg(stop)), 0, &bar, QString(), 50, 2, {}, 0);
    QFile::remove(stop);
    EXPECT_EQ(watch.values.last(), 95.0);
    EXPECT_TRUE(watch.values.contains(90.0));
}

TEST(Waiting, EndsWhenTheChildEndsNotAtTheNextPoll)
{
    QElapsedTimer t;
    t.start();
    // The poll interval is 5000 ms and the child ends after 0.1 s. A result within 2.5 s shows the
    // wait returns before the next poll would be due.
    EXPECT_EQ(ShellAndWait(Sh(QStringLiteral("sleep 0.1; exit 3")), 0, nullptr, {}, 0, 1, {}, 5000), 3);
    EXPECT_LT(t.elapsed(), 2500);
}

TEST(WindowMode, OutOfRangeBecomesSix)
{
    // Given values above 6 or below 0 become 6; 0, 3 and 6 pass through unchanged.
    for (auto [given, expected] : {std::pair{7, 6}, {-1, 6}, {0, 0}, {6, 6}, {3, 3}})
        EXPECT_EQ(modProcess::NormalWindowMode(given), expected);
}
