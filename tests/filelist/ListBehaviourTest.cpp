// The list itself: removal with Delete and double-click, "Clear List", the busy pointer's hold on
// both, and reordering by dragging an item over the others.
#include "FormFixture.h"

#include "platform/Pointer.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleHints>

namespace {

class ListBehaviour : public FormFixture {
protected:
    QWidget* Viewport() { return List().viewport(); }
    QPoint At(int index) { return List().visualItemRect(List().topLevelItem(index - 1)).center(); }
    void Press(int index) { QTest::mousePress(Viewport(), Qt::LeftButton, {}, At(index)); }
    void MoveTo(QPoint p) { QTest::mouseMove(Viewport(), p); }
    void MoveTo(int index) { MoveTo(At(index)); }
    void Release(int index) { QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(index)); }
    void Click(int index) { QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(index)); }
    void DeleteKey() { QTest::keyClick(&List(), Qt::Key_Delete); }
    // Events through the window system, as a display delivers them: a second press soon after the
    // first makes a double-click there, and moves carry the buttons held.
    QPoint InWindow(QPoint p) { return Viewport()->mapTo(&form, p); }
    void RealPress(QPoint p) { QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, InWindow(p)); }
    void RealRelease(QPoint p) { QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, InWindow(p)); }
    void RealMove(QPoint p) { QTest::mouseMove(form.windowHandle(), InWindow(p)); }
    void RealDoubleClick(QPoint p)
    {
        // QTest spaces its presses 500 ms apart; the interval is widened so that two make a double-click.
        QStyleHints* hints = QGuiApplication::styleHints();
        const int interval = hints->mouseDoubleClickInterval();
        hints->setMouseDoubleClickInterval(5000);
        RealPress(p);
        RealRelease(p);
        RealPress(p);
        RealRelease(p);
        hints->setMouseDoubleClickInterval(interval);
    }
    void DoubleClickBelowItems() { RealDoubleClick(QPoint(20, Viewport()->height() - 3)); }

    const QStringList four{QStringLiteral("/b/1.mobi"), QStringLiteral("/b/2.mobi"), QStringLiteral("/b/3.mobi"),
                           QStringLiteral("/b/4.mobi")};
};

QStringList Numbered(int n)
{
    QStringList texts;
    for (int i = 1; i <= n; ++i)
        texts << QStringLiteral("/b/%1.mobi").arg(i);
    return texts;
}

} // namespace

