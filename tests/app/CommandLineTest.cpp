// The command line: options, FILE and FOLDER arguments, and help that needs no display.
#include "app/CommandLine.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <vector>

namespace {

CommandLine Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "brindlework");
    return ParseCommandLine(static_cast<int>(args.size()), const_cast<char**>(args.data()));
}

QString InCurrent(const QString& name) { return QDir::current().absoluteFilePath(name); }

} // namespace

TEST(CommandLine, OptionsAndArguments)
{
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        const CommandLine command = Parse(c.args);
        EXPECT_EQ(command.ExitStatus, c.exitStatus);
        if (!c.exitStatus) {
            EXPECT_EQ(command.Paths, c.paths);
        }
    }
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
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
    EXPECT_TRUE(badErr.contains(QStringLiteral("'--bogus'")));
    EXPECT_TRUE(badErr.contains(Usage()));
}
