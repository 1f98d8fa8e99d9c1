// The window's layout: size, flags, fonts, every control where the layout puts it.
#include "app/Form1.h"
#include "controls/OptionButton.h"
#include "controls/ProgressBar.h"
#include "controls/ListView.h"

#include <QApplication>
#include <QFontInfo>
#include <QTest>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

// The form is 536 by 446 pixels. Minimum and maximum size are equal, so it cannot be resized. It
// has a minimize button and no maximize button.
TEST(Layout, WindowIsFixedWhiteAndArialBold)
{
    Form1 form;
    EXPECT_EQ(form.size(), QSize(536, 446));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form.font().family(), QStringLiteral("Arial"));
    EXPECT_TRUE(form.font().bold());
    EXPECT_EQ(form.font().pointSizeF(), 9.0);
    // PushButton2 is the one control with a larger font, 11.25 pt bold, where the form uses 9 pt.
    EXPECT_EQ(form.PushButton2->font().pointSizeF(), 11.25);
    EXPECT_TRUE(form.PushButton2->font().bold());
    // "Arial" resolves to an installed metric-compatible face.
    EXPECT_TRUE(QFontInfo(form.font()).exactMatch() ||
                QFontInfo(form.font()).family().contains(QStringLiteral("Liberation Sans")))
        << QFontInfo(form.font()).family().toStdString();
}

// Positions and sizes are given in twips and turned into pixels by px. Each control's geometry is
// relative to its container, which is also checked.
TEST(Layout, ControlsSitAtTheirTwipPositions)
{
    Form1 form;
    // Each row holds the control, the widget expected as its parent, its rectangle in twips and
    // its caption.
    struct Row {
        QWidget* control;
        QWidget* container;
        int left, top, width, height;
        QString caption;
    } rows[] = {
        {form.ListView1, &form, 120, 120, 7800, 2535, {}},
        {form.ProgressBar1, &form, 120, 6160, 7800, 405, {}},
        {form.PushButton1, &form, 120, 2750, 3840, 405, QStringLiteral("Add MOBI File(s)")},
        {form.PushButton4, &form, 4080, 2750, 3840, 405, QStringLiteral("Add All MOBI File(s) In Folder")},
        {form.PushButton2, &form, 120, 5640, 7800, 405, QStringLiteral("Start Converting")},
        {form.PushButton6, &form, 120, 3260, 3840, 405, QStringLiteral("Clear List")},
        {form.PushButton7, &form, 4080, 3260, 3840, 405, QStringLiteral("Load Sample/Example Files")},
        {form.Frame1, &form, 120, 3710, 7800, 1815, QStringLiteral("Save Option")},
        {form.Frame3, form.Frame1, 480, 510, 6840, 810, QString()},
        {form.Text1, form.Frame3, 240, 300, 5670, 345, QString()},
        {form.PushButton9, form.Frame3, 6000, 300, 600, 345, QStringLiteral("...")},
        {form.Option1, form.Frame1, 240, 300, 3615, 255, QStringLiteral("Save results to this folder:")},
        {form.Option2, form.Frame1, 240, 1410, 3615, 255, QStringLiteral("Save results in folder of original file")},
    };
    // Uses 15 twips per pixel, rounded to the nearest pixel by adding 7 before the integer
    // division. For example, 6160 twips gives 6167 / 15 = 411, where plain division would give
    // 410.
    auto px = [](int twips) { return (twips + 7) / 15; };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control->objectName().toStdString());
        // The controls nest: Frame3 sits inside Frame1, and Text1 and PushButton9 sit inside
        // Frame3, so a wrong parent would also shift every position.
        EXPECT_EQ(r.control->parentWidget(), r.container);
        EXPECT_EQ(r.control->geometry(), QRect(px(r.left), px(r.top), px(r.width), px(r.height)));
        // A row's caption is checked only as a button's text or a group box's title. For other
        // controls, such as the list and the bar, it is ignored.
        if (auto* b = qobject_cast<QAbstractButton*>(r.control)) {
            EXPECT_EQ(b->text(), r.caption);
        }
        if (auto* g = qobject_cast<QGroupBox*>(r.control)) {
            EXPECT_EQ(g->title(), r.caption);
        }
    }
    // The bar starts with the text "Progress Bar" and the value 0.
    EXPECT_EQ(form.ProgressBar1->Text(), QStringLiteral("Progress Bar"));
    EXPECT_EQ(form.ProgressBar1->Value(), 0.0);
    EXPECT_TRUE(form.Option1->isChecked());
    EXPECT_FALSE(form.Option2->isChecked());
    EXPECT_TRUE(form.Text1->text().isEmpty());
    EXPECT_EQ(form.ListView1->toolTip(),
              QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to right "
                             "and out of window to reveal full names."));
}

TEST(Layout, TabOrderFollowsTheLayout)
{
    Form1 form;
    QWidget* expected[] = {form.ListView1, form.PushButton1, form.PushButton4, form.PushButton2, form.PushButton6,
                           form.PushButton7, form.Text1, form.PushButton9, form.Option1, form.Option2};
    form.show();
    // Focus changes and Tab key events only take effect in an active window, hence the wait before
    // focusing the list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    expected[0]->setFocus();
    for (size_t i = 1; i < std::size(expected); ++i) {
        // Each Tab is sent to whatever widget has focus now, so a break in the chain shows at the
        // first wrong index, which is streamed with the failure.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected[i]) << i;
    }
}

// Values outside 0 to 100, here 190 and -5, are kept exactly as given, and painting them does not
// fail. The size 520 by 27 is the bar's size in the layout.
TEST(ProgressBar, AcceptsAnyValue)
{
    ProgressBar bar;
    bar.resize(520, 27);
    for (double v : {0.0, 33.3333, 100.0, 190.0, -5.0}) {
        bar.SetValue(v);
        EXPECT_EQ(bar.Value(), v);
        bar.grab(); // paints without failing
    }
}
