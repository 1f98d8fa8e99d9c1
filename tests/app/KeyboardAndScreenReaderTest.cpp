// What the keyboard and screen readers reach: Enter presses the focused button, and every control
// answers the accessibility interface with a name, its role and, for the bar, its value.
#include "app/OptionButton.h"
#include "app/ProgressBar.h"
#include "filelist/FormFixture.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Adds nothing to FormFixture; the tests use its form and its fake dialogs, which record the
// titles of the dialogs they were asked to show.
class Window : public FormFixture {};
} // namespace

// Return and keypad Enter both press the focused button. Keypad Enter arrives as Key_Enter with
// KeypadModifier. A disabled button and Ctrl+Return are not presses.
TEST_F(Window, EnterAndKeypadEnterPressTheFocusedButton)
{
    // One item is listed, so the press of Clear List shows as the count falling from 1 to 0.
    form.ListView1->Append(QStringLiteral("/b/1.mobi"));
    form.PushButton6->setFocus();
    QTest::keyClick(form.PushButton6, Qt::Key_Return);
    EXPECT_EQ(form.ListView1->Count(), 0) << "Clear List pressed";

    form.PushButton1->setFocus();
    QTest::keyClick(form.PushButton1, Qt::Key_Enter, Qt::KeypadModifier);
    // Each open dialog the press asked for adds one title to OpenTitles.
    EXPECT_EQ(dialogs.OpenTitles.size(), 1) << "Add MOBI File(s) pressed";

    form.Option2->click(); // disables "..."
    QTest::keyClick(form.PushButton9, Qt::Key_Return);
    EXPECT_TRUE(dialogs.BrowseTitles.isEmpty()) << "a disabled button is not pressed";

    // The count is compared with the 1 already recorded by keypad Enter, so an unchanged count
    // means Ctrl+Return did not press the button.
    QTest::keyClick(form.PushButton1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dialogs.OpenTitles.size(), 1) << "Ctrl+Enter is not a press";
}

TEST_F(Window, ScreenReadersGetNamesRolesAndValues)
{
    // Pairs each control with the accessibility role and Name text a screen reader must get.
    struct Case {
        QObject* control;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        {form.ListView1, QAccessible::Tree, "MOBI files to convert"},
        {form.Frame3, QAccessible::Grouping, "Chosen folder"},
        {form.Text1, QAccessible::EditableText, "Output folder"},
        {form.PushButton9, QAccessible::Button, "Choose output folder"},
        {form.PushButton1, QAccessible::Button, "Add MOBI File(s)"},
        {form.Option1, QAccessible::RadioButton, "Save results to this folder:"},
        {form.Option2, QAccessible::RadioButton, "Save results in folder of original file"},
        {form.ProgressBar1, QAccessible::ProgressBar, "Progress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // queryAccessibleInterface returns null for an object without an interface, so the ASSERT
        // ends the case before it is dereferenced.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
    }

    // The list tells how many files it holds.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form.ListView1);
    // The Description counts the items, with "file" for exactly one and "files" for zero or
    // several.
    EXPECT_EQ(list->text(QAccessible::Description), QStringLiteral("0 files"));
    form.ListView1->Append(QStringLiteral("/b/1.mobi"));
    EXPECT_EQ(list->text(QAccessible::Description), QStringLiteral("1 file"));
    form.ListView1->Append(QStringLiteral("/b/2.mobi"));
    EXPECT_EQ(list->text(QAccessible::Description), QStringLiteral("2 files"));

    // The options read as a checked and an unchecked radio button, and a press selects one.
    QAccessibleInterface* option2 = QAccessible::queryAccessibleInterface(form.Option2);
    // Option1 reads as checked because the form starts with it selected.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(form.Option1)->state().checked);
    EXPECT_FALSE(option2->state().checked);
    EXPECT_TRUE(option2->state().checkable);
    // A press through the accessibility action selects Option2 and, as with a click, deselects
    // Option1.
    option2->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(form.Option2->isChecked());
    EXPECT_FALSE(form.Option1->isChecked());

    // The bar reports its value and its text.
    form.ProgressBar1->SetValue(37.5);
    form.ProgressBar1->SetText(QStringLiteral("Please wait.. 3"));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form.ProgressBar1);
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->currentValue().toDouble(), 37.5);
    EXPECT_EQ(bar->valueInterface()->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(bar->valueInterface()->maximumValue().toDouble(), 100.0);
    // The Value text is the bar's caption text, not its number.
    EXPECT_EQ(bar->text(QAccessible::Value), QStringLiteral("Please wait.. 3"));
}
