// What the user does to the list directly: removing items, clearing the list and reordering it by
// dragging an item up or down. Removal and clearing wait while the window shows the busy pointer.
#include "app/Form1.h"

#include "controls/ListView.h"
#include "platform/ErrorReport.h"
#include "platform/Pointer.h"

namespace {
constexpr int DeleteKey = 46;
} // namespace

void Form1::RemoveSelectedItem()
{
    if (const int selected = ListView1->SelectedIndex())
        ListView1->Remove(selected);
}

void Form1::ListView1_KeyDown(int KeyCode, int)
{
    if (mousePointer == pointer::Busy)
        return;
    if (KeyCode == DeleteKey && ListView1->Count() > 0)
        RemoveSelectedItem();
}

void Form1::ListView1_DblClick()
{
    // The double-clicked point plays no part: the selected item goes.
    if (mousePointer == pointer::Busy)
        return;
    if (ListView1->Count() > 0)
        RemoveSelectedItem();
}

void Form1::PushButton6_Click()
{
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("PushButton6_Click"), install.Dialogs);
    if (r.Test(100, [&] { return mousePointer == pointer::Busy; }))
        return;
    r.Step(102, [&] { ListView1->Clear(); });
}

// A press on an item picks the path the reorder drag will carry.
void Form1::ListView1_ItemClick(int)
{
    ListView1->MouseIcon = LoadPointerPicture(install.ProgramFolder + QStringLiteral("/drag.ico"));
    if (!ListView1->MouseIcon)
        ListView1->MouseIcon = QCursor(Qt::DragMoveCursor);
    ListView1->SetMousePointer(pointer::Custom);
    ListView1->setDragEnabled(false);
    const int selected = ListView1->SelectedIndex();
    DragItem = selected ? ListView1->ItemRef(selected) : QPersistentModelIndex();
}

// A press on the list arms the reorder drag until the next release.
void Form1::ListView1_MouseDown(int, int, QPoint) { ReorderActive = true; }

// While the drag is armed, the carried path moves to the item the pointer enters; the paths between shift by one, so
// every other path keeps its order however far the pointer jumped or the list scrolled.
void Form1::ListView1_MouseMove(int, int, QPoint at)
{
    if (mousePointer != pointer::Busy)
        SetMousePointer(pointer::Default);
    if (!ReorderActive)
        return;
    const int hover = ListView1->HitTestWithin(at);
    const int drag = ListView1->ItemRefIndex(DragItem);
    if (hover == 0 || drag == 0)
        return;
    if (ListView1->ItemText(hover) == ListView1->ItemText(drag))
        return;
    ListView1->MoveItemText(drag, hover);
    ListView1->Select(hover);
    DragItem = ListView1->ItemRef(hover);
    // Near the viewport's top or bottom edge the list scrolls one item further that way.
    const int edge = ListView1->EdgeZone(at);
    if (edge < 0 && hover >= 2)
        ListView1->EnsureVisible(hover - 1);
    else if (edge > 0 && hover < ListView1->Count())
        ListView1->EnsureVisible(hover + 1);
}

// The release ends the reorder drag and gives the list its arrow pointer back.
void Form1::ListView1_MouseUp(int, int, QPoint)
{
    ReorderActive = false;
    ListView1->SetMousePointer(pointer::Arrow);
}
