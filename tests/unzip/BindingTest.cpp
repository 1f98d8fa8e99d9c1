// The binding's own work: name lists, separators, dates, and the callbacks' limits and answers.
#include "unzip/cUnzip.h"
#include "unzip/mUnzip.h"

#include "platform/VbError.h"
#include "support/ExpectRaised.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Makes an object current for the callbacks, as a run does.
class Binding : public ::testing::Test {
protected:
    void SetUp() override
    {
        mUnzip::CurrentUnzip = &unzip;
        mUnzip::PasswordCancelled = false;
    }
    void TearDown() override { mUnzip::CurrentUnzip = nullptr; }
    cUnzip unzip;
};

// With no names the list still holds one empty text in slot 0, and every later slot is null. With
// two names they fill slots 0 and 1, the empty text follows in slot 2, and nulls start at slot 3.
TEST(NameLists, HoldTheNamesThenTheEmptyTextThenNulls)
{
    mUnzip::EngineNameList empty;
    mUnzip::FillNameList(empty, 0, {});
    ASSERT_NE(empty.Slots[0], nullptr);
    EXPECT_STREQ(empty.Slots[0], "");
    for (int i = 1; i < VBUZIP_NAMELIST_SLOTS; ++i)
        ASSERT_EQ(empty.Slots[i], nullptr) << i;

    mUnzip::EngineNameList two;
    mUnzip::FillNameList(two, 2, {QStringLiteral("a/b.txt"), QStringLiteral("Grüße.txt")});
    EXPECT_STREQ(two.Slots[0], "a/b.txt");
    EXPECT_STREQ(two.Slots[1], "Grüße.txt");
    EXPECT_STREQ(two.Slots[2], "");
    EXPECT_EQ(two.Slots[3], nullptr);
}

// 1024 names are built, but only the count argument decides how many go in. A count of 1023 fills
// slots 0 to 1022 and puts the empty text in slot 1023. A count of 1024 raises SubscriptOutOfRange
// because no slot is left for the closing empty text.
TEST(NameLists, HoldAtMost1023Names)
{
    QStringList names;
    for (int i = 0; i < 1024; ++i)
        names.append(QString::number(i));
    mUnzip::EngineNameList list;
    mUnzip::FillNameList(list, 1023, names);
    EXPECT_STREQ(list.Slots[1022], "1022");
    EXPECT_STREQ(list.Slots[1023], "");
    ExpectRaised(vbErr::SubscriptOutOfRange, {}, [&] { mUnzip::FillNameList(list, 1024, names); });
}

// position is what SlashesToBackslashes returns for path; folder is written with backslashes and
// turned into the platform separator before the comparison.
struct SplitCase {
    const char* path;
    int32_t position;
    const char* folder;
    const char* name;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, CutsAtTheLastSeparator)
{
    const SplitCase& c = GetParam();
    QString text = QString::fromUtf8(c.path);
    // The returned position is the 1-based start of the name. For "a/b/c.txt" the last slash is
    // character 4, so the result is 5; with no separator it is 1; for "dir/" it is 5, one past the
    // end.
    EXPECT_EQ(mUnzip::SlashesToBackslashes(text), c.position);
    QString folder, name;
    mUnzip::SplitEntryPath(QString::fromUtf8(c.path), folder, name);
    const QString sep = QDir::separator();
    EXPECT_EQ(folder, QString::fromUtf8(c.folder).replace(QLatin1Char('\\'), sep));
    EXPECT_EQ(name, QString::fromUtf8(c.name));
}

// A separator as the first character does not count: "/x" gives position 1, an empty folder and
// the whole text "/x" as the name. In "/a/b" only the second slash cuts, giving "/a" and "b".
INSTANTIATE_TEST_SUITE_P(Paths, Split,
                         ::testing::Values(SplitCase{"a/b/c.txt", 5, "a\\b", "c.txt"}, SplitCase{"c.txt", 1, "", "c.txt"},
                                           SplitCase{"dir/", 5, "dir", ""}, SplitCase{"/x", 1, "", "/x"},
                                           SplitCase{"/a/b", 4, "/a", "b"},
                                           SplitCase{"Grüße/ü.txt", 7, "Grüße", "ü.txt"}));

