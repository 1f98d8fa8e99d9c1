// Start-up: settings restored, optional skin and hand pointer, title, errors reported by step.
#include "app/Form1.h"
#include "controls/OptionButton.h"
#include "app/SampleFiles.h"
#include "controls/ListView.h"
#include "platform/AppInfo.h"
#include "platform/Settings.h"
#include "support/FakeDialogs.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Startup : public ::testing::Test {
protected:
    // Removes the settings file so each test starts from an empty store.
    void SetUp() override
    {
        QFile::remove(SettingsFilePath());
    }
    void TearDown() override
    {
        // The skin sets a style sheet on the whole application, so it is cleared or it would carry
        // over into later tests.
        qApp->setStyleSheet(QString());
    }
    // Copies a file from the source install folder into the program folder under the same relative
    // path, creating subfolders such as "x" for "x/o.cjs".
    void InstallFile(const QString& relative)
    {
        const QString to = programFolder / relative;
        QDir().mkpath(QFileInfo(to).path());
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRINDLE_SOURCE_DIR "/install/") + relative, to));
    }

    // The installation whose program folder is the test's own.
    Installation Installed() { return {.ProgramFolder = programFolder.Path(), .Dialogs = &dialogs}; }

    TestFolder programFolder;
    FakeDialogs dialogs;
};

} // namespace

TEST_F(Startup, FirstStartWithEmptyStore)
{
    // With an empty store, the box gets the home Desktop folder with a trailing "/", and Option1
    // is selected. Nothing is reported. The title, icons and list column are set, and there is no
    // custom pointer and no skin.
    Form1 form(Installed());
    form.Form_Load();
    const QString desktop = QDir::homePath() + QStringLiteral("/Desktop/");
    EXPECT_EQ(form.Text1->text(), desktop);
    EXPECT_EQ(GetSetting(QStringLiteral("Text1")), desktop) << "the change handler stored the default";
    EXPECT_TRUE(form.Option1->isChecked());
    EXPECT_FALSE(form.Option2->isChecked());
    EXPECT_TRUE(form.Frame3->isEnabled());
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brindlework"));
    EXPECT_EQ(AppInfo::Title(), QStringLiteral("Brindlework"));
    // A file name alone makes an icon that is not null: its pictures must be there.
    EXPECT_FALSE(form.windowIcon().pixmap(32).isNull());
    EXPECT_FALSE(form.windowIcon().pixmap(256).isNull());
    EXPECT_EQ(form.ListView1->columnCount(), 1);
    EXPECT_EQ(form.ListView1->headerItem()->text(0), QStringLiteral("MOBI File(s)"));
    // The list's single column is 487 pixels wide.
    EXPECT_EQ(form.ListView1->columnWidth(0), 487);
    EXPECT_FALSE(form.HasCustomPointer());
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::white)) << "no skin file, no skin";
}

TEST_F(Startup, StoredOptionsSelectAndSetTheFrame)
{
    // The stored texts are read without regard to case: "True", "true" and "1" select an option,
    // and "False", "FALSE" and "0" do not. In every case, the frame, the box and its button are
    // enabled exactly when Option1 is selected, so with neither selected they are disabled.
    struct Case {
        const char* option1;
        const char* option2;
        bool selected1, selected2, frameEnabled;
    } cases[] = {
        {"False", "True", false, true, false},
        {"1", "0", true, false, true},
        {"0", "0", false, false, false}, // neither selected
        {"true", "FALSE", true, false, true},
    };
    // The store persists across the cases, and each case saves both options before building a
    // fresh form.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option1) + "/" + c.option2);
        SaveSetting(QStringLiteral("Option1"), QString::fromUtf8(c.option1));
        SaveSetting(QStringLiteral("Option2"), QString::fromUtf8(c.option2));
        Form1 form(Installed());
        form.Form_Load();
        EXPECT_EQ(form.Option1->isChecked(), c.selected1);
        EXPECT_EQ(form.Option2->isChecked(), c.selected2);
        EXPECT_EQ(form.Frame3->isEnabled(), c.frameEnabled);
        EXPECT_EQ(form.Text1->isEnabled(), c.frameEnabled);
        EXPECT_EQ(form.PushButton9->isEnabled(), c.frameEnabled);
    }
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

