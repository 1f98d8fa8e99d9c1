// Nothing is written outside the destination, whatever the archive holds.
#include "engine/EngineFixture.h"

#include <QDir>

#include <sys/stat.h>

namespace {

using Safety = EngineTest;

TEST_F(Safety, AbsoluteAndParentPathsAreRefused)
{
    const QString outside = folder / "outside.txt";
    // Three escaping names: a plain climb, a climb hidden after a folder, and the absolute path of
    // a file beside the destination. ok.txt shows the rest of the archive still runs.
    WriteArchive({{"../outside.txt", "x"}, {"a/../../outside.txt", "x"}, {QFile::encodeName(outside).toStdString(), "x"},
                  {"ok.txt", "ok"}});
    EXPECT_EQ(Extract(), VBUZIP_WARNING);
    EXPECT_FALSE(QFileInfo::exists(outside));
    // Hidden entries are listed too, so a stray dot file in the destination could not pass unseen.
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"ok.txt"});
}

TEST_F(Safety, LinksLeadingOutsideAreNotCreated)
{
    // A link member's data is its target text. "sub/up" climbs two levels from sub and leaves the
    // destination, "abs" is absolute, and "sub/in" resolves to the destination's ok.txt.
    ArchiveMember up{"sub/up", "../../outside"};
    up.kind = ArchiveMember::Link;
    ArchiveMember absolute{"abs", "/etc"};
    absolute.kind = ArchiveMember::Link;
    ArchiveMember inside{"sub/in", "../ok.txt"};
    inside.kind = ArchiveMember::Link;
    WriteArchive({up, absolute, inside, {"ok.txt", "ok"}});
    EXPECT_EQ(Extract(), VBUZIP_WARNING);
    EXPECT_FALSE(QFileInfo(Out("sub/up")).isSymLink());
    EXPECT_FALSE(QFileInfo(Out("abs")).isSymLink());
    // ok.txt comes after the link in the archive, so the link may exist before its target does;
    // reading through it must still give the file's content.
    EXPECT_EQ(ReadOut("sub/in"), "ok");
}

TEST_F(Safety, NoWritingThroughALinkThatLeadsOutside)
{
    // A link made by an earlier archive, or by anyone, in the destination.
    folder.MakeFolder("elsewhere");
    folder.MakeFolder("out");
    // Links already in the destination: one to a folder outside, one to a file outside that does
    // not exist yet, and one to a folder inside.
    ASSERT_TRUE(QFile::link(folder / "elsewhere", Out("escape")));
    ASSERT_TRUE(QFile::link(folder / "elsewhere/target.txt", Out("file-link")));
    folder.MakeFolder("out/real");
    ASSERT_TRUE(QFile::link(Out("real"), Out("inner")));
    WriteArchive({{"escape/x.txt", "x"}, {"file-link", "replaced"}, {"inner/y.txt", "y"}});
    options.OverwriteExisting = 1;

    EXPECT_EQ(Extract(), VBUZIP_WARNING);
    EXPECT_TRUE(QDir(folder / "elsewhere").isEmpty());
    // Overwriting "file-link" replaces the link with a regular file instead of writing where it
    // points, which is why elsewhere stays empty.
    EXPECT_FALSE(QFileInfo(Out("file-link")).isSymLink()) << "the link itself is replaced";
    EXPECT_EQ(ReadOut("file-link"), "replaced");
    EXPECT_EQ(ReadOut("real/y.txt"), "y") << "a link that stays inside is followed";
}

TEST_F(Safety, LinksMadeByTheArchiveCannotLeadLaterMembersOutside)
{
    // Read as text, "d/.." is the destination itself. On disk "d" is the destination, so "u"
    // points at its parent and "u/escaped.txt" would land beside it.
    ArchiveMember dot{"d", "."};
    dot.kind = ArchiveMember::Link;
    ArchiveMember up{"u", "d/.."}; // inside by its text, outside once "d" is followed
    up.kind = ArchiveMember::Link;
    WriteArchive({dot, up, {"u/escaped.txt", "x"}});
    // Only where the file lands is checked; the status is not.
    Extract();
    EXPECT_FALSE(QFileInfo::exists(folder / "escaped.txt"));
}

