// Whole batch runs of the real program on a sample book, without a display: loose images, a
// folder per book, CBZ archives, a book that fails among good ones.
#include "convert/PDF.h"
#include "platform/Settings.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <zip.h>

namespace {

// BRINDLE_APP_DIR is fixed when the test is built. Every test copies the sample rather than using
// it in place.
const QString sample = QStringLiteral(BRINDLE_APP_DIR "/Samples/Gull Point Light.mobi");

struct Result {
    // -1 marks a run that did not end normally. Run sets it for a crash or a kill, instead of an
    // exit code.
    int status = -1;
    QString out, err;
};

class BatchConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The book lies two levels below "shelf" and has an upper-case extension. A scan of
        // "shelf" therefore has to descend into subfolders and accept ".MOBI" as well as ".mobi"
        // before its OK line can appear.
        book = books.MakeFolder(QStringLiteral("shelf/inner")) + QStringLiteral("/Gull Point Light.MOBI");
        ASSERT_TRUE(QFile::copy(sample, book));
        books.WriteFile(QStringLiteral("shelf/cover.jpg")); // no book format
        // This folder becomes the child's TEMP. It must exist before the run so that the tests can
        // check afterwards that it is empty again.
        QDir().mkpath(work.Path());
    }

    // Runs the program in `folder` with no display and a private work folder.
    Result Run(const QStringList& args, const QString& folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing the display variables forces the run to go without a display. Removing
        // PDF2JPG_DPI and PDF2JPG_QUALITY stops the tester's own environment from changing the
        // page images.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PDF2JPG_DPI", "PDF2JPG_QUALITY"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("TEMP"), work.Path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral(BRINDLEWORK), QStringList{QStringLiteral("--convert")} + args);
        // Five minutes are allowed. On a timeout the expectation fails, but the output read so far
        // is still returned.
        EXPECT_TRUE(p.waitForFinished(300000));
        Result r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // The page count the OK line of `path` gives, or -1.
    static int OkPages(const Result& r, const QString& path)
    {
        // This matches a whole line such as "OK /…/Gull Point Light.MOBI -> 12 pages", which
        // yields 12. The path is escaped because it holds spaces and dots, and MultilineOption
        // makes ^ and $ apply to each line of the output.
        const auto m = QRegularExpression(QStringLiteral("^OK ") + QRegularExpression::escape(path) +
                                          QStringLiteral(" -> (\\d+) pages$"),
                                          QRegularExpression::MultilineOption)
                           .match(r.out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // Every file below `folder`, relative to it.
    static QStringList FilesBelow(const QString& folder)
    {
        QStringList files;
        // Hidden files are included so that a hidden leftover would also show. Subdirectories are
        // walked so that folder-per-book output is listed with its folder prefix.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(folder).relativeFilePath(it.next()));
        // After sorting, an equality with PageNames, which is in page order, also shows that the
        // page names sort in page order.
        files.sort();
        return files;
    }

    // The names come from PageImageName, the naming the program uses. It is given both the page
    // number and the total, so the expected names follow however the total shapes them.
    static QStringList PageNames(const QString& prefix, int pages)
    {
        QStringList names;
        for (int page = 1; page <= pages; ++page)
            names.append(PageImageName(prefix, page, pages));
        return names;
    }

    // `books` holds the sources, `out` is the output and current folder, and `work` is the child's
    // TEMP.
    TestFolder books, out, work;
    QString book;
};

TEST_F(BatchConvert, LooseImagesIntoTheCurrentFolderAndNoSettingsTouched)
{
    // No --to or --beside is given, so the images go into the current folder, which is `out`.
    const Result r = Run({books / QStringLiteral("shelf")}, out.Path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const int pages = OkPages(r, book);
    ASSERT_GT(pages, 1) << r.out.toStdString();
    // Only one line of output appears: shelf/cover.jpg is not a book, so it gets neither an OK nor
    // a FAILED line.
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(FilesBelow(out.Path()), PageNames(QStringLiteral("Gull Point Light"), pages));
    EXPECT_FALSE(QImage(out / PageImageName(QStringLiteral("Gull Point Light"), 1, pages)).isNull());
    // The run folder went, and the window's settings were neither read into being nor written.
    EXPECT_EQ(QDir(work.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
}

TEST_F(BatchConvert, FolderPerBookWithResolutionAndQuality)
{
    // The first run has no --dpi or --quality. Its first page is the reference for the second run.
    const Result loose = Run({book}, out.Path());
    ASSERT_EQ(loose.status, 0) << loose.err.toStdString();
    const int pages = OkPages(loose, book);
    const QImage at150(out / PageImageName(QStringLiteral("Gull Point Light"), 1, pages));

    // The second run starts in `books` and gives an absolute --to whose "new/dest" does not exist
    // yet, so the run has to create it. --folder-per-book then adds a folder named after the
    // book's stem.
    const Result r = Run({QStringLiteral("--folder-per-book"), QStringLiteral("--dpi"), QStringLiteral("75"),
                          QStringLiteral("--quality"), QStringLiteral("30"), QStringLiteral("--to"),
                          out / QStringLiteral("new/dest"), book},
                         books.Path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(OkPages(r, book), pages);
    const QString folder = out / QStringLiteral("new/dest/Gull Point Light");
    EXPECT_EQ(FilesBelow(folder), PageNames(QStringLiteral("Gull Point Light"), pages));
    const QImage at75(folder + QLatin1Char('/') + PageImageName(QStringLiteral("Gull Point Light"), 1, pages));
    // A resolution of 75 should give half the reference width, which is within 2 pixels for
    // rounding. This holds only if the reference was made at twice 75.
    EXPECT_NEAR(at75.width() * 2, at150.width(), 2);
    // Quality 30 and smaller pages should both make a smaller file than the reference page.
    EXPECT_LT(QFileInfo(folder + QStringLiteral("/") + PageImageName(QStringLiteral("Gull Point Light"), 1, pages)).size(),
              QFileInfo(out / PageImageName(QStringLiteral("Gull Point Light"), 1, pages)).size());
}

TEST_F(BatchConvert, CbzHoldsThePagesInOrderAndNoLooseImages)
{
    // --beside sends the archive next to the book, in shelf/inner, so the current folder gets
    // nothing.
    const Result r = Run({QStringLiteral("--cbz"), QStringLiteral("--beside"), book}, out.Path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const int pages = OkPages(r, book);
    ASSERT_GT(pages, 1);
    const QString inner = books / QStringLiteral("shelf/inner");
    EXPECT_EQ(FilesBelow(inner), (QStringList{QStringLiteral("Gull Point Light.MOBI"), QStringLiteral("Gull Point Light.cbz")}));
    EXPECT_EQ(FilesBelow(out.Path()), QStringList());

    int error = 0;
    // encodeName gives the local file-system bytes of the name. On failure, libzip's error code is
    // printed.
    zip_t* zip = zip_open(QFile::encodeName(inner + QStringLiteral("/Gull Point Light.cbz")).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr) << error;
    QStringList members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st), 0);
        members.append(QString::fromUtf8(st.name));
        // Each page is expected to be stored in the archive uncompressed.
        EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
        // The buffer is sized to the member's uncompressed size, and the read must fill all of it.
        QByteArray bytes(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(zip_fread(f, bytes.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(f);
        EXPECT_FALSE(QImage::fromData(bytes, "JPG").isNull()) << st.name;
    }
    zip_close(zip);
    // The members, in archive order, must equal the page names in page order.
    EXPECT_EQ(members, PageNames(QStringLiteral("Gull Point Light"), pages));
}

TEST_F(BatchConvert, OneBookOfTwoFailingEndsWithOne)
{
    QFile whole(sample);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The first 4000 bytes of the real book give a truncated file with a book extension, which the
    // converter cannot read.
    const QString broken = books.WriteFile(QStringLiteral("broken.azw3"), whole.read(4000));
    const Result r = Run({QStringLiteral("--cbz"), book, broken}, out.Path());
    // Status 1 means that some book failed, unlike 2, which is for a refused command line.
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_GT(OkPages(r, book), 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("^FAILED ") + QRegularExpression::escape(broken) +
                                                  QStringLiteral(" - the converter failed: .+$"),
                                                  QRegularExpression::MultilineOption)))
        << r.out.toStdString();
    // The failed book leaves no archive and no loose pages behind.
    EXPECT_EQ(FilesBelow(out.Path()), QStringList{QStringLiteral("Gull Point Light.cbz")});
}

TEST_F(BatchConvert, InterruptedRunRemovesItsRunFolder)
{
    QStringList many;
    // Twenty copies keep the run busy well after the first book reports.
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
    // An OK first line shows that one book has finished and the run is still on the later ones.
    ASSERT_TRUE(p.readLine().startsWith("OK "));
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    // "book20" is never reported, which shows the run did not carry on to the end after the
    // signal.
    EXPECT_FALSE(p.readAllStandardOutput().contains("book20"));
    // The run folder inside TEMP was removed even though the run was interrupted.
    EXPECT_EQ(QDir(work.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(BatchConvert, AnErrorReportReadsOnTheConsoleAsInItsBox)
{
    // A work folder that cannot be made: its cache folder's "brindlework" is a file.
    const QString cache = books.MakeFolder(QStringLiteral("cache"));
    books.WriteFile(QStringLiteral("cache/brindlework"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    // With TEMP gone, the run falls back to XDG_CACHE_HOME for its work folder. There a file
    // already takes the name the run folder needs.
    env.remove(QStringLiteral("TEMP"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(out.Path());
    p.start(QStringLiteral(BRINDLEWORK), {QStringLiteral("--convert"), book});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1);
    // One line break where the report has "\r\n", a blank line where it has "\r\r".
    const QRegularExpression report(QStringLiteral("^brindlework: Permission denied\nin [^\n]+\n\nPlease email"),
                                    QRegularExpression::MultilineOption);
    EXPECT_TRUE(err.contains(report)) << err.toStdString();
}

TEST_F(BatchConvert, FolderScanTakesEveryBookFormatUnlessExtNarrowsIt)
{
    // A one-line text file in the shelf. With no --ext, a .TXT file counts as a book format and
    // gives a single page.
    const QString text = books.WriteFile(QStringLiteral("shelf/Harbour Log.TXT"),
                                          "The harbour master wrote the tides down each morning.\n");
    const Result all = Run({books / QStringLiteral("shelf")}, out.Path());
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    EXPECT_EQ(OkPages(all, text), 1) << all.out.toStdString();
    EXPECT_GT(OkPages(all, book), 1);
    // --ext takes a comma-separated list. The lower-case "mobi" still matches the ".MOBI" book,
    // while the .TXT file is left out, so there is only one output line.
    const Result narrowed = Run({QStringLiteral("--ext"), QStringLiteral("mobi,azw3"), books / QStringLiteral("shelf")},
                                out.Path());
    ASSERT_EQ(narrowed.status, 0) << narrowed.err.toStdString();
    EXPECT_EQ(narrowed.out.count(QLatin1Char('\n')), 1);
    EXPECT_GT(OkPages(narrowed, book), 1);
}

TEST_F(BatchConvert, MissingPathsAndBooklessFolders)
{
    // One missing path refuses the whole command with status 2, even though a good book is also
    // named. The missing path is named on the error stream.
    const Result missing = Run({book, books / QStringLiteral("nothing-here.mobi")}, out.Path());
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("nothing-here.mobi")));
    // A folder with no books gives status 1, prints nothing, and writes nothing.
    const Result none = Run({books.MakeFolder(QStringLiteral("empty"))}, out.Path());
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_EQ(FilesBelow(out.Path()), QStringList());
}

} // namespace
