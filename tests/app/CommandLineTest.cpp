// The command line: options, FILE and FOLDER arguments, help that needs no display, and the batch
// command's options (a wrong one ends the program with 2).
#include "app/CommandLine.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts a program name in front of the arguments, as argv has, then parses them; the vector owns
// the strings for the duration of the call.
ParsedCommandLine Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "brindlework");
    return ParseCommandLine(static_cast<int>(args.size()), const_cast<char**>(args.data()));
}

// The absolute form of name relative to the test's current folder, which is how the parser
// resolves relative FILE arguments.
QString InCurrent(const QString& name) { return QDir::current().absoluteFilePath(name); }

} // namespace

TEST(CommandLine, OptionsAndArguments)
{
    // exitStatus is set when the parser ends the program: 0 for help or version, 2 for a wrong
    // option. paths are checked only when it is not set.
    struct Case {
        std::vector<const char*> args;
        std::optional<int> exitStatus;
        QStringList paths;
    } cases[] = {
        {{}, std::nullopt, {}},
        {{"book.mobi", "/books/", "/"}, std::nullopt, {InCurrent("book.mobi"), "/books", "/"}},
        {{"./a/../b.mobi"}, std::nullopt, {InCurrent("b.mobi")}},
        {{"--", "--help", "-"}, std::nullopt, {InCurrent("--help"), InCurrent("-")}},
        {{"bad\xff.mobi", "good.mobi"}, std::nullopt, {InCurrent("good.mobi")}},
        {{"--help"}, 0, {}},
        {{"-h", "book.mobi"}, 0, {}},
        {{"--version"}, 0, {}},
        {{"--bogus"}, 2, {}},
        {{"-x", "book.mobi"}, 2, {}},
        {{"--help=yes"}, 2, {}},
    };
    // By the cases, paths are made absolute and cleaned ("./a/../b.mobi" gives b.mobi) and lose
    // trailing slashes, except "/". Arguments after "--" are taken as paths. A name that is not
    // valid UTF-8 is dropped while the others are kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        const ParsedCommandLine command = Parse(c.args);
        EXPECT_EQ(command.ExitStatus, c.exitStatus);
        if (!c.exitStatus) {
            EXPECT_EQ(command.Paths, c.paths);
        }
    }
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
    // With all display variables removed, help, version and a bad option must still run, print and
    // end.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(BRINDLEWORK), args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::make_tuple(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                               QString::fromLocal8Bit(p.readAllStandardOutput()),
                               QString::fromLocal8Bit(p.readAllStandardError()));
    };
    const auto [helpStatus, helpOut, helpErr] = run({QStringLiteral("--help")});
    EXPECT_EQ(helpStatus, 0);
    EXPECT_TRUE(helpOut.startsWith(QStringLiteral("Usage: brindlework [OPTION]... [FILE|FOLDER]...\n")));
    EXPECT_TRUE(helpErr.isEmpty());

    const auto [versionStatus, versionOut, versionErr] = run({QStringLiteral("--version")});
    EXPECT_EQ(versionStatus, 0);
    EXPECT_TRUE(versionOut.startsWith(QStringLiteral("brindlework "))) << versionOut.toStdString();

    const auto [badStatus, badOut, badErr] = run({QStringLiteral("--bogus")});
    EXPECT_EQ(badStatus, 2);
    EXPECT_TRUE(badOut.isEmpty());
    // The wrong option is quoted on standard error together with the usage text, and nothing goes
    // to standard output.
    EXPECT_TRUE(badErr.contains(QStringLiteral("'--bogus'")));
    EXPECT_TRUE(badErr.contains(Usage()));
}