TEST_F(Safety, ALinkChainThroughEarlierLinksIsRefusedAndTheRestGoesOn)
{
    // "l" leads back to the destination; "m" looks inside by its text, but through "l" it climbs
    // one folder above the destination.
    ArchiveMember l{"a/b/c/d/e/f/l", "../../../../../.."};
    // From a/b/c/d/e/f, the six ".." of "l" lead back to the destination.
    l.kind = ArchiveMember::Link;
    ArchiveMember m{"a/b/c/d/e/f/m", "l/../../../../../../../outside.txt"};
    m.kind = ArchiveMember::Link;
    // By text, "r" stays inside and ends at a/b/c/d/e/f/x.txt. On disk each "l" is the
    // destination, so the final ".." reaches its parent.
    ArchiveMember root{"r", "a/b/c/d/e/f/l/a/b/c/d/e/f/l/../x.txt"}; // two links deep, then out
    root.kind = ArchiveMember::Link;
    // Resolved from a, this is a/b/c/d/e/f/l/ok.txt, and "l" makes it the destination's ok.txt.
    ArchiveMember inside{"a/in", "b/c/d/e/f/l/ok.txt"}; // through "l", but staying inside
    inside.kind = ArchiveMember::Link;
    // Because outside.txt exists, a link that escaped would lead to a readable file.
    folder.WriteFile("outside.txt", "secret");
    WriteArchive({l, m, root, inside, {"ok.txt", "ok"}});
    EXPECT_EQ(Extract(), VBUZIP_WARNING);
    EXPECT_TRUE(QFileInfo(Out("a/b/c/d/e/f/l")).isSymLink());
    EXPECT_FALSE(QFileInfo(Out("a/b/c/d/e/f/m")).isSymLink());
    // The message holds the member name, two spaces, then the reason.
    EXPECT_NE(Messages().find("a/b/c/d/e/f/m  symbolic link leads outside"), std::string::npos) << Messages();
    EXPECT_FALSE(QFileInfo(Out("r")).isSymLink());
    EXPECT_EQ(ReadOut("a/in"), "ok") << "a chain that stays inside is made";
    EXPECT_EQ(ReadOut("ok.txt"), "ok");
}

TEST_F(Safety, FolderModesNeverReachThroughALink)
{
    // Returns the permission and special bits only, without the file type bits.
    auto mode = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    };
    // The destination and "existing" start at 0700, so a member mode of 0777 reaching either would
    // show.
    folder.MakeFolder("out/existing");
    ::chmod(QFile::encodeName(dest).constData(), 0700);
    ::chmod(QFile::encodeName(Out("existing")).constData(), 0700);
    // Through the link "me" to ".", the folder member "me/" names the destination itself.
    ArchiveMember me{"me", "."};
    me.kind = ArchiveMember::Link;
    ArchiveMember viaLink{"me/", {}, ArchiveMember::Folder};
    viaLink.mode = 0777;
    ArchiveMember standing{"existing/", {}, ArchiveMember::Folder};
    standing.mode = 0777;
    ArchiveMember made{"made/", {}, ArchiveMember::Folder};
    made.mode = 0750;
    WriteArchive({me, viaLink, standing, made});
    Extract();
    EXPECT_EQ(mode(dest), 0700u) << "the destination keeps its mode";
    EXPECT_EQ(mode(Out("existing")), 0700u) << "a folder that stood there keeps its mode";
    EXPECT_EQ(mode(Out("made")), 0750u) << "a folder the extraction made gets the member's mode";
}

TEST_F(Safety, DamagedArchivesGiveAStatus)
{
    // The standard archive is read once and each damaged copy is made from that good copy, so
    // every run has exactly one changed byte.
    WriteArchive(TestArchive::Standard());
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    // Every 7th byte in turn set to 0xFF: the run ends with a status and writes inside only.
    for (qsizetype i = 0; i < good.size(); i += 7) {
        QByteArray bad = good;
        bad[i] = '\xFF';
        QFile out(archive);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bad);
        out.close();
        // Any of the listed statuses passes; the check is that each run ends with one of them.
        const int32_t status = Extract();
        EXPECT_TRUE(status == VBUZIP_OK || status == VBUZIP_WARNING || status == VBUZIP_ERROR ||
                    status == VBUZIP_BAD_ARCHIVE || status == VBUZIP_NO_ARCHIVE || status == VBUZIP_UNSUPPORTED ||
                    status == VBUZIP_ARCHIVE_EOF)
            << "byte " << i << ": " << status;
        // The destination is removed after every run, so the final check sees only what landed
        // outside it.
        QDir(dest).removeRecursively();
    }
    // After all runs the test folder holds just the archive: nothing was written beside the
    // destination.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"test.zip"});
}

} // namespace
