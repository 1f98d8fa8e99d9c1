// The settings store: where it lives, what a read answers, the boolean conversion.
#include "platform/Settings.h"
#include "platform/VbError.h"
#include "support/ExpectRaised.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The test environment points XDG_CONFIG_HOME inside the home folder, and the settings file has a
// fixed name in that folder.
TEST(Settings, LiveInTheTestsOwnConfigFolder)
{
    EXPECT_EQ(SettingsFilePath(), qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Vantrel.conf"));
    EXPECT_TRUE(SettingsFilePath().startsWith(QDir::homePath())) << "tests never touch the user's settings";
}

TEST(Settings, ReadAnswersDefaultOnlyWhenAbsent)
{
    // Nothing has been saved yet, so the default comes back.
    EXPECT_EQ(GetSetting(QStringLiteral("Extension"), QStringLiteral("mobi")), QStringLiteral("mobi"));
    SaveSetting(QStringLiteral("Extension"), QString());
    // A saved empty string is a value, not an absence, so the default is not used.
    EXPECT_EQ(GetSetting(QStringLiteral("Extension"), QStringLiteral("mobi")), QString());
    // Commas, semicolons, equals signs, quotes, a backslash, a space and characters outside ASCII
    // must come back unchanged from a write and a read.
    const QString awkward = QStringLiteral("@a, b;=\"c\"\\ ü \x01\xff");
    SaveSetting(QStringLiteral("Text1"), awkward);
    EXPECT_EQ(GetSetting(QStringLiteral("Text1")), awkward);
}

TEST(Settings, WritesReachTheFileInTheBrindleworkGroup)
{
    SaveSetting(QStringLiteral("LastFolder"), QStringLiteral("/books"));
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Each key is written under the group header as one "key=value" line.
    EXPECT_TRUE(text.contains("[Brindlework]"));
    EXPECT_TRUE(text.contains("LastFolder=/books"));
}

// A folder at the file's path makes every write fail; only the first failure raises, and the later
// ones stay silent.
TEST(Settings, OnlyTheFirstFailedWriteRaises)
{
    const QString path = SettingsFilePath();
    QFile::remove(path);
    QDir().mkpath(path); // a folder where the file should be
    EXPECT_THROW(SaveSetting(QStringLiteral("Text1"), QStringLiteral("x")), VbError);
    EXPECT_NO_THROW(SaveSetting(QStringLiteral("Text1"), QStringLiteral("xy"))) << "reported once per start";
    EXPECT_NO_THROW(SaveSetting(QStringLiteral("Option1"), QStringLiteral("True")));
    QDir().rmdir(path);
    // Once the folder is gone, a write reaches the file again without a new start.
    SaveSetting(QStringLiteral("Text1"), QStringLiteral("xyz"));
    EXPECT_EQ(GetSetting(QStringLiteral("Text1")), QStringLiteral("xyz")) << "writes work again once they can";
}

// Text is matched to True or False ignoring case; any number converts as non-zero, spaces around
// it allowed, so "-1" and "2.5" are true and " 0 " is false.
TEST(Settings, BooleanConversion)
{
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"True", true}, {"true", true}, {"TRUE", true}, {"False", false}, {"fAlSe", false},
                 {"1", true},    {"0", false},   {"-1", true},   {"2.5", true},    {" 0 ", false}};
    for (const Case& c : cases)
        EXPECT_EQ(SettingToBoolean(QString::fromUtf8(c.text)), c.value) << c.text;
    // Anything else raises Type mismatch, including the empty string and a word that only starts
    // like True.
    for (const char* bad : {"abc", "", "yes", "Truth"}) {
        SCOPED_TRACE(bad);
        const auto e = ExpectRaised(vbErr::TypeMismatch, {}, [&] { SettingToBoolean(QString::fromUtf8(bad)); });
        if (e) {
            EXPECT_EQ(e->Description, QStringLiteral("Type mismatch"));
        }
    }
    // Booleans are written back as "True" and "False" with this capitalisation.
    EXPECT_EQ(BooleanSetting(true), QStringLiteral("True"));
    EXPECT_EQ(BooleanSetting(false), QStringLiteral("False"));
}