TEST(BatchCommandLine, GoodCommandLines)
{
    // dpi and quality stay empty when they are not given. When --dpi is repeated, the last one
    // counts: 300 then 72 gives 72.
    struct Case {
        std::vector<const char*> args;
        QString to;
        bool beside, folderPerBook, cbz;
        std::optional<int> dpi, quality;
    } cases[] = {
        {{"--convert", "a.mobi"}, {}, false, false, false, {}, {}},
        {{"a.mobi", "--convert", "--to", "out"}, InCurrent("out"), false, false, false, {}, {}},
        {{"--convert", "--to=out/../x", "--folder-per-book", "--cbz", "a"}, InCurrent("x"), false, true, true, {}, {}},
        {{"--convert", "--beside", "--dpi", "36", "--quality=100", "a"}, {}, true, false, false, 36, 100},
        {{"--convert", "--dpi=600", "--quality", "1", "a"}, {}, false, false, false, 600, 1},
        {{"--convert", "--dpi", "300", "--dpi", "72", "a"}, {}, false, false, false, 72, {}},
    };
    // Options may come before or after the path, given as a separate value or after "="; --to is
    // made absolute against the current folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ParsedCommandLine command = Parse(c.args);
        EXPECT_EQ(command.ExitStatus, std::nullopt);
        EXPECT_TRUE(command.Convert);
        EXPECT_EQ(command.Batch.To, c.to);
        EXPECT_EQ(command.Batch.Beside, c.beside);
        EXPECT_EQ(command.Batch.FolderPerBook, c.folderPerBook);
        EXPECT_EQ(command.Batch.Cbz, c.cbz);
        EXPECT_EQ(command.Batch.Dpi, c.dpi);
        EXPECT_EQ(command.Batch.Quality, c.quality);
        EXPECT_EQ(command.Paths.size(), 1);
    }
}

TEST(BatchCommandLine, WrongCommandLinesEndWithTwo)
{
    // By these cases, dpi must be 36 to 600 and quality 1 to 100, and --to and --beside exclude
    // each other. Batch options without --convert, an empty or missing value, a value with
    // trailing text, and a missing path all give 2.
    const std::vector<std::vector<const char*>> cases = {
        {"--convert"},
        {"--convert", "--"},
        {"--convert", "--dpi", "35", "a"},
        {"--convert", "--dpi", "601", "a"},
        {"--convert", "--dpi=12x", "a"},
        {"--convert", "--dpi", "", "a"},
        {"--convert", "a", "--dpi"},
        {"--convert", "--quality", "0", "a"},
        {"--convert", "--quality=101", "a"},
        {"--convert", "--quality", "-5", "a"},
        {"--convert", "--to", "x", "--beside", "a"},
        {"--convert", "--to=", "a"},
        {"--convert", "--cbz=yes", "a"},
        {"--cbz", "a"},
        {"--to", "x", "a"},
        {"a", "--folder-per-book"},
        {"--dpi", "150"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        EXPECT_EQ(Parse(args).ExitStatus, 2);
    }
}

TEST(BatchCommandLine, ExtNarrowsTheFolderScanToBookFormats)
{
    EXPECT_TRUE(Parse({"--convert", "a"}).Batch.Extensions.isEmpty()); // every book format
    // Extensions are trimmed, lower-cased, given a leading dot and deduplicated in order; fb2.zip
    // keeps both of its parts.
    const ParsedCommandLine command = Parse({"--convert", "--ext", " epub,.MOBI,fb2.zip,epub ", "a"});
    EXPECT_EQ(command.ExitStatus, std::nullopt);
    EXPECT_EQ(command.Batch.Extensions, QStringList({".epub", ".mobi", ".fb2.zip"}));
    const std::vector<std::vector<const char*>> wrong = {
        {"--convert", "--ext", "exe", "a"}, // not a book format that is read
        {"--convert", "--ext", ",", "a"},   // nothing named
        {"--convert", "--ext=", "a"},
        {"--ext", "epub", "a"},             // without --convert
    };
    for (const auto& args : wrong) {
        SCOPED_TRACE(args[2]);
        EXPECT_EQ(Parse(args).ExitStatus, 2);
    }
}