TEST_F(ListBehaviour, DeleteKeyRemovesTheSelectedItemOnly)
{
    Fill(four);
    Click(2);
    QTest::keyClick(&List(), Qt::Key_A);
    QTest::keyClick(&List(), Qt::Key_Backspace);
    EXPECT_EQ(Items(), four) << "keys other than Delete change nothing";
    QTest::keyClick(&List(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Items(), (QStringList{four[0], four[2], four[3]}));
}

TEST_F(ListBehaviour, ADoubleClickRemovesTheItemUnderThePointer)
{
    Fill(four);
    Click(1);
    int doubleClicks = 0;
    QObject::connect(&List(), &ListView::DblClick, [&] { ++doubleClicks; });
    RealDoubleClick(At(3));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(Items(), (QStringList{four[0], four[1], four[3]}));
    RealDoubleClick(At(3));
    EXPECT_EQ(Items(), (QStringList{four[0], four[1]})) << "the item that moved up into the row";
}

TEST_F(ListBehaviour, DoubleClickBelowTheItemsRemovesTheSelectedOne)
{
    Fill(four);
    Click(3);
    DoubleClickBelowItems();
    EXPECT_EQ(Items(), (QStringList{four[0], four[1], four[3]}));
}

TEST_F(ListBehaviour, RemovalOnAnEmptyListOrWithoutSelectionDoesNothing)
{
    DeleteKey();
    DoubleClickBelowItems();
    QTest::mouseClick(form.PushButton6, Qt::LeftButton);
    EXPECT_EQ(List().Count(), 0);
    Fill(four);
    List().clearSelection();
    DeleteKey();
    EXPECT_EQ(Items(), four);
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST_F(ListBehaviour, ClearListEmptiesWithoutAsking)
{
    Fill(four);
    QTest::mouseClick(form.PushButton6, Qt::LeftButton);
    EXPECT_EQ(List().Count(), 0);
    EXPECT_TRUE(dialogs.MsgBoxes.isEmpty());
}

TEST_F(ListBehaviour, BusyPointerHoldsRemovalAndClearingUntilReset)
{
    Fill(four);
    Click(1);
    form.SetMousePointer(pointer::Busy);
    DeleteKey();
    DoubleClickBelowItems();
    QTest::mouseClick(form.PushButton6, Qt::LeftButton);
    EXPECT_EQ(Items(), four);
    EXPECT_EQ(form.MousePointer(), pointer::Busy) << "moves over the list keep the busy pointer";

    form.SetMousePointer(pointer::Default);
    Click(1);
    DeleteKey();
    EXPECT_EQ(List().Count(), 3);
    Click(1);
    DoubleClickBelowItems();
    EXPECT_EQ(List().Count(), 2);
    QTest::mouseClick(form.PushButton6, Qt::LeftButton);
    EXPECT_EQ(List().Count(), 0);
}

TEST_F(ListBehaviour, PointerMovesOverTheListTakeBackTheHand)
{
    Fill(four);
    form.SetMousePointer(pointer::Custom);
    MoveTo(QPoint(10, 10));
    EXPECT_EQ(form.MousePointer(), pointer::Default);
}

TEST_F(ListBehaviour, DraggingTheFirstItemDownShiftsThePassedOnesUp)
{
    Fill(four);
    Press(1);
    MoveTo(2);
    MoveTo(3);
    MoveTo(4);
    Release(4);
    EXPECT_EQ(Items(), (QStringList{four[1], four[2], four[3], four[0]}));
    EXPECT_EQ(List().SelectedIndex(), 4);
}

TEST_F(ListBehaviour, PressOnTheThirdItemCarriesItsPath)
{
    Fill(four);
    Click(1); // an earlier selection must not be what the drag carries
    Press(3);
    MoveTo(4);
    Release(4);
    EXPECT_EQ(Items(), (QStringList{four[0], four[1], four[3], four[2]}));
}

TEST_F(ListBehaviour, AJumpMovesTheCarriedPathAndKeepsTheOthersInOrder)
{
    const QStringList six = Numbered(6);
    Fill(six);
    Press(2);
    MoveTo(5);
    EXPECT_EQ(Items(), (QStringList{six[0], six[2], six[3], six[4], six[1], six[5]}));
    MoveTo(1);
    Release(1);
    EXPECT_EQ(Items(), (QStringList{six[1], six[0], six[2], six[3], six[4], six[5]}));
    EXPECT_EQ(List().SelectedIndex(), 1);
}

TEST_F(ListBehaviour, ADragThatScrollsMovesOnlyTheCarriedPath)
{
    const QStringList sixteen = Numbered(16);
    Fill(sixteen);
    const int h = Viewport()->height();
    ASSERT_LT(List().HitTest(QPoint(20, h - 2)), 16) << "the list is longer than its view";
    RealPress(At(3));
    // Down the list and on past its bottom edge; each move there scrolls one row further.
    for (int y = At(3).y(); y < h + 30; y += 5)
        RealMove(QPoint(20, y));
    for (int i = 0; i < 20; ++i)
        RealMove(QPoint(20 + i % 2, h + 30));
    RealRelease(QPoint(21, h + 30));
    QStringList expected = sixteen;
    expected.move(2, 15);
    EXPECT_EQ(Items(), expected);
    EXPECT_EQ(List().SelectedIndex(), 16);
    EXPECT_EQ(List().verticalScrollBar()->value(), List().verticalScrollBar()->maximum());

    // Back up in one jump from below the list to above it: the carried path lands in the top row
    // in view, and the paths it passed keep their order.
    const int top = List().HitTest(QPoint(20, 1));
    RealPress(At(16));
    RealMove(QPoint(20, h + 30));
    RealMove(QPoint(20, -10));
    RealRelease(QPoint(20, -10));
    expected.move(15, top - 1);
    EXPECT_EQ(Items(), expected);
}

TEST_F(ListBehaviour, EqualTextsAreNeverExchanged)
{
    const QStringList same{QStringLiteral("/b/x.mobi"), QStringLiteral("/b/x.mobi"), QStringLiteral("/b/y.mobi")};
    Fill(same);
    Press(1);
    MoveTo(2);
    EXPECT_EQ(List().SelectedIndex(), 1) << "no exchange, no new selection";
    MoveTo(3);
    Release(3);
    EXPECT_EQ(Items(), (QStringList{same[1], same[2], same[0]}));
}

TEST_F(ListBehaviour, MovesWithoutAPressOrAfterTheReleaseMoveNothing)
{
    Fill(four);
    MoveTo(1);
    MoveTo(3);
    Press(1);
    Release(1);
    MoveTo(2);
    MoveTo(4);
    EXPECT_EQ(Items(), four);
}

TEST_F(ListBehaviour, DragPointerFromTheIconFileThenTheArrow)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRINDLE_SOURCE_DIR "/install/drag.ico"), programFolder / QStringLiteral("drag.ico")));
    Fill(four);
    Press(2);
    EXPECT_EQ(List().MousePointer(), pointer::Custom);
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::BitmapCursor);
    Release(2);
    EXPECT_EQ(List().MousePointer(), pointer::Arrow);
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(List().dragEnabled());
}

