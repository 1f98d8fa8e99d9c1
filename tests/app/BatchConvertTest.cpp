// Whole batch runs of the real program on a sample book, without a display: loose images, a
// folder per book, CBZ archives, a book that fails among good ones.
#include "convert/PDF.h"
#include "platform/Settings.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

const QString sample = QStringLiteral(BRINDLE_APP_DIR "/Samples/Gull Point Light.mobi");
// Two more books that differ from the first, used where runs or pages of different books must be
// told apart.
const QString otherSample = QStringLiteral(BRINDLE_APP_DIR "/Samples/Die Uhrmacherin.mobi");
const QString thirdSample = QStringLiteral(BRINDLE_APP_DIR "/Samples/Le jardin en hiver.mobi");

// status is the exit code of a normal exit, or -1 when the run ended by a crash or a signal; out
// and err hold the program's standard output and standard error as text.
struct Result {
    int status = -1;
    QString out, err;
};

class BatchConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The book lies two folders below books and has an upper-case extension, so a scan of
        // shelf must descend into inner and match the extension regardless of case; the cover
        // image next to it is not a book format and must produce no line.
        book = books.MakeFolder(QStringLiteral("shelf/inner")) + QStringLiteral("/Gull Point Light.MOBI");
        ASSERT_TRUE(QFile::copy(sample, book));
        books.WriteFile(QStringLiteral("shelf/cover.jpg")); // no book format
        // Makes sure the TEMP folder exists, because WorkFolder uses TEMP only when it is an
        // existing folder of the user's.
        QDir().mkpath(work.Path());
    }

    // The environment of a run: no display and a private work folder.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing the display variables makes the program run headless; removing the PDF2JPG_
        // variables keeps the tester's own renderer settings from changing the page size or
        // quality.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PDF2JPG_DPI", "PDF2JPG_QUALITY"})
            env.remove(QLatin1String(name));
        // TEMP points at the test's own work folder, so a test can check afterwards that the run
        // left nothing in it.
        env.insert(QStringLiteral("TEMP"), work.Path());
        return env;
    }

    // Runs the program in `folder` with no display and a private work folder.
    Result Run(const QStringList& args, const QString& folder, QProcessEnvironment env = {})
    {
        // An empty environment means the caller gave none, and the standard one is used.
        if (env.isEmpty())
            env = Environment();
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral(BRINDLEWORK), QStringList{QStringLiteral("--convert")} + args);
        // Five minutes are allowed, since a run renders whole books.
        EXPECT_TRUE(p.waitForFinished(300000));
        Result r;
        // A crash exit gives -1, so a test that expects 0 or 1 fails on it instead of reading an
        // exit code that means nothing.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // The page count the OK line of `path` gives, or -1.
    static int OkPages(const Result& r, const QString& path)
    {
        // The path is escaped so that its spaces and dots match literally. With the multiline
        // option, ^ and $ match at each line, so the OK line can come anywhere in the output. For
        // example, "OK /b/shelf/inner/Gull Point Light.MOBI -> 12 pages" gives 12.
        const auto m = QRegularExpression(QStringLiteral("^OK ") + QRegularExpression::escape(path) +
                                          QStringLiteral(" -> (\\d+) pages$"),
                                          QRegularExpression::MultilineOption)
                           .match(r.out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // Every file below `folder`, relative to it, but for the records of the pages placed in each
    // folder (".brindlework-pages").
    static QStringList FilesBelow(const QString& folder)
    {
        QStringList files;
        // Hidden files are included, so a leftover temporary file would appear in the list and
        // fail the comparison.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const QString file = QDir(folder).relativeFilePath(it.next()); !file.endsWith(QLatin1String(".brindlework-pages")))
                files.append(file);
        files.sort();
        return files;
    }

    // The names PageImageName gives for pages 1 to pages, in page order. FilesBelow sorts its
    // list, so an equal comparison also requires these names to sort in page order.
    static QStringList PageNames(const QString& prefix, int pages)
    {
        QStringList names;
        for (int page = 1; page <= pages; ++page)
            names.append(PageImageName(prefix, page, pages));
        return names;
    }

    // books holds the inputs, out is the working folder where loose pages land, and work is the
    // folder TEMP points at.
    TestFolder books, out, work;
    QString book;
};

TEST_F(BatchConvert, LooseImagesIntoTheCurrentFolderAndNoSettingsTouched)
{
    // Scanning shelf finds only the book. The single output line shows that the cover image was
    // passed over without a line of its own.
    const Result r = Run({books / QStringLiteral("shelf")}, out.Path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const int pages = OkPages(r, book);
    ASSERT_GT(pages, 1) << r.out.toStdString();
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(FilesBelow(out.Path()), PageNames(QStringLiteral("Gull Point Light"), pages));
    EXPECT_FALSE(QImage(out / PageImageName(QStringLiteral("Gull Point Light"), 1, pages)).isNull());
    // The run folder went, and the window's settings were neither read into being nor written.
    EXPECT_EQ(QDir(work.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
}

TEST_F(BatchConvert, FolderPerBookWithResolutionAndQuality)
{
    // A first run at the default resolution gives the reference page. The check below expects it
    // to be twice as wide as the 75 dpi page, within 2 pixels of rounding.
    const Result loose = Run({book}, out.Path());
    ASSERT_EQ(loose.status, 0) << loose.err.toStdString();
    const int pages = OkPages(loose, book);
    const QImage at150(out / PageImageName(QStringLiteral("Gull Point Light"), 1, pages));

    // The run starts in books, so the loose run's pages in out are not touched. The --to folder
    // does not exist yet, and the pages go into a folder named after the book below it.
    const Result r = Run({QStringLiteral("--folder-per-book"), QStringLiteral("--dpi"), QStringLiteral("75"),
                          QStringLiteral("--quality"), QStringLiteral("30"), QStringLiteral("--to"),
                          out / QStringLiteral("new/dest"), book},
                         books.Path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(OkPages(r, book), pages);
    const QString folder = out / QStringLiteral("new/dest/Gull Point Light");
    EXPECT_EQ(FilesBelow(folder), PageNames(QStringLiteral("Gull Point Light"), pages));
    const QImage at75(folder + QLatin1Char('/') + PageImageName(QStringLiteral("Gull Point Light"), 1, pages));
    EXPECT_NEAR(at75.width() * 2, at150.width(), 2);
    // Quality 30 with fewer pixels must give a smaller file than the first page of the default
    // run.
    EXPECT_LT(QFileInfo(folder + QStringLiteral("/") + PageImageName(QStringLiteral("Gull Point Light"), 1, pages)).size(),
              QFileInfo(out / PageImageName(QStringLiteral("Gull Point Light"), 1, pages)).size());
}

TEST_F(BatchConvert, CbzHoldsThePagesInOrderAndNoLooseImages)
{
    // --beside puts the archive next to the book, so the working folder out must stay empty.
    const Result r = Run({QStringLiteral("--cbz"), QStringLiteral("--beside"), book}, out.Path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const int pages = OkPages(r, book);
    ASSERT_GT(pages, 1);
    const QString inner = books / QStringLiteral("shelf/inner");
    EXPECT_EQ(FilesBelow(inner), (QStringList{QStringLiteral("Gull Point Light.MOBI"), QStringLiteral("Gull Point Light.cbz")}));
    EXPECT_EQ(FilesBelow(out.Path()), QStringList());

    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(inner + QStringLiteral("/Gull Point Light.cbz")).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr) << error;
    QStringList members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st), 0);
        members.append(QString::fromUtf8(st.name));
        // Each member must be stored without compression and hold a whole JPEG that decodes.
        EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
        QByteArray bytes(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(zip_fread(f, bytes.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(f);
        EXPECT_FALSE(QImage::fromData(bytes, "JPG").isNull()) << st.name;
    }
    zip_close(zip);
    // The members are compared in archive order, not sorted, so the archive must list the pages in
    // page order.
    EXPECT_EQ(members, PageNames(QStringLiteral("Gull Point Light"), pages));
}

TEST_F(BatchConvert, OneBookOfTwoFailingEndsWithOne)
{
    QFile whole(sample);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // A truncated copy of the sample, its first 4000 bytes, given a book extension.
    const QString broken = books.WriteFile(QStringLiteral("broken.azw3"), whole.read(4000));
    const Result r = Run({QStringLiteral("--cbz"), book, broken}, out.Path());
    // One failing book makes the whole run end with 1, yet the good book is still converted, and
    // its archive is the only file in out.
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_GT(OkPages(r, book), 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("^FAILED ") + QRegularExpression::escape(broken) +
                                                  QStringLiteral(" - the converter failed: .+$"),
                                                  QRegularExpression::MultilineOption)))
        << r.out.toStdString();
    EXPECT_EQ(FilesBelow(out.Path()), QStringList{QStringLiteral("Gull Point Light.cbz")});
}

TEST_F(BatchConvert, InterruptedRunRemovesItsRunFolder)
{
    // Twenty copies make the run long enough to be interrupted after the first book.
    QStringList many;
    for (int k = 1; k <= 20; ++k) {
        many.append(books / QStringLiteral("book%1.mobi").arg(k));
        ASSERT_TRUE(QFile::copy(sample, many.back()));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("TEMP"), work.Path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(out.Path());
    p.start(QStringLiteral(BRINDLEWORK), QStringList{QStringLiteral("--convert")} + many);
    // Interrupted once the first book is done, with the run well under way.
    ASSERT_TRUE(p.waitForReadyRead(120000));
    // The first OK line shows one book is done while the others are still queued.
    ASSERT_TRUE(p.readLine().startsWith("OK "));
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    // Ending by SIGINT is reported by QProcess as a crash exit. The last book never got its line,
    // and the run folder under TEMP must already be gone.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(p.readAllStandardOutput().contains("book20"));
    EXPECT_EQ(QDir(work.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(BatchConvert, AWorkFolderThatCannotBeUsedIsNamedWithoutWindowText)
{
    // The cache folder's "brindlework" is a file, then a link: the work folder cannot be made.
    const QString cache = books.MakeFolder(QStringLiteral("cache"));
    const QString elsewhere = books.MakeFolder(QStringLiteral("elsewhere"));
    // Each case pairs a step that spoils the work folder's place with the reason the program must
    // report.
    struct Case {
        std::function<void()> make;
        QString reason;
    };
    const QString folder = cache + QStringLiteral("/brindlework");
    // The cases run in order: the first leaves a plain file named brindlework, and the second
    // replaces that file with a link to elsewhere.
    for (const Case& c : {Case{[&] { books.WriteFile(QStringLiteral("cache/brindlework")); }, folder + QStringLiteral(": is not a folder")},
                          Case{[&] {
                                   QFile::remove(folder);
                                   QFile::link(elsewhere, folder);
                               },
                               folder + QStringLiteral(": is a symbolic link; the work folder must be a folder of its own")}}) {
        c.make();
        QProcessEnvironment env = Environment();
        // Without TEMP, WorkFolder falls back to XDG_CACHE_HOME, which here is the test's cache
        // folder.
        env.remove(QStringLiteral("TEMP"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        const Result r = Run({book}, out.Path(), env);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, QStringLiteral("FAILED ") + book + QStringLiteral(" - the work folder could not be made: ") + c.reason +
                             QLatin1Char('\n'));
        // The same reason goes to standard error, prefixed with the program name and without any
        // of the window's message text.
        EXPECT_EQ(r.err, QStringLiteral("brindlework: ") + c.reason + QLatin1Char('\n')) << "no window text";
        // elsewhere must stay empty, showing that nothing was written through the link.
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
}

TEST_F(BatchConvert, EveryItemNotConvertedIsNamedAndTheRestConvert)
{
    // A book with a line break in its name, one whose name is not UTF-8 on the command line and
    // one inside a scanned folder, a FIFO, a missing file: only the good books convert.
    const QString lineBreak = books / QStringLiteral("two\nlines.mobi");
    ASSERT_TRUE(QFile::copy(sample, lineBreak));
    // The name holds a byte that is not valid UTF-8. It is made by renaming a copy at the byte
    // level, because Qt file names pass through text.
    const QByteArray latin1 = QFile::encodeName(books.Path()) + "/caf\xe9.mobi";
    ASSERT_TRUE(QFile::copy(sample, QFile::decodeName(QFile::encodeName(books.Path()) + "/placeholder")));
    ASSERT_EQ(::rename(QFile::encodeName(books / QStringLiteral("placeholder")).constData(), latin1.constData()), 0);
    const QString scanned = books.MakeFolder(QStringLiteral("scanned"));
    const QByteArray latin1Inside = QFile::encodeName(scanned) + "/\xff.azw3";
    ASSERT_TRUE(QFile::copy(sample, scanned + QStringLiteral("/placeholder")));
    ASSERT_EQ(::rename(QFile::encodeName(scanned + QStringLiteral("/placeholder")).constData(), latin1Inside.constData()), 0);
    const QString fifo = books / QStringLiteral("fifo.mobi");
    // A FIFO with a book extension, which the program must refuse rather than read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString missing = books / QStringLiteral("nothing-here.mobi");

    // The user's own settings for the renderer do not reach it.
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("PDF2JPG_DPI"), QStringLiteral("abc"));
    // Arguments pass through QProcess as text; the name that is not UTF-8 comes from a shell's glob.
    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(out.Path());
    // In the shell, $0 is the program and $1 the book. The glob "$2"/caf?.mobi is expanded by the
    // shell into the raw bytes of the name. Then come the missing file, the FIFO, the scanned
    // folder and the name with the line break.
    run.start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --convert --dpi 36 \"$1\" \"$2\"/caf?.mobi \"$3\" \"$4\" \"$5\" \"$6\""),
               QStringLiteral(BRINDLEWORK), book, books.Path(), missing, fifo, scanned, lineBreak});
    ASSERT_TRUE(run.waitForFinished(300000));
    const QString lines = QString::fromUtf8(run.readAllStandardOutput());
    EXPECT_EQ(run.exitCode(), 1) << lines.toStdString();
    // Backslashes in the folder path are doubled, as in the program's escaped names, where the
    // bytes that are not UTF-8 appear as \xe9 and \xff.
    const QString escapedDir = QString(books.Path()).replace(QLatin1String("\\"), QLatin1String("\\\\"));
    for (const QString& line :
         {QStringLiteral("FAILED ") + escapedDir + QStringLiteral("/caf\\xe9.mobi - the name is not valid UTF-8"),
          QStringLiteral("FAILED ") + missing + QStringLiteral(" - no such file or folder"),
          QStringLiteral("FAILED ") + fifo + QStringLiteral(" - not a regular file"),
          QStringLiteral("FAILED ") + scanned + QStringLiteral("/\\xff.azw3 - the name is not valid UTF-8")})
        EXPECT_TRUE(lines.split(QLatin1Char('\n')).contains(line)) << line.toStdString() << "\nin\n" << lines.toStdString();
    // OkPages takes a Result, so the output is wrapped in one.
    Result r;
    r.out = lines;
    EXPECT_GT(OkPages(r, book), 1) << lines.toStdString();
    // The line break appears as a backslash and n in the OK line, so each result stays on one
    // line.
    EXPECT_GT(OkPages(r, books / QStringLiteral("two\\nlines.mobi")), 1) << "one line, its line break escaped";
    // 4 FAILED lines (the caf name, the missing file, the FIFO, the file in scanned) plus 2 OK
    // lines (book and the line-break name) give 6.
    EXPECT_EQ(lines.count(QLatin1Char('\n')), 6);
    // The page file keeps the real line break in its name.
    EXPECT_TRUE(QFile::exists(out / QStringLiteral("two\nlines-001.jpg")));
}

TEST_F(BatchConvert, TwoRunsIntoOneFolderNeverMixTheirPages)
{
    // Two different books of one name, converted at once into one folder: afterwards the folder
    // holds one of them whole, page for page as that book converted alone.
    const QString a = books.MakeFolder(QStringLiteral("a")) + QStringLiteral("/book.mobi");
    const QString b = books.MakeFolder(QStringLiteral("b")) + QStringLiteral("/book.mobi");
    ASSERT_TRUE(QFile::copy(sample, a));
    ASSERT_TRUE(QFile::copy(otherSample, b));
    // A low resolution and quality keep the four runs short.
    const QStringList fast{QStringLiteral("--dpi"), QStringLiteral("36"), QStringLiteral("--quality"), QStringLiteral("20")};
    const TestFolder aloneA, aloneB, shared;
    // Each book alone gives the reference pages for that book.
    ASSERT_EQ(Run(fast + QStringList{QStringLiteral("--to"), aloneA.Path(), a}, out.Path()).status, 0);
    ASSERT_EQ(Run(fast + QStringList{QStringLiteral("--to"), aloneB.Path(), b}, out.Path()).status, 0);

    QProcess first, second;
    // Both runs are started before either is waited on, so they convert at the same time into the
    // shared folder.
    for (auto [p, source] : {std::pair{&first, a}, std::pair{&second, b}}) {
        p->setProcessEnvironment(Environment());
        p->setWorkingDirectory(out.Path());
        p->start(QStringLiteral(BRINDLEWORK), QStringList{QStringLiteral("--convert")} + fast +
                                                  QStringList{QStringLiteral("--to"), shared.Path(), source});
    }
    ASSERT_TRUE(first.waitForFinished(300000));
    ASSERT_TRUE(second.waitForFinished(300000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    const QStringList inShared = FilesBelow(shared.Path());
    const QStringList fromA = FilesBelow(aloneA.Path()), fromB = FilesBelow(aloneB.Path());
    // Whichever lone listing the shared folder matches becomes the reference for the byte
    // comparison.
    const QString& alone = inShared == fromA ? aloneA.Path() : aloneB.Path();
    ASSERT_TRUE(inShared == fromA || inShared == fromB) << inShared.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : inShared) {
        QFile page(shared / name), reference(alone + QLatin1Char('/') + name);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly) && reference.open(QIODevice::ReadOnly));
        // Every page must equal the lone run's page byte for byte, so no page of the other book
        // can be mixed in.
        EXPECT_EQ(page.readAll(), reference.readAll()) << name.toStdString();
    }
}

TEST_F(BatchConvert, AClosedOutputStopsTheLinesNotTheRun)
{
    const QString second = books / QStringLiteral("second.mobi"), third = books / QStringLiteral("third.mobi");
    ASSERT_TRUE(QFile::copy(otherSample, second));
    ASSERT_TRUE(QFile::copy(thirdSample, third));
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.setWorkingDirectory(out.Path());
    // head stops reading after one line and closes the pipe. PIPESTATUS[0] is the program's own
    // exit status, not head's.
    p.start(QStringLiteral("/bin/bash"),
            {QStringLiteral("-c"), QStringLiteral("\"$0\" --convert --dpi 36 \"$@\" | head -n1; echo \"status ${PIPESTATUS[0]}\""),
             QStringLiteral(BRINDLEWORK), book, second, third});
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString shown = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("OK "))) << shown.toStdString();
    // Status 0 shows that the closed output did not end the run, and the first pages of all three
    // books exist.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("status 0\n"))) << shown.toStdString();
    for (const char* name : {"Gull Point Light-001.jpg", "second-001.jpg", "third-001.jpg"})
        EXPECT_TRUE(QFile::exists(out / QLatin1String(name))) << name;
    EXPECT_EQ(QDir(work.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(BatchConvert, AWaitForTheWorkFolderSaysSoAndEndsOnASignal)
{
    // An exclusive flock on the work folder stands for another run using it, and the program must
    // wait.
    const int fd = ::open(QFile::encodeName(work.Path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.setWorkingDirectory(out.Path());
    p.setReadChannel(QProcess::StandardError);
    p.start(QStringLiteral(BRINDLEWORK), {QStringLiteral("--convert"), book});
    QByteArray err;
    // Standard error is read until the waiting message appears or 20 seconds pass with no output.
    while (!err.contains("waiting for") && p.waitForReadyRead(20000))
        err += p.readAllStandardError();
    EXPECT_EQ(QString::fromUtf8(err),
              QStringLiteral("brindlework: waiting for ") + work.Path() + QStringLiteral(", which another run is using\n"));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    // SIGTERM must end the wait within five seconds.
    EXPECT_TRUE(p.waitForFinished(5000)) << "the wait did not end on SIGTERM";
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    ::close(fd);
    // Nothing was converted while the program waited.
    EXPECT_EQ(FilesBelow(out.Path()), QStringList());
}

TEST_F(BatchConvert, OnATerminalTheStatusLineIsClearedWhenCtrlCEndsTheRun)
{
    // script(1) gives the program a terminal and records what it draws there.
    const QString typescript = out / QStringLiteral("typescript");
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.setWorkingDirectory(out.Path());
    // script's -q makes it quiet, -f flushes after each write, -e passes on the child's exit
    // status and -c runs the command; the typescript file records what was drawn on the terminal.
    p.start(QStringLiteral("script"), {QStringLiteral("-qfec"),
                                       QStringLiteral("'" BRINDLEWORK "' --convert --dpi 36 '%1'").arg(book), typescript});
    QElapsedTimer t;
    t.start();
    auto drawn = [&] {
        QFile f(typescript);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Polls every 20 ms, for up to 60 seconds, until the status line appears.
    while (!drawn().contains(": converting") && t.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_TRUE(drawn().contains("[1/1] Gull Point Light.MOBI: converting")) << drawn().toStdString();
    // The program runs under script(1): found by its command line (its children's supervisors,
    // forks of it, have the same one and a parent among the matches).
    QByteArray command = QByteArray(BRINDLEWORK) + '\0' + "--convert" + '\0' + "--dpi" + '\0' + "36" + '\0' +
                         QFile::encodeName(book) + '\0';
    QMap<int, int> parents;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid)), stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == command &&
            stat.open(QIODevice::ReadOnly)) {
            const QByteArray fields = stat.readAll();
            // In /proc/PID/stat the state follows the name's closing parenthesis, and the parent
            // pid comes next. Splitting after the last ')' keeps a name containing spaces or
            // parentheses from shifting the fields.
            parents.insert(pid.toInt(), fields.mid(fields.lastIndexOf(')') + 2).split(' ').value(1).toInt());
        }
    }
    int signalled = 0;
    // Only the match whose parent is not itself a match is the program, so SIGINT goes to exactly
    // one process and its forks are left alone.
    for (auto it = parents.cbegin(); it != parents.cend(); ++it)
        if (!parents.contains(it.value()))
            signalled += ::kill(it.key(), SIGINT) == 0 ? 1 : 0;
    ASSERT_EQ(signalled, 1);
    ASSERT_TRUE(p.waitForFinished(20000));
    QByteArray shown = drawn();
    // script adds a closing "Script done" line; the text before it is what the program drew.
    shown = shown.left(shown.lastIndexOf("\nScript done"));
    // A carriage return followed by ESC [K erases the line, so the last thing drawn must clear the
    // status line.
    EXPECT_TRUE(shown.endsWith("\r\033[K")) << "the status line was left: " << shown.right(60).toStdString();
}

TEST_F(BatchConvert, FolderScanTakesEveryBookFormatUnlessExtNarrowsIt)
{
    // A plain text file counts as a book format in a scan and gives one page.
    const QString text = books.WriteFile(QStringLiteral("shelf/Harbour Log.TXT"),
                                          "The harbour master wrote the tides down each morning.\n");
    const Result all = Run({books / QStringLiteral("shelf")}, out.Path());
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    EXPECT_EQ(OkPages(all, text), 1) << all.out.toStdString();
    EXPECT_GT(OkPages(all, book), 1);
    // --ext limits the scan to the formats listed, so the text file gives no line.
    const Result narrowed = Run({QStringLiteral("--ext"), QStringLiteral("mobi,azw3"), books / QStringLiteral("shelf")},
                                out.Path());
    ASSERT_EQ(narrowed.status, 0) << narrowed.err.toStdString();
    EXPECT_EQ(narrowed.out.count(QLatin1Char('\n')), 1);
    EXPECT_GT(OkPages(narrowed, book), 1);
}

TEST_F(BatchConvert, BooklessFolders)
{
    // A folder with no book converts nothing, prints nothing and ends with 1.
    const Result none = Run({books.MakeFolder(QStringLiteral("empty"))}, out.Path());
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_EQ(FilesBelow(out.Path()), QStringList());
}

} // namespace