// A stored empty text is kept as it is; the Desktop default does not replace it.
TEST_F(Startup, StoredTextIsRestoredEvenWhenEmpty)
{
    SaveSetting(QStringLiteral("Text1"), QString());
    Form1 form(Installed());
    form.Form_Load();
    EXPECT_EQ(form.Text1->text(), QString());
}

TEST_F(Startup, UnreadableOptionIsReportedAtItsLineAndStartUpGoesOn)
{
    // "abc" is not a boolean, so start-up reports one "Type mismatch" in an "Application Error"
    // box with OK and an exclamation, naming the step, and then goes on.
    SaveSetting(QStringLiteral("Option1"), QStringLiteral("abc"));
    SaveSetting(QStringLiteral("Option2"), QStringLiteral("True"));
    Form1 form(Installed());
    form.Form_Load();
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    EXPECT_EQ(dialogs.MsgBoxes[0].Title, QStringLiteral("Application Error"));
    EXPECT_EQ(dialogs.MsgBoxes[0].Buttons, vb::OKOnly | vb::Exclamation);
    EXPECT_EQ(dialogs.MsgBoxes[0].Prompt,
              QStringLiteral("Type mismatch\r\nin Quenlow2021/08/31.Form1.Form_Load at line 138\r\r"
                             "Please email screenshot of this message to " BRINDLE_SUPPORT_EMAIL));
    // Step 140 still ran: Option2 selected (which deselects Option1), and the frame follows Option1.
    EXPECT_TRUE(form.Option2->isChecked());
    EXPECT_FALSE(form.Option1->isChecked());
    EXPECT_FALSE(form.Frame3->isEnabled());
}

// When the home folder does not exist, one error naming step 136 is reported, and the box stays
// empty even though "/stored/" is in the store.
TEST_F(Startup, UnresolvedDesktopIsReportedAndTheBoxStaysEmpty)
{
    SaveSetting(QStringLiteral("Text1"), QStringLiteral("/stored/"));
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/nonexistent/home");
    Form1 form(Installed());
    form.Form_Load();
    // HOME is restored before the assertions, so a failing check cannot leave it changed for later
    // tests.
    qputenv("HOME", home);
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    EXPECT_TRUE(dialogs.MsgBoxes[0].Prompt.contains(QStringLiteral("Form_Load at line 136")));
    EXPECT_EQ(form.Text1->text(), QString());
}

