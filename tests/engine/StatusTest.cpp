// Status codes of calls that cannot run, and the version record.
#include "engine/EngineFixture.h"

#include <zip.h>

#include <cstring>

namespace {

using Status = EngineTest;

TEST_F(Status, AMissingOrForeignArchiveIsNoArchive)
{
    // A missing path, a text file and a folder, each with a .zip name, all count as no archive.
    archive = folder / "missing.zip";
    EXPECT_EQ(Extract(), VBUZIP_NO_ARCHIVE);
    archive = folder.WriteFile("text.zip", "this is not a ZIP archive at all");
    EXPECT_EQ(Extract(), VBUZIP_NO_ARCHIVE);
    archive = folder.MakeFolder("folder.zip");
    EXPECT_EQ(Extract(), VBUZIP_NO_ARCHIVE);
    // Checked after all three runs: none of them made the destination.
    EXPECT_FALSE(QFileInfo::exists(dest)) << "no destination is made for a missing archive";
}

TEST_F(Status, ADamagedDirectoryIsABadArchive)
{
    WriteArchive({{"a.txt", "a"}, {"b.txt", "b"}});
    // The central directory's first entry loses its signature.
    const qint64 central = TestArchive::Find(archive, QByteArray("PK\x01\x02", 4));
    // The local header comes before the central directory, so a found signature lies above offset
    // zero.
    ASSERT_GT(central, 0);
    TestArchive::Damage(archive, central, "XXXX");
    const int32_t status = Extract();
    // Depending on how the damage is read, either status is accepted.
    EXPECT_TRUE(status == VBUZIP_BAD_ARCHIVE || status == VBUZIP_NO_ARCHIVE) << status;
}

TEST_F(Status, AnEmptyArchiveIsAWarning)
{
    // The archive written here is replaced below by an end-of-central-directory record alone: its
    // 4-byte signature plus 18 zero bytes, 22 in all, declaring zero entries.
    WriteArchive({{"a.txt", "a"}});
    // An archive with no member: the end record alone.
    archive = folder.WriteFile("empty.zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    EXPECT_EQ(Extract(), VBUZIP_WARNING);
}

TEST_F(Status, InvalidCallsAreBadOptions)
{
    WriteArchive({{"a.txt", "a"}});
    NameList none{""};
    // Null options are refused, and so are zero-filled options with no ArchivePath.
    EXPECT_EQ(Wiz_SingleEntryUnzip(0, none, 0, none, nullptr, &callbacks), VBUZIP_BAD_OPTIONS);
    UnzipOptions noPath{};
    EXPECT_EQ(Wiz_SingleEntryUnzip(0, none, 0, none, &noPath, &callbacks), VBUZIP_BAD_OPTIONS);
    const QByteArray path = QFile::encodeName(archive);
    UnzipOptions listing{};
    listing.ListOnly = 1;
    listing.ArchivePath = path.constData();
    // With otherwise valid listing options, 1024 and -1 as the first argument are refused.
    EXPECT_EQ(Wiz_SingleEntryUnzip(1024, none, 0, none, &listing, &callbacks), VBUZIP_BAD_OPTIONS);
    EXPECT_EQ(Wiz_SingleEntryUnzip(-1, none, 0, none, &listing, &callbacks), VBUZIP_BAD_OPTIONS);
    // A zero count with null lists and no callbacks is a valid call.
    EXPECT_EQ(Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, &listing, nullptr), VBUZIP_OK)
        << "null lists and no callbacks are allowed";
}

TEST_F(Status, ADestinationThatCannotBeMadeIsBadOptions)
{
    WriteArchive({{"a.txt", "a"}});
    folder.WriteFile("file", "x");
    // The destination lies under a regular file, so it cannot be made.
    dest = folder / "file/sub";
    EXPECT_EQ(Extract(), VBUZIP_BAD_OPTIONS);
}

TEST(Version, FillsTheRecord)
{
    EngineVersionInfo version{};
    // Length tells UzpVersion2 how large the record is, and the record is filled only when it is
    // long enough.
    version.Length = sizeof version;
    UzpVersion2(&version);
    EXPECT_EQ(version.Group4[0], VBUZIP_VERSION_MAJOR);
    EXPECT_EQ(version.Group4[1], VBUZIP_VERSION_MINOR);
    EXPECT_EQ(version.Group4[2], VBUZIP_VERSION_REVISION);
    EXPECT_STREQ(version.ExtraInfo, "libzip");
    EXPECT_STREQ(version.LibVersion, zip_libzip_version());
    // Only the length of the date text is fixed: ten characters.
    EXPECT_EQ(std::strlen(version.Date), 10u);
    EXPECT_EQ(version.Group1[0], 1);
    EXPECT_TRUE(version.Flags & 2u) << "traditional decryption";

    EngineVersionInfo shortRecord{};
    // A length of 63 bytes is too short, so the record keeps its zeros.
    shortRecord.Length = 63;
    UzpVersion2(&shortRecord);
    EXPECT_EQ(shortRecord.Group4[0], 0) << "a short record is left alone";
}

} // namespace