TEST_F(ListBehaviour, WithoutTheIconFileTheDragStillWorks)
{
    Fill(four);
    Press(1);
    EXPECT_EQ(List().MousePointer(), pointer::Custom);
    EXPECT_NE(Viewport()->cursor().shape(), Qt::BitmapCursor);
    MoveTo(2);
    Release(2);
    EXPECT_EQ(Items(), (QStringList{four[1], four[0], four[2], four[3]}));
}

// Removing items in the middle of a drag must leave nothing behind that a later move could use.
TEST_F(ListBehaviour, RemovalDuringAnArmedDragEndsIt)
{
    Fill(four);
    Press(2);
    form.PushButton6->click();
    Fill(four);
    MoveTo(3);
    MoveTo(4);
    EXPECT_EQ(Items(), four) << "after Clear List the moves change nothing";
    Release(4);

    Press(2);
    DeleteKey(); // removes the carried item itself
    MoveTo(1);
    MoveTo(3);
    EXPECT_EQ(Items(), (QStringList{four[0], four[2], four[3]}));
    Release(3);

    Press(1);
    EXPECT_EQ(List().SelectedIndex(), 1);
    MoveTo(2);
    Release(2);
    EXPECT_EQ(Items(), (QStringList{four[2], four[0], four[3]})) << "a new press starts a new drag";
}

TEST_F(ListBehaviour, RemovingAnotherItemKeepsTheCarriedPath)
{
    Fill(four);
    Press(3);
    List().Remove(1); // an item above the carried one goes; the carried one moves up
    MoveTo(1);
    Release(1);
    EXPECT_EQ(Items(), (QStringList{four[2], four[1], four[3]}));
}

TEST_F(ListBehaviour, ScrollsOnlyNearTheViewportsEdges)
{
    Fill(Numbered(40));
    QScrollBar* bar = List().verticalScrollBar();
    const int h = Viewport()->height();
    const int row = List().visualItemRect(List().topLevelItem(0)).height();
    ASSERT_GT(h, 6 * row);

    // Carried to position 1 at the top edge: there is nothing above to show.
    List().scrollToTop();
    Press(2);
    MoveTo(1);
    Release(1);
    EXPECT_EQ(bar->value(), 0);

    // Carried to the last position at the bottom edge: nothing below to show.
    List().scrollToBottom();
    const int bottom = bar->value();
    Press(39);
    MoveTo(40);
    Release(40);
    EXPECT_EQ(bar->value(), bottom);

    // Carried to position 3 while it is the top row: position 2 comes into view.
    List().scrollToItem(List().topLevelItem(2), QAbstractItemView::PositionAtTop);
    Press(4);
    MoveTo(3);
    Release(3);
    EXPECT_TRUE(Viewport()->rect().contains(At(2))) << "position 2 visible";

    // Carried onto the row at the bottom edge: the next one comes into view.
    List().scrollToTop();
    const int edgeRow = List().HitTest(QPoint(10, h - 2));
    ASSERT_GT(edgeRow, 2);
    Press(edgeRow - 1);
    MoveTo(QPoint(10, h - 2));
    Release(edgeRow);
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(Viewport()->rect().contains(At(edgeRow + 1)));

    // In the middle of the viewport nothing scrolls.
    List().scrollToItem(List().topLevelItem(19), QAbstractItemView::PositionAtCenter);
    const int middle = bar->value();
    const int centre = List().HitTest(QPoint(10, h / 2));
    Press(centre);
    MoveTo(centre + 1);
    MoveTo(centre);
    Release(centre);
    EXPECT_EQ(bar->value(), middle);
}

TEST_F(ListBehaviour, TheColumnCanBeWidenedPastTheEdge)
{
    Fill({QStringLiteral("/a/very/long/path/") + QString(300, QLatin1Char('x')) + QStringLiteral(".mobi")});
    EXPECT_FALSE(List().header()->stretchLastSection());
    List().header()->resizeSection(0, 2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(List().columnWidth(0), 2000);
    EXPECT_GT(List().horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways";
}

TEST_F(ListBehaviour, KeyboardMovesKeepTheSelectionInView)
{
    Fill(Numbered(16));
    List().scrollToBottom();
    Click(12);
    QTest::keyClick(&List(), Qt::Key_Home);
    EXPECT_EQ(List().SelectedIndex(), 1);
    EXPECT_TRUE(Viewport()->rect().contains(At(1)));
    QTest::keyClick(&List(), Qt::Key_End);
    EXPECT_EQ(List().SelectedIndex(), 16);
    EXPECT_TRUE(Viewport()->rect().contains(At(16)));
}
