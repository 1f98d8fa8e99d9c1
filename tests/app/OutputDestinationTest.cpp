// The output destination: option clicks and every text change are stored at once; closing ends.
#include "app/Form1.h"
#include "controls/OptionButton.h"
#include "platform/AppInfo.h"
#include "platform/Settings.h"
#include "support/FakeDialogs.h"
#include "support/FormFixture.h"
#include "support/TestFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Adds nothing to FormFixture.
class Output : public FormFixture {};

} // namespace

// An option click stores both options, as the texts "True" and "False". Choosing Option2 disables
// the folder box and its button; choosing Option1 enables the frame that holds them.
TEST_F(Output, OptionClicksStoreBothAndSetTheFrame)
{
    QTest::mouseClick(form.Option2, Qt::LeftButton);
    EXPECT_TRUE(form.Option2->isChecked());
    EXPECT_FALSE(form.Option1->isChecked());
    EXPECT_EQ(GetSetting(QStringLiteral("Option1")), QStringLiteral("False"));
    EXPECT_EQ(GetSetting(QStringLiteral("Option2")), QStringLiteral("True"));
    EXPECT_FALSE(form.Text1->isEnabled());
    EXPECT_FALSE(form.PushButton9->isEnabled());

    // A second click on the already checked Option2 does not uncheck it.
    QTest::mouseClick(form.Option2, Qt::LeftButton);
    EXPECT_TRUE(form.Option2->isChecked()) << "clicking the selected option keeps it selected";

    QTest::mouseClick(form.Option1, Qt::LeftButton);
    EXPECT_TRUE(form.Option1->isChecked());
    EXPECT_FALSE(form.Option2->isChecked());
    EXPECT_EQ(GetSetting(QStringLiteral("Option1")), QStringLiteral("True"));
    EXPECT_EQ(GetSetting(QStringLiteral("Option2")), QStringLiteral("False"));
    // Qt enables a group box's children with the box itself, so checking Frame3 covers Text1 and
    // PushButton9.
    EXPECT_TRUE(form.Frame3->isEnabled());
}

TEST_F(Output, EveryKeystrokeIsStored)
{
    // Clearing first makes the keystrokes build from empty. The clear is itself stored: with
    // "absent" as the default, reading back the empty text shows that the key exists.
    form.Text1->clear();
    EXPECT_EQ(GetSetting(QStringLiteral("Text1"), QStringLiteral("absent")), QString());
    form.Text1->setFocus();
    QStringList seen;
    // Qt calls slots in the order they were connected. This lambda is connected after the form's
    // own handler, so it reads the setting after that handler has stored it.
    QObject::connect(form.Text1, &QLineEdit::textChanged, [&] { seen << GetSetting(QStringLiteral("Text1")); });
    QTest::keyClicks(form.Text1, QStringLiteral("/Out"));
    // There is one stored value per keystroke, each holding the whole text typed so far.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("/"), QStringLiteral("/O"), QStringLiteral("/Ou"), QStringLiteral("/Out")}));
}

// The CLOSE_DURING_RUN program closes the window from inside an event handler. It must end on its
// own, normally, with status 0, within 3 seconds. Its standard output is shown if it fails.
TEST(Closing, EndsTheProcessFromInsideAHandler)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(CLOSE_DURING_RUN), {});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}
