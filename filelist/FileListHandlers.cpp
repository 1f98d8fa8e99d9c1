// What the user does to the list directly: removing items, clearing the list and reordering it by
// dragging an item up or down. Removal and clearing wait while the window shows the busy pointer.
#include "app/Form1.h"

#include "filelist/ListView.h"
#include "platform/AppInfo.h"
#include "platform/ErrorReport.h"
#include "platform/Pointer.h"

#include <QPushButton>

namespace {
constexpr int DeleteKey = 46;
} // namespace

void Form1::ConnectInputControls()
{
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Click(); });
    connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Click(); });
    connect(PushButton9, &QPushButton::clicked, this, [this] { PushButton9_Click(); });
    connect(ListView1, &ListView::KeyDown, this, &Form1::ListView1_KeyDown);
    connect(ListView1, &ListView::DblClick, this, &Form1::ListView1_DblClick);
    connect(ListView1, &ListView::ItemClick, this, &Form1::ListView1_ItemClick);
    connect(ListView1, &ListView::MouseDown, this, &Form1::ListView1_MouseDown);
    connect(ListView1, &ListView::MouseMove, this, &Form1::ListView1_MouseMove);
    connect(ListView1, &ListView::MouseUp, this, &Form1::ListView1_MouseUp);
    connect(ListView1, &ListView::OLEDragOver, this,
            [this](const QMimeData& data, int* effect) { ListView1_OLEDragOver(data, *effect); });
    connect(ListView1, &ListView::OLEDragDrop, this, &Form1::ListView1_OLEDragDrop);
}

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
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("PushButton6_Click"));
    if (r.Test(100, [&] { return mousePointer == pointer::Busy; }))
        return;
    r.Step(102, [&] { ListView1->Clear(); });
}

// R1: the press on an item picks the path the drag will carry.
void Form1::ListView1_ItemClick(int)
{
    ListView1->MouseIcon = LoadPointerPicture(AppInfo::ProgramFolder() + QStringLiteral("/drag.ico"));
    if (!ListView1->MouseIcon)
        ListView1->MouseIcon = QCursor(Qt::DragMoveCursor);
    ListView1->SetMousePointer(pointer::Custom);
    ListView1->setDragEnabled(false);
    const int selected = ListView1->SelectedIndex();
    DragItem = selected ? ListView1->ItemRef(selected) : QPersistentModelIndex();
}

// R2
void Form1::ListView1_MouseDown(int, int, QPoint) { ReorderActive = true; }

// R3: the carried path moves to the item the pointer enters; the paths between shift by one, so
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

// R4
void Form1::ListView1_MouseUp(int, int, QPoint)
{
    ReorderActive = false;
    ListView1->SetMousePointer(pointer::Arrow);
}
