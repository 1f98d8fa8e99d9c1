// The string helpers, case by case, and the file tests on real files.
#include "support/TestFolder.h"
#include "platform/VbError.h"
#include "util/Main.h"

#include <QFile>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

struct Case {
    // Both strings are UTF-8 and converted to QString in Check.
    const char* input;
    const char* expected;
};

// Runs `helper` on every case and prints the failing input alongside the mismatch.
void Check(QString (*helper)(const QString&), std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(helper(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << "input: " << c.input;
}

} // namespace

TEST(StringHelpers, GetFileName)
{
    // The name is the text after the last '/'; a trailing slash gives an empty name, and a
    // backslash is not a separator.
    Check(GetFileName, {{"/a/b.mobi", "b.mobi"}, {"b.mobi", "b.mobi"}, {"/a/", ""}, {"", ""},
                        {"/home/ü/Bücher.mobi", "Bücher.mobi"}, {"a\\b.mobi", "a\\b.mobi"}});
}

TEST(StringHelpers, GetFolderPath)
{
    // The folder part keeps its trailing slash, is empty when there is no slash, and "/x" gives
    // "/".
    Check(GetFolderPath, {{"/a/b.mobi", "/a/"}, {"b.mobi", ""}, {"/a/", "/a/"}, {"", ""}, {"/x", "/"}});
}

TEST(StringHelpers, StripExtension)
{
    // The last dot anywhere counts, even inside a folder name ("/x.y/name" gives "/x"); a name
    // that only begins with a dot keeps it, and a trailing dot is removed.
    Check(StripExtension, {{"book.mobi", "book"},
                           {"a.b.c", "a.b"},
                           {".mobi", ".mobi"},
                           {"name", "name"},
                           {"", ""},
                           {"/x.y/name", "/x"},
                           {"Vol.1 X.mobi", "Vol.1 X"},
                           {"a.", "a"}});
}

TEST(StringHelpers, CollapseBackslashes)
{
    // A doubled slash inside a path becomes one ("rel//x"), while runs of three or four end as
    // two, and the leading "//" of "//server//share" stays.
    Check(CollapseBackslashes, {{"/home//a///b", "/home/a//b"},
                                {"//server//share", "//server/share"},
                                {"///server", "//server"},
                                {"////", "//"},
                                {"", ""},
                                {"a////b", "a//b"},
                                {"/home/a.mobi", "/home/a.mobi"},
                                {"/", "/"},
                                {"rel//x", "rel/x"}});
}

TEST(StringHelpers, LongTextsHaveNoSixteenBitLimit)
{
    // 40000 characters is more than 32767; 70000 slashes on the last line is more than 65535, and
    // they must still end as two.
    const QString longName = QString(40000, QLatin1Char('a')) + QStringLiteral(".mobi");
    EXPECT_EQ(StripExtension(longName).size(), 40000);
    EXPECT_EQ(GetFileName(QStringLiteral("/d/") + longName), longName);
    EXPECT_EQ(CollapseBackslashes(QString(70000, QLatin1Char('/'))).size(), 2);
}

TEST(FileTests, PathExistsAndFolderExists)
{
    TestFolder t;
    const QString file = t.WriteFile(QStringLiteral("a.mobi"));
    const QString folder = t.MakeFolder(QStringLiteral("sub"));
    EXPECT_TRUE(PathExists(file));
    EXPECT_TRUE(PathExists(folder));
    // PathExists refuses a folder path with a trailing slash, while FolderExists accepts it; both
    // refuse an empty string.
    EXPECT_FALSE(PathExists(folder + QLatin1Char('/')));
    EXPECT_FALSE(PathExists(QString()));
    EXPECT_FALSE(PathExists(t / QStringLiteral("missing")));
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_TRUE(FolderExists(folder + QLatin1Char('/')));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FolderExists(QString()));
    EXPECT_FALSE(FolderExists(t / QStringLiteral("missing")));
}

TEST(FileTests, WriteFileIfAbsentWritesExactBytesOnce)
{
    TestFolder t;
    // The length 13 is given explicitly because the bytes begin with a NUL, at which a size-less
    // QByteArray constructor would stop. The 0xff byte also checks the bytes are written
    // unchanged.
    const QByteArray bytes("\0PK\3\4 bytes\xff", 13);
    const QString path = t / QStringLiteral("calibre.zip");
    WriteFileIfAbsent(bytes, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    f.close();

    // The second call finds the file present and must leave the first bytes in place.
    WriteFileIfAbsent("other", path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes) << "an existing file is left as it is";
}

TEST(FileTests, WriteFileIfAbsentRaisesWhenItCannotCreate)
{
    TestFolder t;
    // The missing parent folders are not created; the failure is raised as a VbError.
    EXPECT_THROW(WriteFileIfAbsent("x", t / QStringLiteral("no/such/folder/f")), VbError);
}

TEST(FileTests, DeleteFileQuietIgnoresFailures)
{
    TestFolder t;
    const QString file = t.WriteFile(QStringLiteral("f.jpg"));
    DeleteFileQuiet(file);
    EXPECT_FALSE(QFile::exists(file));
    // Deleting a file that is already gone must be silent.
    DeleteFileQuiet(file); // missing: nothing happens
    const QString readOnly = t.WriteFile(QStringLiteral("ro.jpg"));
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    // The test expects a file without owner write permission to stay, and a folder to stay too.
    DeleteFileQuiet(readOnly);
    EXPECT_TRUE(QFile::exists(readOnly)) << "a read-only file stays";
    const QString folder = t.MakeFolder(QStringLiteral("d"));
    DeleteFileQuiet(folder);
    EXPECT_TRUE(FolderExists(folder));
}

TEST(FileTests, RemoveFolderQuietRemovesOnlyEmptyFolders)
{
    TestFolder t;
    const QString empty = t.MakeFolder(QStringLiteral("empty"));
    t.WriteFile(QStringLiteral("full/f"));
    // An empty folder goes; a folder holding a file and a missing folder are left without any
    // error.
    RemoveFolderQuiet(empty);
    RemoveFolderQuiet(t / QStringLiteral("full"));
    RemoveFolderQuiet(t / QStringLiteral("missing"));
    EXPECT_FALSE(FolderExists(empty));
    EXPECT_TRUE(FolderExists(t / QStringLiteral("full")));
}

TEST(ListHelpers, ListContainsTextIsExactAndCaseSensitive)
{
    QTreeWidget list;
    EXPECT_FALSE(ListContainsText(list, QStringLiteral("/a.mobi")));
    for (const char* text : {"/a.mobi", "/b.mobi", "/a.mobi"}) {
        // addTopLevelItem gives the item to the list, which deletes it with the list. "/a.mobi" is
        // added twice, so duplicates are allowed.
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::fromUtf8(text));
        list.addTopLevelItem(item);
    }
    EXPECT_TRUE(ListContainsText(list, QStringLiteral("/b.mobi")));
    // Matching is exact: a different case or a prefix of an entry does not count.
    EXPECT_FALSE(ListContainsText(list, QStringLiteral("/A.mobi")));
    EXPECT_FALSE(ListContainsText(list, QStringLiteral("/a.mob")));
}
