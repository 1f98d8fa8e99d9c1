// Deleting whole folder trees: read-only, hidden and nested entries go; links are never followed.
#include "support/TestFolder.h"
#include "util/Main.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(DeleteFolderTree, RemovesNestedReadOnlyAndHiddenEntries)
{
    TestFolder t;
    t.WriteFile(QStringLiteral("tree/a.txt"));
    t.WriteFile(QStringLiteral("tree/.hidden"));
    const QString ro = t.WriteFile(QStringLiteral("tree/sub/readonly.bin"));
    // Nested folders, one of them dot-named, holding a single file.
    t.WriteFile(QStringLiteral("tree/sub/deeper/.x/y"));
    t.MakeFolder(QStringLiteral("tree/empty"));
    QFile::setPermissions(ro, QFile::ReadOwner);
    // A read-only folder whose entries can only go once it is writable again.
    const QString lockedFolder = t.MakeFolder(QStringLiteral("tree/locked"));
    t.WriteFile(QStringLiteral("tree/locked/inside"));
    // Owner read and execute without write: the entry inside cannot be unlinked until the folder
    // is writable again.
    QFile::setPermissions(lockedFolder, QFile::ReadOwner | QFile::ExeOwner);

    DeleteFolderTree(t / QStringLiteral("tree"));
    EXPECT_FALSE(QFileInfo::exists(t / QStringLiteral("tree")));
}

TEST(DeleteFolderTree, MissingFolderIsNothing)
{
    TestFolder t;
    // A missing path must not throw; a path naming a plain file is left where it is.
    EXPECT_NO_THROW(DeleteFolderTree(t / QStringLiteral("missing")));
    const QString file = t.WriteFile(QStringLiteral("plain"));
    DeleteFolderTree(file);
    EXPECT_TRUE(QFile::exists(file)) << "a file is not a folder tree";
}

TEST(DeleteFolderTree, LinksAreRemovedNotFollowed)
{
    TestFolder t;
    const QString outsideFile = t.WriteFile(QStringLiteral("outside/keep.txt"));
    QFile::setPermissions(outsideFile, QFile::ReadOwner);
    t.WriteFile(QStringLiteral("tree/own.txt"));
    // One link to a folder outside the tree and one to a read-only file outside it; deleting the
    // tree must remove the links only.
    ASSERT_TRUE(QFile::link(t / QStringLiteral("outside"), t / QStringLiteral("tree/dirlink")));
    ASSERT_TRUE(QFile::link(outsideFile, t / QStringLiteral("tree/filelink")));

    DeleteFolderTree(t / QStringLiteral("tree"));
    EXPECT_FALSE(QFileInfo::exists(t / QStringLiteral("tree")));
    EXPECT_TRUE(QFile::exists(outsideFile));
    // The outside file keeps its read-only bits, so no permission change reached through a link.
    EXPECT_EQ(QFile::permissions(outsideFile) & QFile::WriteOwner, 0) << "permissions outside stay";

    // The tree's own path being a link: the link goes, its target stays.
    ASSERT_TRUE(QFile::link(t / QStringLiteral("outside"), t / QStringLiteral("alias")));
    // The path handed in is itself a link to a folder: only the link is removed.
    DeleteFolderTree(t / QStringLiteral("alias"));
    EXPECT_FALSE(QFileInfo(t / QStringLiteral("alias")).isSymLink());
    EXPECT_TRUE(QFile::exists(outsideFile));
}

TEST(DeleteFolderTree, HandlesMoreThan32767Entries)
{
    TestFolder t;
    const QString tree = t.MakeFolder(QStringLiteral("many"));
    // 33000 entries, more than 32767, the largest signed 16-bit value. Each QFile is opened
    // write-only to create an empty file and closes when it goes out of scope.
    for (int i = 0; i < 33000; ++i) {
        QFile f(tree + QStringLiteral("/f%1").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    DeleteFolderTree(tree);
    EXPECT_FALSE(QFileInfo::exists(tree));
}
