// Files written whole: a new file from bytes, a copy renamed into place, and what a failure leaves.
#include "support/TestFolder.h"
#include "util/FileWrite.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Gives the marker "(missing)" when the file cannot be opened, so comparing against expected bytes
// fails visibly rather than matching an empty read.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Files may grow to at most `bytes` bytes while it lives, as on a nearly full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is lowered, so a write past the limit fails with EFBIG
    // instead of the signal's default action ending the test process. Only the soft limit changes;
    // the hard limit in `old` is kept, which lets the destructor raise it again.
    explicit FileSizeLimit(rlim_t bytes) : previous(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit tiny = old;
        tiny.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    // Restores the saved limits before the earlier SIGXFSZ disposition, so no oversized write can
    // raise the signal once its default action is back.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }

private:
    // The SIGXFSZ disposition that was in place before construction, put back on destruction.
    void (*previous)(int);
    // Both soft and hard file-size limits as they were before construction.
    rlimit old {};
};

} // namespace

TEST(WriteNewFile, WritesTheBytesWithTheModeAndRefusesATakenName)
{
    TestFolder t;
    const FileWrite written = WriteNewFile(t / QStringLiteral("a.bin"), "some bytes", 0640);
    EXPECT_FALSE(written.Failed());
    EXPECT_EQ(Read(t / QStringLiteral("a.bin")), QByteArray("some bytes"));
    // 0640 is owner read/write and group read; Qt also reports the User bits because the test's
    // own user owns the file, and no Other or execute bit is expected.
    EXPECT_EQ(QFile::permissions(t / QStringLiteral("a.bin")) & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);

    // A second write to the same name, here with the default mode, must fail with EEXIST and
    // report that nothing was created.
    const FileWrite again = WriteNewFile(t / QStringLiteral("a.bin"), "other");
    EXPECT_EQ(again.Error, EEXIST);
    EXPECT_FALSE(again.Created);
    EXPECT_EQ(Read(t / QStringLiteral("a.bin")), QByteArray("some bytes")) << "the file standing there is kept";
}

TEST(WriteNewFile, AFileThatCannotBeFilledIsRemovedAndNamedAsSuch)
{
    TestFolder t;
    // Declared outside the block so the result outlives the size limit, which is lifted before the
    // checks run.
    FileWrite written;
    {
        FileSizeLimit limit(4);
        written = WriteNewFile(t / QStringLiteral("a.bin"), "more than four bytes");
    }
    EXPECT_EQ(written.Error, EFBIG);
    // EFBIG with Created set means the file was made, could not take all its bytes, and was
    // removed again.
    EXPECT_TRUE(written.Created);
    // Reason() is expected to give the system's message for EFBIG.
    EXPECT_EQ(written.Reason(), QStringLiteral("File too large"));
    EXPECT_FALSE(QFile::exists(t / QStringLiteral("a.bin"))) << "no partial file is left";
}

TEST(WriteNewFile, AMissingFolderIsNotCreated)
{
    TestFolder t;
    // The folder "no" does not exist, so the write fails with ENOENT rather than creating it.
    const FileWrite written = WriteNewFile(t / QStringLiteral("no/a.bin"), "x");
    EXPECT_EQ(written.Error, ENOENT);
    EXPECT_FALSE(written.Created);
}

TEST(CopyIntoPlace, ReplacesTheTargetWithAWholeCopyKeepingThePermissionBits)
{
    TestFolder t;
    const QString from = t.WriteFile(QStringLiteral("from/page.jpg"), "a new page");
    // Owner read, write and execute on the source, so the target being executable afterwards shows
    // the permission bits were carried over.
    QFile::setPermissions(from, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString to = t.WriteFile(QStringLiteral("to/page.jpg"), "an old page");
    EXPECT_FALSE(CopyIntoPlace(from, to).Failed());
    EXPECT_EQ(Read(to), QByteArray("a new page"));
    EXPECT_TRUE(QFileInfo(to).isExecutable());
    EXPECT_EQ(Read(from), QByteArray("a new page")) << "the source stays";
    // QDir::Hidden is included so that a leftover dot-named temporary would show up next to
    // page.jpg.
    EXPECT_EQ(QDir(t / QStringLiteral("to")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.jpg")});
}

TEST(CopyIntoPlace, ACopyThatCannotBeFinishedLeavesTheTargetAsItWas)
{
    TestFolder t;
    const QString from = t.WriteFile(QStringLiteral("from/page.jpg"), "a new page");
    const QString to = t.WriteFile(QStringLiteral("to/page.jpg"), "old");
    FileWrite copy;
    {
        // "a new page" is 10 bytes, more than the 4 allowed, so the copy cannot finish; the 3-byte
        // "old" target must remain.
        FileSizeLimit limit(4);
        copy = CopyIntoPlace(from, to);
    }
    EXPECT_EQ(copy.Error, EFBIG);
    EXPECT_EQ(Read(to), QByteArray("old"));
    EXPECT_EQ(QDir(t / QStringLiteral("to")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.jpg")})
        << "no temporary file is left";
}

TEST(CopyIntoPlace, AMissingSourceGivesItsReason)
{
    TestFolder t;
    // With no source file the copy reports ENOENT and must not create the target.
    const FileWrite copy = CopyIntoPlace(t / QStringLiteral("none.jpg"), t / QStringLiteral("to.jpg"));
    EXPECT_EQ(copy.Error, ENOENT);
    EXPECT_FALSE(QFile::exists(t / QStringLiteral("to.jpg")));
}
