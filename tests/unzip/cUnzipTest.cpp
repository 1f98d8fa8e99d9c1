// The unzip object with the real engine, loaded from the build's program folder.
#include "unzip/cUnzip.h"

#include "support/TestArchive.h"
#include "platform/AppInfo.h"
#include "platform/VbError.h"
#include "support/TestFolder.h"
#include "support/ExpectRaised.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <memory>

namespace {

// Each test gets a fresh TestFolder. The archive is written to test.zip in it, and extraction goes
// to its out/ subfolder.
class UnzipObject : public ::testing::Test {
protected:
    // The program folder of the build, which holds the engine.
    const QString engineFolder = QStringLiteral(BRINDLE_APP_DIR);

    QString Archive(const std::vector<ArchiveMember>& members)
    {
        return TestArchive::Write(folder / QStringLiteral("test.zip"), members);
    }
    QString Out(const QString& relative) const { return folder / (QStringLiteral("out/") + relative); }
    // A missing file reads as "<missing>" so it never compares equal to expected content, even
    // empty content.
    QByteArray ReadOut(const QString& relative) const
    {
        QFile file(Out(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Only files directly in out/ are listed; members extracted into subfolders do not appear.
    QStringList Written() const
    {
        QStringList files;
        const QString root = folder / QStringLiteral("out");
        for (const QFileInfo& info : QDir(root).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
            files.append(info.fileName());
        return files;
    }
    // An object ready to extract `archive` into out/.
    void Prepare(cUnzip& unzip, const QString& archive) const
    {
        unzip.ZipFile(archive);
        unzip.UseFolderNames(true);
        unzip.UnzipFolder(folder / QStringLiteral("out"));
    }

    TestFolder folder;
};

TEST_F(UnzipObject, StartsEmpty)
{
    cUnzip unzip(engineFolder);
    EXPECT_EQ(unzip.FileCount(), 0);
    EXPECT_FALSE(unzip.ExtractOnlyNewer() || unzip.SpaceToUnderScore() || unzip.PromptToOverwrite() ||
                 unzip.TestZip() || unzip.UseFolderNames() || unzip.OverwriteExisting() || unzip.ConvertCRToCRLF() ||
                 unzip.CaseSensitiveFileNames());
    EXPECT_EQ(unzip.MessageLevel(), 0);
    EXPECT_EQ(unzip.ZipFile(), QString());
    EXPECT_EQ(unzip.UnzipFolder(), QString());
    // A new object's whole option record must equal an all-zero record byte for byte, not only the
    // words that have accessors.
    const UnzipOptions zero{};
    EXPECT_EQ(std::memcmp(&unzip.Options().Words, &zero, sizeof zero), 0);
}

// set and get name the setter and getter overloads of one option; word is that option's index
// among the record's 32-bit words.
struct OptionCase {
    const char* name;
    void (cUnzip::*set)(bool);
    bool (cUnzip::*get)() const;
    int word;
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, LiveInTheirWordOfTheRecord)
{
    const OptionCase& c = GetParam();
    cUnzip unzip;
    (unzip.*c.set)(true);
    EXPECT_TRUE((unzip.*c.get)());
    // The record is read as 15 int32_t words. Setting one option to true must write 1 into its own
    // word and leave every other word 0, and false must clear it again.
    const auto* words = reinterpret_cast<const int32_t*>(&unzip.Options().Words);
    for (int w = 0; w < 15; ++w)
        EXPECT_EQ(words[w], w == c.word ? 1 : 0) << c.name << " word " << w;
    (unzip.*c.set)(false);
    EXPECT_FALSE((unzip.*c.get)());
    EXPECT_EQ(words[c.word], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Options,
    ::testing::Values(OptionCase{"ExtractOnlyNewer", &cUnzip::ExtractOnlyNewer, &cUnzip::ExtractOnlyNewer, 0},
                      OptionCase{"SpaceToUnderScore", &cUnzip::SpaceToUnderScore, &cUnzip::SpaceToUnderScore, 1},
                      OptionCase{"PromptToOverwrite", &cUnzip::PromptToOverwrite, &cUnzip::PromptToOverwrite, 2},
                      OptionCase{"TestZip", &cUnzip::TestZip, &cUnzip::TestZip, 5},
                      OptionCase{"UseFolderNames", &cUnzip::UseFolderNames, &cUnzip::UseFolderNames, 9},
                      OptionCase{"OverwriteExisting", &cUnzip::OverwriteExisting, &cUnzip::OverwriteExisting, 10},
                      OptionCase{"ConvertCRToCRLF", &cUnzip::ConvertCRToCRLF, &cUnzip::ConvertCRToCRLF, 11},
                      OptionCase{"CaseSensitiveFileNames", &cUnzip::CaseSensitiveFileNames,
                                 &cUnzip::CaseSensitiveFileNames, 13}),
    [](const auto& info) { return std::string(info.param.name); });

// A negative level is neither clamped nor rejected; it is stored as given in both the accessor and
// the record.
TEST_F(UnzipObject, MessageLevelIsStoredUnchanged)
{
    cUnzip unzip(engineFolder);
    unzip.MessageLevel(-7);
    EXPECT_EQ(unzip.MessageLevel(), -7);
    EXPECT_EQ(unzip.Options().Words.MessageLevel, -7);
}

// Entries are numbered from 1 in archive order. A second Directory call appends a second copy of
// the listing, so 7 entries become 14 and entry 8 is again b.txt.
TEST_F(UnzipObject, DirectoryListsFilesInArchiveOrderAndAppends)
{
    cUnzip unzip(engineFolder);
    unzip.ZipFile(Archive(TestArchive::Standard()));
    ASSERT_TRUE(unzip.Directory());
    // The folder member docs/ is not listed.
    ASSERT_EQ(unzip.FileCount(), 7);
    const QChar sep = QDir::separator();
    EXPECT_EQ(unzip.Filename(1), QStringLiteral("b.txt"));
    EXPECT_EQ(unzip.FileDirectory(1), QStringLiteral("docs") + sep + QStringLiteral("a"));
    EXPECT_EQ(unzip.FileSize(1), 2000);
    EXPECT_EQ(unzip.FileCompressionMethod(1), QStringLiteral("Defl:N"));
    EXPECT_EQ(unzip.Filename(2), QStringLiteral("top.txt"));
    EXPECT_EQ(unzip.FileDirectory(2), QString());
    EXPECT_EQ(unzip.FileCRC(2), 0x4978f422);
    // Packed size is size times ratio over 100, so a stored member (ratio 100) packs to its own
    // size of 4.
    EXPECT_EQ(unzip.FilePackedSize(2), 4) << "stored: ratio 100";
    EXPECT_EQ(unzip.FileDate(2), QDateTime(QDate(2021, 8, 31), QTime(14, 25)));
    EXPECT_EQ(unzip.Filename(4), QStringLiteral("ü.txt"));
    EXPECT_EQ(unzip.FileDirectory(4), QStringLiteral("Grüße"));
    EXPECT_TRUE(unzip.FileSelected(1));
    EXPECT_FALSE(unzip.FileEncrypted(1));

    ASSERT_TRUE(unzip.Directory());
    EXPECT_EQ(unzip.FileCount(), 14);
    EXPECT_EQ(unzip.Filename(8), QStringLiteral("b.txt"));

    // Assigning ZipFile clears the listing whenever it is written, even with its current value.
    unzip.ZipFile(unzip.ZipFile());
    EXPECT_EQ(unzip.FileCount(), 0) << "writing ZipFile empties the list, even the same path";
}

// Directory leaves the object current after the run returns. Only destroying the object clears
// CurrentUnzip, after which a callback gets the default answer 100.
TEST_F(UnzipObject, ARunKeepsItsObjectCurrentUntilTheObjectGoes)
{
    auto unzip = std::make_unique<cUnzip>(engineFolder);
    unzip->ZipFile(Archive({{"a.txt", "a"}}));
    ASSERT_TRUE(unzip->Directory());
    EXPECT_EQ(mUnzip::CurrentUnzip, unzip.get());
    unzip.reset();
    EXPECT_EQ(mUnzip::CurrentUnzip, nullptr);
    EXPECT_EQ(mUnzip::OnEngineReplace("a.txt"), 100) << "a late callback finds no object";
}

TEST_F(UnzipObject, DirectoryShowsEncryption)
{
    if (!TestArchive::CanEncrypt(ZIP_EM_AES_256))
        GTEST_SKIP();
    cUnzip unzip(engineFolder);
    unzip.ZipFile(Archive({TestArchive::Encrypted("secret.txt", "s", "pw")}));
    ASSERT_TRUE(unzip.Directory());
    EXPECT_TRUE(unzip.FileEncrypted(1));
}

// The listing holds one entry, so 0, 2 and -1 are all outside the 1-based range. Both the reading
// accessor and the FileSelected setter fail.
TEST_F(UnzipObject, AccessorsOutsideTheListFailWithSubscriptOutOfRange)
{
    cUnzip unzip(engineFolder);
    unzip.ZipFile(Archive({{"a.txt", "a"}}));
    ASSERT_TRUE(unzip.Directory());
    for (int32_t index : {0, 2, -1}) {
        SCOPED_TRACE(index);
        ExpectRaised(vbErr::SubscriptOutOfRange, {}, [&] { unzip.Filename(index); });
        EXPECT_THROW(unzip.FileSelected(index, false), VbError);
    }
}

// With overflow set, packed is not used, because FilePackedSize must raise Overflow instead.
struct PackedCase {
    int32_t size, ratio;
    int32_t packed; // 0 with overflow
    bool overflow;
};

class PackedSize : public ::testing::TestWithParam<PackedCase> {};

TEST_P(PackedSize, IsSizeTimesRatioOverAHundred)
{
    cUnzip unzip;
    unzip.AddDirectoryEntry(QStringLiteral("x"), {}, {}, GetParam().size, 0, false, GetParam().ratio, {});
    if (GetParam().overflow) {
        ExpectRaised(vbErr::Overflow, {}, [&] { unzip.FilePackedSize(1); });
    } else {
        EXPECT_EQ(unzip.FilePackedSize(1), GetParam().packed);
    }
}

// The product is formed wider than 32 bits. 2000000000 × 50 / 100 = 1000000000 fits the result,
// while 2000000000 × 200 / 100 = 4000000000 does not and raises. Division truncates toward zero:
// 999 × 1 / 100 = 9 and -999 gives -9.
INSTANTIATE_TEST_SUITE_P(Cases, PackedSize,
                         ::testing::Values(PackedCase{1000, 55, 550, false}, PackedCase{999, 1, 9, false},
                                           PackedCase{2000000000, 50, 1000000000, false}, // product past 32 bits
                                           PackedCase{-999, 1, -9, false},               // toward zero
                                           PackedCase{2000000000, 200, 0, true}));

TEST_F(UnzipObject, AddDirectoryEntryPassesOverEmptyNames)
{
    cUnzip unzip(engineFolder);
    // An empty name, or one that is only a zero character, adds nothing even when a folder is
    // given.
    unzip.AddDirectoryEntry({}, QStringLiteral("dir"), {}, 1, 0, false, 100, {});
    unzip.AddDirectoryEntry(QString(QChar(0)), {}, {}, 1, 0, false, 100, {});
    EXPECT_EQ(unzip.FileCount(), 0);
}

TEST_F(UnzipObject, UnzipExtractsEverythingAndAnswersTrue)
{
    cUnzip unzip(engineFolder);
    Prepare(unzip, Archive({{"docs/a/b.txt", "b"}, {"top.txt", "t"}}));
    EXPECT_TRUE(unzip.Unzip());
    EXPECT_EQ(ReadOut("docs/a/b.txt"), "b");
    EXPECT_EQ(ReadOut("top.txt"), "t");
    // After Unzip the record's ListOnly word is 0, and the record keeps the archive path that was
    // handed to the engine.
    EXPECT_EQ(unzip.Options().Words.ListOnly, 0);
    EXPECT_EQ(unzip.Options().ArchivePath, unzip.ZipFile()) << "the record comes back";
}

TEST_F(UnzipObject, UnzipAnswersFalseWhenTheEngineReportsAProblem)
{
    cUnzip unzip(engineFolder);
    // The member "../evil" is not written outside out/, and the engine's complaint makes Unzip
    // answer false. The well-formed member is still extracted.
    Prepare(unzip, Archive({{"../evil", "e"}, {"ok.txt", "ok"}}));
    EXPECT_FALSE(unzip.Unzip());
    EXPECT_EQ(ReadOut("ok.txt"), "ok");
    EXPECT_FALSE(QFileInfo::exists(folder / "evil"));

    Prepare(unzip, folder / "missing.zip");
    EXPECT_FALSE(unzip.Unzip());
}

// With no ZipFile set, Unzip answers false before loading the engine; the engine folder here does
// not exist.
TEST_F(UnzipObject, UnzipWithoutAnArchiveAnswersFalseAndRunsNothing)
{
    cUnzip unzip(folder / "no-engine-here");
    unzip.UnzipFolder(folder / "out");
    EXPECT_FALSE(unzip.Unzip()) << "and raises nothing, although no engine could be loaded";
}

TEST_F(UnzipObject, SelectedEntriesChooseTheMembers)
{
    cUnzip unzip(engineFolder);
    Prepare(unzip, Archive({{"docs/a/b.txt", "b"}, {"top.txt", "t"}, {"c [1].txt", "c"}}));
    ASSERT_TRUE(unzip.Directory());
    // Entry 2 is top.txt; only the entries still selected are handed to the engine.
    unzip.FileSelected(2, false);
    EXPECT_FALSE(unzip.FileSelected(2));
    ASSERT_TRUE(unzip.Unzip());
    EXPECT_EQ(ReadOut("docs/a/b.txt"), "b");
    EXPECT_EQ(ReadOut("c [1].txt"), "c") << "names with wildcard characters pass as they are";
    EXPECT_FALSE(QFileInfo::exists(Out("top.txt")));

    // With every entry deselected the run extracts the whole archive. Written sees only the
    // top-level files, so docs/a/b.txt is absent from the comparison.
    QDir(folder / "out").removeRecursively();
    for (int32_t i = 1; i <= unzip.FileCount(); ++i)
        unzip.FileSelected(i, false);
    ASSERT_TRUE(unzip.Unzip());
    EXPECT_EQ(Written(), (QStringList{"c [1].txt", "top.txt"})) << "no entry selected extracts everything";
}

// 1024 members with one deselected: 1023 names, which reach the engine; one more fails.
TEST_F(UnzipObject, At1023NamesTheListIsFull)
{
    // 1025 members are built; the first run uses 1024 of them and deselects f0, so 1023 names
    // reach the engine and exactly 1023 files are written.
    std::vector<ArchiveMember> members;
    for (int i = 0; i < 1025; ++i)
        members.push_back({"f" + std::to_string(i), "x", ArchiveMember::File, true});
    std::vector<ArchiveMember> fewer(members.begin(), members.begin() + 1024);

    cUnzip unzip(engineFolder);
    Prepare(unzip, Archive(fewer));
    ASSERT_TRUE(unzip.Directory());
    unzip.FileSelected(1, false);
    ASSERT_TRUE(unzip.Unzip());
    EXPECT_EQ(Written().size(), 1023);
    EXPECT_FALSE(QFileInfo::exists(Out("f0")));

    QDir(folder / "out").removeRecursively();
    // With all 1025 members and f0 deselected, 1024 names do not fit the list. SubscriptOutOfRange
    // is raised with the binding's source before anything is extracted: out/ is never created and
    // CurrentUnzip is cleared.
    Prepare(unzip, Archive(members));
    ASSERT_TRUE(unzip.Directory());
    unzip.FileSelected(1, false);
    ExpectRaised(vbErr::SubscriptOutOfRange, AppInfo::ProgramName() + QStringLiteral(".VBUnzip"),
                 [&] { unzip.Unzip(); });
    EXPECT_EQ(mUnzip::CurrentUnzip, nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder / "out"));
}

// With no OverwritePrompt handler the default answer leaves the existing a.txt as "old" while
// b.txt is still written. With no PasswordRequest handler the encrypted member is refused, which
// makes the run answer false.
TEST_F(UnzipObject, WithoutHandlersOverwriteIsNoPasswordIsRefusedAndNothingCancels)
{
    folder.WriteFile("out/a.txt", "old");
    std::vector<ArchiveMember> members{{"a.txt", "new"}, {"b.txt", "b"}};
    const bool aes = TestArchive::CanEncrypt(ZIP_EM_AES_256);
    if (aes)
        members.push_back(TestArchive::Encrypted("secret.txt", "s", "pw"));
    cUnzip unzip(engineFolder);
    Prepare(unzip, Archive(members));
    unzip.PromptToOverwrite(true);
    const bool ok = unzip.Unzip();
    EXPECT_EQ(ReadOut("a.txt"), "old");
    EXPECT_EQ(ReadOut("b.txt"), "b");
    if (aes) {
        EXPECT_FALSE(ok) << "a member went without its password";
        EXPECT_FALSE(QFileInfo::exists(Out("secret.txt")));
    }
}

// The handler's answer 102 overwrites the existing a.txt. Cancel is raised once per member with
// its archive path in native separators, and OverwritePrompt gets the full output path.
TEST_F(UnzipObject, EventsCarryTheEnginesQuestionsAndNotices)
{
    folder.WriteFile("out/a.txt", "old");
    cUnzip unzip(engineFolder);
    Prepare(unzip, Archive({{"a.txt", "new"}, {"dir/b.txt", "b"}}));
    unzip.PromptToOverwrite(true);
    QStringList progress, cancel, prompts;
    QObject::connect(&unzip, &cUnzip::Progress, [&](int32_t lCount, const QString& sMsg) {
        EXPECT_EQ(lCount, 1);
        progress.append(sMsg);
    });
    QObject::connect(&unzip, &cUnzip::Cancel, [&](const QString& sMsg, bool&) { cancel.append(sMsg); });
    QObject::connect(&unzip, &cUnzip::OverwritePrompt, [&](const QString& sFIle, int32_t& eResponse) {
        prompts.append(sFIle);
        eResponse = 102;
    });
    ASSERT_TRUE(unzip.Unzip());
    EXPECT_EQ(ReadOut("a.txt"), "new");
    EXPECT_EQ(prompts, QStringList{QDir::toNativeSeparators(Out("a.txt"))});
    EXPECT_EQ(cancel, (QStringList{"a.txt", QDir::toNativeSeparators("dir/b.txt")}));
    EXPECT_TRUE(progress.join(QString()).contains(QDir::toNativeSeparators(Out("dir/b.txt"))));
}

TEST_F(UnzipObject, CancelStopsTheRun)
{
    cUnzip unzip(engineFolder);
    Prepare(unzip, Archive({{"a.txt", "a"}, {"b.txt", "b"}}));
    // Setting bCancel for b.txt stops the run: a.txt is already written, b.txt is not, and Unzip
    // answers false.
    QObject::connect(&unzip, &cUnzip::Cancel, [&](const QString& sMsg, bool& bCancel) { bCancel = sMsg == "b.txt"; });
    EXPECT_FALSE(unzip.Unzip());
    EXPECT_EQ(Written(), QStringList{"a.txt"});
}

// The archive was encrypted with the unpadded password, so extraction succeeds only because the
// handler's surrounding spaces are trimmed; the one member asks once.
TEST_F(UnzipObject, PasswordRequestGivesTheEngineItsPassword)
{
    if (!TestArchive::CanEncrypt(ZIP_EM_AES_256))
        GTEST_SKIP();
    cUnzip unzip(engineFolder);
    Prepare(unzip, Archive({TestArchive::Encrypted("secret.txt", "hidden", "Grüße 🔑")}));
    int asked = 0;
    QObject::connect(&unzip, &cUnzip::PasswordRequest, [&](QString& sPassword, bool&) {
        ++asked;
        sPassword = QStringLiteral("  Grüße 🔑  ");
    });
    EXPECT_TRUE(unzip.Unzip());
    EXPECT_EQ(ReadOut("secret.txt"), "hidden");
    EXPECT_EQ(asked, 1);
}

// After the first refusal the second encrypted member is not asked about. The next Unzip starts a
// new run and asks again.
TEST_F(UnzipObject, ARefusedPasswordIsAskedForOncePerRun)
{
    if (!TestArchive::CanEncrypt(ZIP_EM_AES_256))
        GTEST_SKIP();
    cUnzip unzip(engineFolder);
    Prepare(unzip, Archive({TestArchive::Encrypted("one.txt", "s", "pw"), TestArchive::Encrypted("two.txt", "s", "pw")}));
    int asked = 0;
    QObject::connect(&unzip, &cUnzip::PasswordRequest, [&](QString&, bool& bCancel) {
        ++asked;
        bCancel = true;
    });
    EXPECT_FALSE(unzip.Unzip());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(unzip.Unzip());
    EXPECT_EQ(asked, 2) << "the next run asks again";
}

// With no engine in the folder, Directory raises FileNotFound with the binding's source, and the
// description names the library file. The if (e) guard covers the case where nothing was raised;
// CurrentUnzip is cleared either way.
TEST_F(UnzipObject, AMissingEngineIsRaisedWithTheBindingsSource)
{
    cUnzip unzip(folder / "no-engine-here");
    unzip.ZipFile(Archive({{"a.txt", "a"}}));
    const auto e = ExpectRaised(vbErr::FileNotFound, AppInfo::ProgramName() + QStringLiteral(".VBUnzip"),
                                [&] { unzip.Directory(); });
    if (e) {
        EXPECT_TRUE(e->Description.contains(QStringLiteral("libvbuzip10.so")));
    }
    EXPECT_EQ(mUnzip::CurrentUnzip, nullptr);
}

TEST_F(UnzipObject, ALibraryWithoutTheEntryPointIsRaised)
{
    // Any shared library that is not the engine.
    const QString fake = folder.MakeFolder("fake");
    // Any other shared library copied under the engine's file name loads, but lacks the entry
    // point, which is raised as DllEntryPointNotFound naming the missing function.
    ASSERT_TRUE(QFile::copy(QStringLiteral(OTHER_LIBRARY_PATH), fake + QStringLiteral("/libvbuzip10.so")));
    cUnzip unzip(fake);
    unzip.ZipFile(Archive({{"a.txt", "a"}}));
    const auto e = ExpectRaised(vbErr::DllEntryPointNotFound, AppInfo::ProgramName() + QStringLiteral(".VBUnzip"),
                                [&] { unzip.Directory(); });
    if (e) {
        EXPECT_TRUE(e->Description.contains(QStringLiteral("Wiz_SingleEntryUnzip")));
    }
}

TEST_F(UnzipObject, GetVersionReportsTheEngine)
{
    cUnzip unzip(engineFolder);
    int32_t major = -1, minor = -1, revision = -1;
    QDateTime date;
    QString extra;
    // GetVersion reads the version from the engine without any archive being set. The extra text
    // is compared with its trailing spaces, padded to 10 characters.
    unzip.GetVersion(major, minor, revision, date, extra);
    EXPECT_EQ(major, VBUZIP_VERSION_MAJOR);
    EXPECT_EQ(minor, VBUZIP_VERSION_MINOR);
    EXPECT_EQ(revision, VBUZIP_VERSION_REVISION);
    EXPECT_EQ(extra, QStringLiteral("libzip    "));
    EXPECT_TRUE(date.isValid());
    EXPECT_GE(date.date().year(), 2026);
}

} // namespace
