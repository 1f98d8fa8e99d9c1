// The batch command's command line: what is accepted, and what is refused with exit status 2.
#include "app/CommandLine.h"
#include "convert/ImageOptions.h"
#include "platform/Settings.h"

#include <QDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts a program name in front as argv[0], so the test's first argument reaches ParseCommandLine
// as argv[1], the way main would pass it. `args` is taken by value, so the insert never changes
// the caller's case. The const_cast is needed only to match the char** parameter.
CommandLine Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "brindlework");
    return ParseCommandLine(static_cast<int>(args.size()), const_cast<char**>(args.data()));
}

// The parser is expected to turn --to into an absolute path against the current folder, with ".."
// folded away. For example, "out/../x" becomes <current folder>/x, as the third good case expects.
QString InCurrent(const QString& name) { return QDir::current().absoluteFilePath(name); }

} // namespace

TEST(BatchCommandLine, GoodCommandLines)
{
    // `to` stays empty when --to is absent. `dpi` and `quality` stay empty when their options are
    // absent, which lets a case tell "not given" apart from any number.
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
    // The last row shows that a repeated --dpi keeps the later value: 300 and then 72 gives 72.
    // The second row shows that the book may come before --convert.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CommandLine command = Parse(c.args);
        // No exit status means the parser did not ask the program to stop, so it would go on to
        // convert.
        EXPECT_EQ(command.ExitStatus, std::nullopt);
        EXPECT_TRUE(command.Convert);
        EXPECT_EQ(command.Batch.To, c.to);
        EXPECT_EQ(command.Batch.Beside, c.beside);
        EXPECT_EQ(command.Batch.FolderPerBook, c.folderPerBook);
        EXPECT_EQ(command.Batch.Cbz, c.cbz);
        EXPECT_EQ(command.Batch.Dpi, c.dpi);
        EXPECT_EQ(command.Batch.Quality, c.quality);
        // Every case names exactly one path, wherever it stands among the options.
        EXPECT_EQ(command.Paths.size(), 1);
    }
}

TEST(BatchCommandLine, WrongCommandLinesEndWithTwo)
{
    // The range rows bracket the accepted values: 36 and 600 pass for --dpi while 35 and 601 fail,
    // and 1 and 100 pass for --quality while 0, 101 and -5 fail. Other rows refuse a missing or
    // empty value, a value given to the flag --cbz, --to together with --beside, a command with no
    // book, and batch options such as --cbz, --to, --folder-per-book and --dpi used without
    // --convert.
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

// The window's runs take their choices from the settings; a wrong value leaves the script's default.
TEST(ImageSettings, ValidSettingsReachThePageScriptsEnvironment)
{
    // Both variables are cleared first, so their absence after the call shows that
    // UseImageSettings set nothing.
    qunsetenv("PDF2JPG_DPI");
    qunsetenv("PDF2JPG_QUALITY");
    // 601 is above the same upper bound that --dpi refuses, and "high" is not a number. Neither
    // value may reach the environment.
    SaveSetting(QStringLiteral("PageDpi"), QStringLiteral("601"));
    SaveSetting(QStringLiteral("JpegQuality"), QStringLiteral("high"));
    UseImageSettings();
    EXPECT_FALSE(qEnvironmentVariableIsSet("PDF2JPG_DPI"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("PDF2JPG_QUALITY"));

    SaveSetting(QStringLiteral("PageDpi"), QStringLiteral("300"));
    SaveSetting(QStringLiteral("JpegQuality"), QStringLiteral("1"));
    UseImageSettings();
    EXPECT_EQ(qgetenv("PDF2JPG_DPI"), "300");
    EXPECT_EQ(qgetenv("PDF2JPG_QUALITY"), "1");
    // Unset again so that later tests in this process start without them.
    qunsetenv("PDF2JPG_DPI");
    qunsetenv("PDF2JPG_QUALITY");
}