TEST_F(Startup, SkinPaintsFramesAndOptionsButtonFaceFirst)
{
    // With the skin file x/o.cjs present, the form, both frames and both options take the
    // button-face colour. The text box and the list keep their Base colour, and the application
    // gets a style sheet.
    InstallFile(QStringLiteral("x/o.cjs"));
    Form1 form(Installed());
    const QColor textBoxBefore = form.Text1->palette().color(QPalette::Base);
    const QColor listBefore = form.ListView1->palette().color(QPalette::Base);
    form.Form_Load();
    const QColor face = QApplication::palette().color(QPalette::Button);
    // If the face colour were white, the test could not tell the skin from the form's default
    // white background.
    ASSERT_NE(face, QColor(Qt::white));
    for (QWidget* w : std::initializer_list<QWidget*>{&form, form.Frame1, form.Frame3, form.Option1, form.Option2})
        EXPECT_EQ(w->palette().color(QPalette::Window), face) << w->objectName().toStdString();
    EXPECT_EQ(form.Text1->palette().color(QPalette::Base), textBoxBefore);
    EXPECT_EQ(form.ListView1->palette().color(QPalette::Base), listBefore);
    EXPECT_FALSE(qApp->styleSheet().isEmpty()) << "skin applied, message boxes included";
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST_F(Startup, HandPointerIsLoadedWhenPresent)
{
    InstallFile(QStringLiteral("HAND-M.CUR"));
    Form1 form(Installed());
    form.Form_Load();
    EXPECT_TRUE(form.HasCustomPointer());
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST_F(Startup, DamagedHandPointerIsReportedAtLine104)
{
    // Writes plain text as HAND-M.CUR, so the picture cannot be read. Start-up reports "Invalid
    // picture" at step 104.
    QFile f(programFolder / QStringLiteral("HAND-M.CUR"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a cursor");
    f.close();
    Form1 form(Installed());
    form.Form_Load();
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    EXPECT_TRUE(dialogs.MsgBoxes[0].Prompt.startsWith(QStringLiteral("Invalid picture\r\nin ")));
    EXPECT_TRUE(dialogs.MsgBoxes[0].Prompt.contains(QStringLiteral("at line 104")));
}

TEST_F(Startup, AnUnwritableStoreIsReportedOnceNotPerKeystroke)
{
    // A folder stands where the settings file should be, so no write can succeed.
    QDir().mkpath(SettingsFilePath());
    Form1 form(Installed());
    form.Form_Load();
    form.show();
    QTest::keyClicks(form.Text1, QStringLiteral("abc"));
    form.Option2->click();
    // The folder is removed before the assertions, so a failure cannot leave it blocking the
    // settings file of later tests.
    QDir().rmdir(SettingsFilePath());
    ASSERT_EQ(dialogs.MsgBoxes.size(), 1);
    EXPECT_TRUE(dialogs.MsgBoxes[0].Prompt.startsWith(QStringLiteral("Path/File access error\r\n")));
    EXPECT_TRUE(form.Text1->text().endsWith(QStringLiteral("abc"))) << "typing goes on as before";
    EXPECT_FALSE(form.Frame3->isEnabled());
}

TEST_F(Startup, SampleFolderIsRecordedOnce)
{
    TestFolder scratch;
    // An empty Samples folder records the empty text, and the next start records the files then
    // present, joined by '|' in sorted order. Once a record is non-empty, a later start keeps it,
    // so c.mobi, made afterwards, never appears.
    QDir().mkpath(programFolder / QStringLiteral("Samples"));
    Form1 first(Installed());
    first.Form_Load();
    EXPECT_EQ(GetSetting(QStringLiteral("Snapshot"), QStringLiteral("absent")), QString())
        << "an empty sample folder records the empty text";

    for (const char* name : {"b.mobi", "a.mobi"}) {
        QFile f(programFolder / QStringLiteral("Samples/") + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Form1 second(Installed());
    second.Form_Load();
    const QString base = programFolder / QStringLiteral("Samples/");
    EXPECT_EQ(DecodeSetting(GetSetting(QStringLiteral("Snapshot")), SnapshotKey),
              base + QStringLiteral("a.mobi|") + base + QStringLiteral("b.mobi"));

    QFile(base + QStringLiteral("c.mobi")).open(QIODevice::WriteOnly);
    Form1 third(Installed());
    third.Form_Load();
    EXPECT_FALSE(DecodeSetting(GetSetting(QStringLiteral("Snapshot")), SnapshotKey).contains(QStringLiteral("c.mobi")))
        << "a non-empty record is never rewritten";
}

// The expected titles show that a name without blanks stays whole. Otherwise the text from the
// last blank on is dropped, looking only at the first 40 characters. For example, the 60-character
// name's first 40 characters end in "goes pa", so the title ends at "goes".
TEST(AppTitle, CutAtBlanks)
{
    struct Case {
        const char* product;
        const char* title;
    } cases[] = {
        {"Brindlework", "Brindlework"},
        {"Brindle Work Studio", "Brindle Work"},
        {"A forty character product name is here", "A forty character product name is"},
        {"An overly long product name that goes past forty characters", "An overly long product name that goes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeriveAppTitle(QString::fromUtf8(c.product)), QString::fromUtf8(c.title)) << c.product;
}