TEST(Split, CutsAtAZeroCharacter)
{
    QString folder, name;
    // Everything from the zero character on is ignored, so "/junk" neither becomes the name nor
    // moves the cut.
    mUnzip::SplitEntryPath(QStringLiteral("a/b.txt") + QChar(0) + QStringLiteral("/junk"), folder, name);
    EXPECT_EQ(folder, QStringLiteral("a"));
    EXPECT_EQ(name, QStringLiteral("b.txt"));
}

struct DateCase {
    int32_t year, month, day, hour, minute;
    QDateTime expected;
};

class Dates : public ::testing::TestWithParam<DateCase> {};

TEST_P(Dates, FollowTheCalendarRules)
{
    const DateCase& c = GetParam();
    EXPECT_EQ(mUnzip::EngineDate(c.year, c.month, c.day, c.hour, c.minute), c.expected);
}

// Out-of-range fields roll over instead of failing. February 30 becomes March 1, month 13 becomes
// January of the next year, day 0 becomes the last day of the month before, hour 24 becomes the
// next midnight, and minute 61 becomes 1:01. Two-digit years 0 to 29 land in the 2000s and 30 to
// 99 in the 1900s (29 gives 2029, 30 gives 1930).
INSTANTIATE_TEST_SUITE_P(
    Calendar, Dates,
    ::testing::Values(DateCase{2024, 2, 30, 10, 5, QDateTime(QDate(2024, 3, 1), QTime(10, 5))},
                      DateCase{5, 6, 1, 0, 0, QDateTime(QDate(2005, 6, 1), QTime(0, 0))},
                      DateCase{95, 6, 1, 0, 0, QDateTime(QDate(1995, 6, 1), QTime(0, 0))},
                      DateCase{29, 1, 1, 0, 0, QDateTime(QDate(2029, 1, 1), QTime(0, 0))},
                      DateCase{30, 1, 1, 0, 0, QDateTime(QDate(1930, 1, 1), QTime(0, 0))},
                      DateCase{2021, 13, 1, 0, 0, QDateTime(QDate(2022, 1, 1), QTime(0, 0))},
                      DateCase{2021, 3, 0, 0, 0, QDateTime(QDate(2021, 2, 28), QTime(0, 0))},
                      DateCase{2021, 12, 31, 24, 0, QDateTime(QDate(2022, 1, 1), QTime(0, 0))},
                      DateCase{2021, 1, 1, 0, 61, QDateTime(QDate(2021, 1, 1), QTime(1, 1))}));

TEST(EngineText, StopsAtTheZeroByteAndNeverSplitsACharacter)
{
    // A null pointer and an empty text both give a null QString. Reading stops at the first zero
    // byte or at the given length, whichever comes first.
    EXPECT_EQ(mUnzip::EngineText(nullptr, 10), QString());
    EXPECT_EQ(mUnzip::EngineText("", 256), QString());
    EXPECT_EQ(mUnzip::EngineText("abc\0def", 256), QStringLiteral("abc"));
    EXPECT_EQ(mUnzip::EngineText("abcdef", 3), QStringLiteral("abc"));
    // The length 2 ends inside the two-byte "ü", so the incomplete character is dropped instead of
    // being decoded as a replacement character.
    EXPECT_EQ(mUnzip::EngineText("a\xC3\xBC", 2), QStringLiteral("a")) << "ü cut in half is dropped";
    EXPECT_EQ(mUnzip::EngineText("a\xC3\xBC", 3), QStringLiteral("aü"));
}

// Lengths 0, 1, 1024 and 5000 are passed over silently and still return 0. Only 2 and 1023 raise
// Progress, each with count 1 and the full text of that length.
TEST_F(Binding, PrintRaisesProgressOnlyForLengthsFrom2To1023)
{
    std::vector<QString> seen;
    QObject::connect(&unzip, &cUnzip::Progress, [&](int32_t count, const QString& message) {
        EXPECT_EQ(count, 1);
        seen.push_back(message);
    });
    const std::string text(5000, 'x');
    for (uint32_t length : {0u, 1u, 1024u, 5000u})
        EXPECT_EQ(mUnzip::OnEnginePrint(text.c_str(), length), 0);
    EXPECT_TRUE(seen.empty());
    for (uint32_t length : {2u, 1023u})
        EXPECT_EQ(mUnzip::OnEnginePrint(text.c_str(), length), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].size(), 2);
    EXPECT_EQ(seen[1].size(), 1023);

    // Forward slashes in the engine's message are turned into the platform separator before the
    // message reaches the handler.
    const char message[] = "  inflating: dir/a.txt\n";
    mUnzip::OnEnginePrint(message, static_cast<uint32_t>(std::strlen(message)));
    EXPECT_EQ(seen.back(), QStringLiteral("  inflating: dir") + QDir::separator() + QStringLiteral("a.txt\n"));
}

