// The pointer follows the hover rules as the pointer moves with no button pressed.
#include "app/Form1.h"
#include "controls/OptionButton.h"
#include "platform/AppInfo.h"
#include "platform/Pointer.h"
#include "platform/Settings.h"
#include "support/FakeDialogs.h"
#include "support/FormFixture.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Install copies the shipped HAND-M.CUR into the program folder. The first test asserts that the
// form then has a custom pointer, so every test here relies on that copy. QFile::copy returns
// false if the target already exists, and the ASSERT then stops the test before it checks any
// pointer.
class Hover : public FormFixture {
protected:
    void Install() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRINDLE_SOURCE_DIR "/install/HAND-M.CUR"),
                                programFolder / QStringLiteral("HAND-M.CUR")));
    }

    // Moves the pointer onto `w` at `at` (its centre by default), with no button pressed.
    void MoveOnto(QWidget* w, QPoint at = {})
    {
        // A null QPoint, which is (0,0), means "the centre", so the exact top-left corner can
        // never be targeted. That is why the tests pass small offsets such as (2,2) or (4,4) when
        // they want a point near a corner.
        QTest::mouseMove(w, at.isNull() ? w->rect().center() : at);
        // Delivers the queued move, enter and leave events, so the form has updated its pointer
        // state before the caller reads MousePointer().
        QCoreApplication::processEvents();
    }
};

} // namespace

// Each button is checked in turn: it shows the hand on entry and the default again once the
// pointer is back on the form's background. The last part moves straight from a button onto a
// frame, so leaving a button for a frame must reset the pointer too.
TEST_F(Hover, HandOverButtonsDefaultOverBackgroundAndFrames)
{
    ASSERT_TRUE(form.HasCustomPointer());
    for (QPushButton* b : {form.PushButton1, form.PushButton2, form.PushButton4, form.PushButton6, form.PushButton7,
                           form.PushButton9}) {
        SCOPED_TRACE(b->objectName().toStdString());
        MoveOnto(b);
        EXPECT_EQ(form.MousePointer(), pointer::Custom);
        // The custom pointer is set on the button itself and shows there as a bitmap cursor, not
        // one of Qt's built-in shapes.
        EXPECT_EQ(b->cursor().shape(), Qt::BitmapCursor);
        MoveOnto(&form, QPoint(2, 2));
        EXPECT_EQ(form.MousePointer(), pointer::Default);
    }
    MoveOnto(form.PushButton1);
    // The point is near Frame1's bottom-left corner. It is reached directly from a button, with no
    // stop on the form's background in between.
    MoveOnto(form.Frame1, QPoint(4, form.Frame1->height() - 4));
    EXPECT_EQ(form.MousePointer(), pointer::Default);
    MoveOnto(form.PushButton9);
    MoveOnto(form.Frame3, QPoint(4, 4));
    EXPECT_EQ(form.MousePointer(), pointer::Default);
}

TEST_F(Hover, NoHandOverTheDisabledBrowseButton)
{
    form.Option2->click(); // disables the folder box and its "..." button
    ASSERT_FALSE(form.PushButton9->isEnabled());
    MoveOnto(form.PushButton1);
    // The hand must be showing first. Otherwise the Default read after moving onto the disabled
    // button would not prove that the pointer was reset.
    ASSERT_EQ(form.MousePointer(), pointer::Custom);
    MoveOnto(form.PushButton9);
    EXPECT_EQ(form.MousePointer(), pointer::Default);
    form.Option1->click();
    MoveOnto(form.PushButton9, QPoint(3, 3));
    EXPECT_EQ(form.MousePointer(), pointer::Custom) << "enabled again, the hand is back";
}

// Moving from a button onto an option button leaves the Custom pointer in place; it is not reset
// to Default.
TEST_F(Hover, OptionButtonsKeepTheHand)
{
    MoveOnto(form.PushButton6);
    MoveOnto(form.Option2);
    EXPECT_EQ(form.MousePointer(), pointer::Custom) << "option buttons have no hover handling";
}

// A Busy pointer set before any move survives the button, the background and a frame, and the
// form's own cursor stays Qt's wait cursor.
TEST_F(Hover, BusyPointerIsLeftAlone)
{
    form.SetMousePointer(pointer::Busy);
    MoveOnto(form.PushButton2);
    EXPECT_EQ(form.MousePointer(), pointer::Busy);
    MoveOnto(&form, QPoint(2, 2));
    EXPECT_EQ(form.MousePointer(), pointer::Busy);
    MoveOnto(form.Frame1, QPoint(4, form.Frame1->height() - 4));
    EXPECT_EQ(form.MousePointer(), pointer::Busy);
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
}

// The program folder is empty, so there is no HAND-M.CUR. The form still switches its pointer
// state to Custom over a button, but the button's cursor shape stays the plain arrow. This is a
// plain TEST without the fixture, so the move and event flush are written out in full.
TEST(HoverWithoutPicture, HandShowsAsDefault)
{
    TestFolder empty;
    FakeDialogs dialogs;
    Form1 form(Installation{.ProgramFolder = empty.Path(), .Dialogs = &dialogs});
    form.Form_Load();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseMove(form.PushButton1, form.PushButton1->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(form.MousePointer(), pointer::Custom);
    EXPECT_EQ(form.PushButton1->cursor().shape(), Qt::ArrowCursor);
}
