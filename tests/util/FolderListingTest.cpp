// The folder browser's answer, the per-folder file listing, the existing-file test and the
// wildcard and order rules.
#include "support/FakeDialogs.h"
#include "support/TestFolder.h"
#include "platform/VbError.h"
#include "util/FileAttributes.h"
#include "util/FolderBrowsing.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(ListFolderFiles, ListsMatchingFilesInOrderWithOrWithoutSlash)
{
    TestFolder t;
    // Five plain files and one folder named like a match; the folder must never appear in a
    // listing.
    for (const char* name : {"b.mobi", "A.MOBI", "c.txt", ".hidden.mobi", "noext"})
        t.WriteFile(QString::fromUtf8(name));
    t.MakeFolder(QStringLiteral("folder.mobi"));
    // Matching ignores case and includes dot-named files; the expected order puts ".hidden.mobi"
    // first and "A.MOBI" before "b.mobi".
    const QStringList expected = {QStringLiteral(".hidden.mobi"), QStringLiteral("A.MOBI"), QStringLiteral("b.mobi")};
    EXPECT_EQ(ListFolderFiles(t.Path(), QStringLiteral("*.mobi")), expected);
    EXPECT_EQ(ListFolderFiles(t.Path() + QLatin1Char('/'), QStringLiteral("*.mobi")), expected);
    // All five plain files are counted, "noext" included; the folder "folder.mobi" is not.
    EXPECT_EQ(ListFolderFiles(t.Path(), QStringLiteral("*.*")).size(), 5) << "*.* matches names without a dot";
    // A folder that does not exist yields an empty list, not an error.
    EXPECT_TRUE(ListFolderFiles(t / QStringLiteral("missing"), QStringLiteral("*.*")).isEmpty());
}

TEST(ListFolderFiles, LeavesOutNamesThatCannotBeOpened)
{
    TestFolder t;
    t.WriteFile(QStringLiteral("good.mobi"));
    // A symbolic link to a path that does not exist matches the pattern but cannot be opened, so
    // the listing must leave it out.
    ASSERT_TRUE(QFile::link(t / QStringLiteral("nowhere"), t / QStringLiteral("dangling.mobi")));
    EXPECT_EQ(ListFolderFiles(t.Path(), QStringLiteral("*.mobi")), QStringList{QStringLiteral("good.mobi")});
}

TEST(IsExistingFile, FilesOnly)
{
    TestFolder t;
    // A non-ASCII name must count as an existing file; a folder, an empty string and a missing
    // path must not.
    const QString file = t.WriteFile(QStringLiteral("Bücher.mobi"));
    EXPECT_TRUE(IsExistingFile(file));
    EXPECT_FALSE(IsExistingFile(t.Path()));
    EXPECT_FALSE(IsExistingFile(QString()));
    EXPECT_FALSE(IsExistingFile(t / QStringLiteral("missing")));
}

TEST(Wildcards, MatchIgnoringCase)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"book.mobi", "*.mobi", true},  {"BOOK.MoBi", "*.mobi", true}, {"book.mobi.bak", "*.mobi", false},
        {"noext", "*.*", true},         {"a.b", "?.b", true},          {"ab.b", "?.b", false},
        {"x.azw3", "*.azw?", true},     {"mobi", "*.mobi", false},     {"über.MOBI", "Ü*.mobi", true},
    };
    // The whole name must match: "book.mobi.bak" fails "*.mobi", "?" takes exactly one character,
    // and "über.MOBI" matching "Ü*.mobi" shows case is ignored beyond ASCII.
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.matches)
            << c.name << " ~ " << c.pattern;
}

TEST(Attributes, ComputedFromPosixFacts)
{
    TestFolder t;
    const QString hidden = t.WriteFile(QStringLiteral(".dot"));
    const QString readOnlyHidden = t.WriteFile(QStringLiteral(".ro"));
    QFile::setPermissions(readOnlyHidden, QFile::ReadOwner);
    // A dot name gives Hidden and a plain file also gives Archive; owner-read-only adds ReadOnly,
    // while a folder gives Directory alone.
    EXPECT_EQ(GetAttr(hidden), attr::Hidden | attr::Archive);
    EXPECT_EQ(GetAttr(readOnlyHidden), attr::Hidden | attr::Archive | attr::ReadOnly);
    EXPECT_EQ(GetAttr(t.MakeFolder(QStringLiteral("d"))), attr::Directory);
    // /proc is expected to carry both System and Hidden; only those two bits are checked.
    EXPECT_EQ(GetAttr(QStringLiteral("/proc")) & (attr::System | attr::Hidden), attr::System | attr::Hidden);
    EXPECT_THROW(GetAttr(t / QStringLiteral("missing")), VbError);
}

TEST(BrowseForFolder, AnswersWithoutTrailingSeparatorExceptTheRoot)
{
    FakeDialogs dialogs;
    // Three queued answers: a path with a trailing slash, the root, and an empty answer, which
    // passes through as an empty result.
    dialogs.BrowseAnswers << QStringLiteral("/srv/Books/") << QStringLiteral("/") << QString();
    EXPECT_EQ(BrowseForFolder(dialogs, nullptr, QStringLiteral("T"), QStringLiteral("/start")), QStringLiteral("/srv/Books"));
    EXPECT_EQ(BrowseForFolder(dialogs, nullptr, QStringLiteral("T"), QString()), QStringLiteral("/"));
    EXPECT_EQ(BrowseForFolder(dialogs, nullptr, QStringLiteral("T"), QString()), QString());
    // BrowseStarts records the start folder each call handed to the dialog, an empty one included.
    EXPECT_EQ(dialogs.BrowseStarts, (QStringList{QStringLiteral("/start"), QString(), QString()}));
}
