// The sample books: the record's encoding and the "Load Sample/Example Files" button.
#include "app/SampleFiles.h"
#include "platform/AppInfo.h"
#include "support/FormFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>

namespace {

// The question asked after every load, whether or not anything was added.
const QString question = QStringLiteral("Would you like this software to open the folder where these sample files are "
                                        "stored (so that you can view them before working with them)?");

// Start-up has recorded the sample files b.mobi and a.mobi.
class Samples : public FormFixture {
protected:
    // Writes b.mobi before a.mobi; the tests expect the record and the list sorted as a, then b.
    void Install() override
    {
        programFolder.WriteFile(QStringLiteral("Samples/b.mobi"));
        programFolder.WriteFile(QStringLiteral("Samples/a.mobi"));
    }
    void ClickLoad() { QTest::mouseClick(form.PushButton7, Qt::LeftButton); }
    // The absolute path of a file in the program folder's Samples folder, as listed and recorded.
    QString Sample(const QString& name) { return programFolder / (QStringLiteral("Samples/") + name); }
};

// Start-up found no Samples folder.
class NoSamples : public Samples {
protected:
    // Installs nothing, so there is no Samples folder at start-up.
    void Install() override {}
};

// Builds a text with one character per code, so expected encodings can be written as numbers.
QString Codes(std::initializer_list<int> codes)
{
    QString s;
    for (int c : codes)
        s += QChar(c);
    return s;
}

} // namespace

TEST(SampleRecord, EncodingWrapsWithin1To255AndRoundTrips)
{
    // The second UTF-8 byte of "Ú" (0x9A) plus "e" is exactly 255; that of "Û" (0x9B) plus "e" wraps to 1.
    EXPECT_EQ(EncodeSetting(QStringLiteral("Ú"), SnapshotKey), Codes({0xC3 + 'f' - 255, 255}));
    // The first UTF-8 byte 0xC3 is 195, plus 'f' (102) is 297; that is over 255, so 255 is taken
    // off to give 42. In the same way, 0x9B plus 'e' is 256, which becomes 1. Every code therefore
    // stays between 1 and 255.
    EXPECT_EQ(EncodeSetting(QStringLiteral("Û"), SnapshotKey), Codes({0xC3 + 'f' - 255, 1}));
    // Each expected code is the input character plus the key character at the same position. Ten
    // characters are used so the key's position runs past its end.
    EXPECT_EQ(EncodeSetting(QStringLiteral("abcdefghij"), SnapshotKey),
              Codes({'a' + 'f', 'b' + 'e', 'c' + 'n', 'd' + 'n', 'e' + 'w', 'f' + 'i', 'g' + 's', 'h' + 'e',
                     'i' + 'f', 'j' + 'e'}))
        << "the key starts over after its last character";

    // Codes 1 to 127, plus non-ASCII text and the '/' and '|' separators, must survive encoding,
    // storing, reading back and decoding unchanged.
    QString every;
    for (int c = 1; c < 128; ++c)
        every += QChar(c);
    every += QStringLiteral("Bücher/書籍/Ú/Û|");
    const QString encoded = EncodeSetting(every, SnapshotKey);
    SaveSetting(QStringLiteral("Snapshot"), encoded);
    EXPECT_EQ(DecodeSetting(GetSetting(QStringLiteral("Snapshot")), SnapshotKey), every)
        << "the record survives the settings store";

    // 40000 characters is above 32767, the largest signed 16-bit value.
    const QString longText = QString(40000, QLatin1Char('p'));
    EXPECT_EQ(DecodeSetting(EncodeSetting(longText, SnapshotKey), SnapshotKey), longText) << "no 16-bit limit";
}