// With no handler connected, Replace answers 100, Service answers 0 and Password answers 1. The
// password refusal also sets the run-wide PasswordCancelled flag and leaves an empty text in the
// buffer.
TEST_F(Binding, WithoutHandlersTheAnswersAreTheDefaults)
{
    EXPECT_EQ(mUnzip::OnEngineReplace("a/b.txt"), 100);
    EXPECT_EQ(mUnzip::OnEngineService("a.txt", 6), 0);
    char buffer[256] = {};
    EXPECT_EQ(mUnzip::OnEnginePassword(buffer, sizeof buffer, "", ""), 1);
    EXPECT_TRUE(mUnzip::PasswordCancelled);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(Binding, ReplaceAndServiceHandOnTheHandlersAnswers)
{
    QString file, message;
    // The handler's response replaces the default 100, and the file name reaches it with native
    // separators.
    QObject::connect(&unzip, &cUnzip::OverwritePrompt, [&](const QString& sFile, int32_t& eResponse) {
        file = sFile;
        eResponse = 103;
    });
    QObject::connect(&unzip, &cUnzip::Cancel, [&](const QString& sMsg, bool& bCancel) {
        message = sMsg;
        bCancel = true;
    });
    EXPECT_EQ(mUnzip::OnEngineReplace("/out/a/b.txt"), 103);
    EXPECT_EQ(file, QDir::toNativeSeparators(QStringLiteral("/out/a/b.txt")));
    EXPECT_EQ(mUnzip::OnEngineService("dir/a.txt", 10), 1);
    EXPECT_EQ(message, QDir::toNativeSeparators(QStringLiteral("dir/a.txt")));
    // A second argument of 1 makes Service return 0, so the handler's cancel is not passed on.
    EXPECT_EQ(mUnzip::OnEngineService("dir/a.txt", 1), 0) << "too short to ask";
}

// An error raised inside a handler is caught in the binding. Replace still returns the 102 the
// handler set before raising, and Service falls back to 0.
TEST_F(Binding, HandlerErrorsNeverReachTheEngine)
{
    QObject::connect(&unzip, &cUnzip::OverwritePrompt, [](const QString&, int32_t& eResponse) {
        eResponse = 102;
        RaiseError(vbErr::TypeMismatch);
    });
    QObject::connect(&unzip, &cUnzip::Cancel, [](const QString&, bool&) { RaiseError(vbErr::TypeMismatch); });
    EXPECT_EQ(mUnzip::OnEngineReplace("a.txt"), 102) << "the answer set so far";
    EXPECT_EQ(mUnzip::OnEngineService("a.txt", 6), 0);
}

struct PasswordCase {
    QString given;
    QByteArray written;
};

// PasswordWrites reuses the Binding fixture so the connected handler belongs to the current
// object.
class PasswordWrites : public Binding, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordWrites, TrimmedCutAndEndedWithAZeroByte)
{
    QObject::connect(&unzip, &cUnzip::PasswordRequest,
                     [&](QString& sPassword, bool&) { sPassword = GetParam().given; });
    char buffer[256];
    // Filling the buffer with 'Z' first proves that a zero byte is written after the password;
    // without one, QByteArray(buffer) would read on into the Zs.
    std::memset(buffer, 'Z', sizeof buffer);
    ASSERT_EQ(mUnzip::OnEnginePassword(buffer, sizeof buffer, "", ""), 0);
    EXPECT_EQ(QByteArray(buffer), GetParam().written);
    EXPECT_FALSE(mUnzip::PasswordCancelled);
}

