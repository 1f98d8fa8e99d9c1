// The batch command with several books at once (--jobs): the same lines in the same order, the
// same exit status and the same images, byte for byte, as one book after the other; a signal
// mid-run still ends every child and removes the run folder.
#include "support/TestFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString samples = QStringLiteral(BRINDLE_APP_DIR "/Samples/");

struct Result {
    int status = -1;
    QByteArray out, err;
};

class Jobs : public ::testing::Test {
protected:
    void SetUp() override { QDir().mkpath(work.Path()); }

    void Start(QProcess& p, const QStringList& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("TEMP"), work.Path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(books.Path());
        p.start(QStringLiteral(BRINDLEWORK), QStringList{QStringLiteral("--convert")} + args);
    }
    Result Run(const QStringList& args) const
    {
        QProcess p;
        Start(p, args);
        EXPECT_TRUE(p.waitForFinished(300000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }
    // Every file below `folder` with its bytes, but for the record of the pages placed (it holds
    // each file's serial number and time).
    static QMap<QString, QByteArray> Files(const QString& folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.fileName().endsWith(QLatin1String(".brindlework-pages")) && f.open(QIODevice::ReadOnly))
                files.insert(QDir(folder).relativeFilePath(f.fileName()), f.readAll());
        }
        return files;
    }
    QStringList WorkEntries() const
    {
        return QDir(work.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    TestFolder books, out, work;
};

} // namespace

TEST_F(Jobs, TheSameLinesStatusAndImagesWhateverTheNumberOfJobs)
{
    // Good books with failures between them, two of one name: the line order, the " (2)" and the
    // exit status must not depend on which book finishes first.
    QFile whole(samples + QStringLiteral("Gull Point Light.mobi"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString broken = books.WriteFile(QStringLiteral("broken.azw3"), whole.read(4000));
    const QString again = books.MakeFolder(QStringLiteral("again")) + QStringLiteral("/Die Uhrmacherin.mobi");
    ASSERT_TRUE(QFile::copy(samples + QStringLiteral("Le jardin en hiver.mobi"), again));
    const QStringList list{samples + QStringLiteral("Gull Point Light.mobi"), broken,
                           samples + QStringLiteral("Die Uhrmacherin.mobi"), books / QStringLiteral("missing.mobi"),
                           again, samples + QStringLiteral("Le jardin en hiver.mobi")};
    const QStringList fast{QStringLiteral("--dpi"), QStringLiteral("50"), QStringLiteral("--to")};

    const Result one = Run(fast + QStringList{out / QStringLiteral("1"), QStringLiteral("--jobs"), QStringLiteral("1")} + list);
    ASSERT_EQ(one.status, 1) << one.err.toStdString();
    ASSERT_EQ(one.out.count('\n'), 6) << one.out.toStdString();
    ASSERT_TRUE(one.out.startsWith("FAILED " + QFile::encodeName(books / QStringLiteral("missing.mobi"))));
    const QMap<QString, QByteArray> images = Files(out / QStringLiteral("1"));
    ASSERT_TRUE(images.contains(QStringLiteral("Die Uhrmacherin (2)-001.jpg"))) << images.keys().join(' ').toStdString();
    for (const char* jobs : {"2", "3"}) {
        SCOPED_TRACE(jobs);
        const QString folder = out / QLatin1String(jobs);
        const Result r = Run(fast + QStringList{folder, QStringLiteral("--jobs"), QLatin1String(jobs)} + list);
        EXPECT_EQ(r.status, one.status);
        EXPECT_EQ(r.out, one.out);
        EXPECT_TRUE(Files(folder) == images) << "the images differ from those of one job";
    }
    EXPECT_EQ(WorkEntries(), QStringList());
}

TEST_F(Jobs, AWrongNumberOfJobsIsAWrongCommandLine)
{
    const QString book = samples + QStringLiteral("Le jardin en hiver.mobi");
    for (const QStringList& args : {QStringList{QStringLiteral("--jobs"), QStringLiteral("0"), book},
                                    QStringList{QStringLiteral("--jobs=-2"), book},
                                    QStringList{QStringLiteral("--jobs"), QStringLiteral("two"), book},
                                    QStringList{QStringLiteral("--jobs"), QStringLiteral("65"), book},
                                    QStringList{book, QStringLiteral("--jobs")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("brindlework: ") && r.err.contains("--jobs")) << r.err.toStdString();
    }
    EXPECT_EQ(Files(books.Path()), (QMap<QString, QByteArray>())) << "nothing was converted";
}

namespace {

// The processes whose command line names `text`.
QList<int> ProcessesNaming(const QByteArray& text)
{
    QList<int> found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text))
            found.append(pid.toInt());
    }
    return found;
}

} // namespace

TEST_F(Jobs, ASignalMidRunEndsEveryChildAndRemovesTheRunFolder)
{
    QStringList many;
    for (int k = 1; k <= 8; ++k) {
        many.append(books / QStringLiteral("book%1.mobi").arg(k));
        ASSERT_TRUE(QFile::copy(samples + QStringLiteral("Gull Point Light.mobi"), many.back()));
    }
    QProcess p;
    Start(p, QStringList{QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--to"), out.Path()} + many);
    // Interrupted once the first book is done, with two books at work.
    ASSERT_TRUE(p.waitForReadyRead(120000));
    ASSERT_TRUE(p.readLine().startsWith("OK "));
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(WorkEntries(), QStringList());
    // The converters and renderers ran with the run folder in their command lines or folders.
    QElapsedTimer t;
    t.start();
    while (!ProcessesNaming(QFile::encodeName(work.Path())).isEmpty() && t.elapsed() < 3000)
        QThread::msleep(20);
    EXPECT_EQ(ProcessesNaming(QFile::encodeName(work.Path())), QList<int>()) << "a child outlived the run";
}