// One click lists the recorded samples in record order, a before b, and asks the yes/no question
// under the program's title. A second click adds nothing new but asks again. After the list is
// cleared, a deleted sample is left out, and a file added after start-up is not listed.
TEST_F(Samples, LoadsEachRecordedSampleOnceAndAsks)
{
    ClickLoad();
    EXPECT_EQ(Items(), (QStringList{Sample(QStringLiteral("a.mobi")), Sample(QStringLiteral("b.mobi"))}));
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    EXPECT_EQ(dialogs.MsgBoxes[0].Prompt, question);
    EXPECT_EQ(dialogs.MsgBoxes[0].Buttons, vb::YesNo);
    EXPECT_EQ(dialogs.MsgBoxes[0].Title, AppInfo::Title());

    ClickLoad();
    EXPECT_EQ(Items().size(), 2) << "listed samples are not added again";
    EXPECT_EQ(dialogs.MsgBoxes.size(), 2) << "the question is asked again";

    // Clears the list so the third load starts from an empty list.
    List().Clear();
    QFile::remove(Sample(QStringLiteral("a.mobi")));
    programFolder.WriteFile(QStringLiteral("Samples/c.mobi"));
    ClickLoad();
    EXPECT_EQ(Items(), QStringList{Sample(QStringLiteral("b.mobi"))})
        << "a deleted sample is skipped, one added later is never recorded";
}

// The stored record names paths in an old folder that no longer exists. Loading lists the files in
// the current Samples folder and rewrites the record with their paths.
TEST_F(Samples, AfterTheProgramMovedTheSamplesAreRecordedWhereTheyAreNow)
{
    // The record made by a start in the old program folder names files that are gone.
    const QString old = QStringLiteral("/nonexistent/old/Samples/");
    // Paths in the record are joined by '|'.
    SaveSetting(QStringLiteral("Snapshot"),
                EncodeSetting(old + QStringLiteral("a.mobi|") + old + QStringLiteral("b.mobi"), SnapshotKey));
    ClickLoad();
    EXPECT_EQ(Items(), (QStringList{Sample(QStringLiteral("a.mobi")), Sample(QStringLiteral("b.mobi"))}));
    EXPECT_EQ(DecodeSetting(GetSetting(QStringLiteral("Snapshot")), SnapshotKey),
              Sample(QStringLiteral("a.mobi")) + QLatin1Char('|') + Sample(QStringLiteral("b.mobi")));
    EXPECT_EQ(dialogs.MsgBoxes.size(), 1);
}

TEST_F(NoSamples, NothingIsAddedButTheQuestionIsAsked)
{
    // Reading with "absent" as the default gives the empty text: start-up stored an empty record
    // rather than none.
    EXPECT_EQ(GetSetting(QStringLiteral("Snapshot"), QStringLiteral("absent")), QString());
    ClickLoad();
    EXPECT_EQ(List().Count(), 0);
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    EXPECT_EQ(dialogs.MsgBoxes[0].Prompt, question);
}

TEST_F(Samples, YesOpensTheSampleFolderWithTheDesktop)
{
    // A stand-in for the desktop's opener records what it was asked to open.
    TestFolder bin;
    const QString record = bin / QStringLiteral("opened.txt");
    // The script writes its first argument to a temporary file and then renames it. The record
    // therefore appears only once complete, and the polling loop cannot read a half-written path.
    const QString opener = bin.WriteFile(QStringLiteral("xdg-open"),
                                         QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                                             .arg(record)
                                             .toUtf8());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Putting the folder first on PATH makes this script the xdg-open that is found.
    qputenv("PATH", QFile::encodeName(bin.Path()) + ':' + path);

    dialogs.MsgBoxAnswers << vb::Yes;
    ClickLoad();
    // Restores PATH right after the click, before the wait, so later tests get the original value.
    qputenv("PATH", path);
    QElapsedTimer t;
    t.start();
    // The opener runs as a separate process, so the test polls for its record for up to 10
    // seconds.
    while (!QFile::exists(record) && t.elapsed() < 10000)
        QTest::qWait(20);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the opener was not started";
    // cleanPath on both sides makes a trailing slash or doubled separators irrelevant.
    EXPECT_EQ(QDir::cleanPath(QString::fromUtf8(f.readAll())), QDir::cleanPath(programFolder / QStringLiteral("Samples")));
}