// The handler's text is trimmed and written as UTF-8, at most 254 bytes before the zero byte. 300
// x's are cut to 254, and a character whose bytes would pass byte 254 is left out whole.
INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordWrites,
    ::testing::Values(PasswordCase{QStringLiteral("  secret  "), "secret"},
                      PasswordCase{QStringLiteral("pässwörd"), "p\xC3\xA4ssw\xC3\xB6rd"},
                      PasswordCase{QString(300, QLatin1Char('x')), QByteArray(254, 'x')},
                      // 253 ASCII bytes then "ü" (2 bytes): the "ü" would end past byte 254.
                      PasswordCase{QString(253, QLatin1Char('x')) + QStringLiteral("ü"), QByteArray(253, 'x')}));

// Once a blank answer refuses the password, later calls return 1 without raising PasswordRequest
// again, so asked stays 2. Clearing PasswordCancelled lets the next call ask again, and a cancel
// from the handler both refuses and sets the flag.
TEST_F(Binding, ARefusedPasswordIsNotAskedForAgainInTheRun)
{
    int asked = 0;
    bool cancel = false;
    QString answer = QStringLiteral("pw");
    QObject::connect(&unzip, &cUnzip::PasswordRequest, [&](QString& sPassword, bool& bCancel) {
        ++asked;
        sPassword = answer;
        bCancel = cancel;
    });
    char buffer[256] = {};
    EXPECT_EQ(mUnzip::OnEnginePassword(buffer, sizeof buffer, "", ""), 0);
    answer = QStringLiteral("   ");
    EXPECT_EQ(mUnzip::OnEnginePassword(buffer, sizeof buffer, "", ""), 1) << "blank refuses";
    answer = QStringLiteral("pw");
    EXPECT_EQ(mUnzip::OnEnginePassword(buffer, sizeof buffer, "", ""), 1);
    EXPECT_EQ(asked, 2);

    mUnzip::PasswordCancelled = false;
    cancel = true;
    EXPECT_EQ(mUnzip::OnEnginePassword(buffer, sizeof buffer, "", ""), 1) << "cancel refuses";
    EXPECT_TRUE(mUnzip::PasswordCancelled);
}

TEST_F(Binding, ListEntryReadsItsArguments)
{
    // Arguments in order: size, ratio word, month, day, year, hour, minute, a kind character,
    // path, method, CRC and flags. The expected ratio 55 is 0x37, the low part of the ratio word,
    // so the bits above it must not change the ratio; 2024-02-30 rolls to March 1.
    mUnzip::OnEngineListEntry(0, 1000, 0x7FFF0037, 2, 30, 2024, 10, 5, '-', "docs/a/b.txt", "Defl:N", 0xDEADBEEF, 64 | 1);
    // The 'd' entry is the folder member, which is read but not added, so the third call becomes
    // entry 2.
    mUnzip::OnEngineListEntry(0, 10, 100, 1, 1, 95, 0, 0, 'd', "docs/", "Stored", 0, 0);
    mUnzip::OnEngineListEntry(0, 10, 100, 1, 1, 5, 0, 0, '-', "top.txt", "", 0, 0);
    ASSERT_EQ(unzip.FileCount(), 2) << "the folder member is not listed";
    EXPECT_EQ(unzip.Filename(1), QStringLiteral("b.txt"));
    EXPECT_EQ(unzip.FileDirectory(1), QDir::toNativeSeparators(QStringLiteral("docs/a")));
    EXPECT_EQ(unzip.FileSize(1), 1000);
    EXPECT_EQ(unzip.FileCompressionRatio(1), 55);
    EXPECT_EQ(unzip.FileDate(1), QDateTime(QDate(2024, 3, 1), QTime(10, 5)));
    EXPECT_EQ(unzip.FileCRC(1), static_cast<int32_t>(0xDEADBEEF));
    EXPECT_TRUE(unzip.FileEncrypted(1));
    EXPECT_EQ(unzip.FileCompressionMethod(1), QStringLiteral("Defl:N"));
    EXPECT_EQ(unzip.FileDirectory(2), QString());
    // Year 5 with month 1 and day 1 becomes the first of January 2005.
    EXPECT_EQ(unzip.FileDate(2).date(), QDate(2005, 1, 1));
    EXPECT_FALSE(unzip.FileEncrypted(2));
    EXPECT_EQ(unzip.FileCompressionMethod(2), QString()) << "an empty method text gives an empty string";
}

} // namespace
