#include "filelist/ListView.h"

#include "platform/Pointer.h"
#include "platform/VbError.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int IndexOutOfBounds = 35600;

int ShiftState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

// The key codes the handlers compare with: letters and digits by their capital character,
// the editing keys by their usual numbers, anything else 0.
int KeyCode(const QKeyEvent& event)
{
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

int Buttons(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

} // namespace

ListView::ListView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(0);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The column can be widened past the list's edge; the list then scrolls sideways.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // Pressing on an item never starts a drag towards other programs; the list's own reorder
    // scrolls at the viewport's edges itself.
    setDragEnabled(false);
    setAutoScroll(false);
    // Files dropped from other programs are accepted (the window's handler decides which).
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Pointer moves with no button pressed reach the handlers too.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);

    // Screen readers tell how many files the list holds.
    auto describe = [this] {
        const int n = Count();
        setAccessibleDescription(n == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(n));
    };
    describe();
    connect(model(), &QAbstractItemModel::rowsInserted, this, describe);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, describe);
    connect(model(), &QAbstractItemModel::modelReset, this, describe);
}

void ListView::AddColumn(const QString& text)
{
    const int n = columnCount();
    setColumnCount(n + 1);
    headerItem()->setText(n, text);
}

void ListView::SetColumnWidth(int index, int twips)
{
    if (index < 1 || index > columnCount())
        RaiseError(IndexOutOfBounds, {}, QStringLiteral("Index out of bounds"));
    setColumnWidth(index - 1, (twips + 7) / 15);
}

void ListView::Append(const QString& text)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    addTopLevelItem(item);
}

int ListView::Count() const { return topLevelItemCount(); }

QTreeWidgetItem* ListView::ItemAt(int index) const
{
    if (index < 1 || index > topLevelItemCount())
        RaiseError(IndexOutOfBounds, {}, QStringLiteral("Index out of bounds"));
    return topLevelItem(index - 1);
}

QString ListView::ItemText(int index) const { return ItemAt(index)->text(0); }

void ListView::SetItemText(int index, const QString& text) { ItemAt(index)->setText(0, text); }

void ListView::MoveItemText(int from, int to)
{
    const QString carried = ItemText(from);
    ItemAt(to); // raises past the end before anything changes
    const int step = from < to ? 1 : -1;
    for (int i = from; i != to; i += step)
        SetItemText(i, ItemText(i + step));
    SetItemText(to, carried);
}

void ListView::Remove(int index) { delete takeTopLevelItem(indexOfTopLevelItem(ItemAt(index))); }

void ListView::Clear() { clear(); }

int ListView::SelectedIndex() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : indexOfTopLevelItem(selected.first()) + 1;
}

void ListView::Select(int index)
{
    QTreeWidgetItem* item = ItemAt(index);
    setCurrentItem(item);
    clearSelection();
    item->setSelected(true);
}

void ListView::EnsureVisible(int index) { scrollToItem(ItemAt(index)); }

int ListView::HitTest(QPoint point) const
{
    const QTreeWidgetItem* item = itemAt(point);
    return item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) + 1 : 0;
}

int ListView::HitTestWithin(QPoint point) const
{
    // Rows scrolled out of view lie beyond the viewport's edges; the pointer never reaches them there.
    const bool below = point.y() >= viewport()->height();
    point.setY(std::clamp(point.y(), 0, viewport()->height() - 1));
    const int index = HitTest(point);
    // Scrolled to the end, the last row may stop short of the bottom edge.
    if (index == 0 && below && Count() > 0 && point.y() >= visualItemRect(topLevelItem(Count() - 1)).bottom())
        return Count();
    return index;
}

int ListView::EdgeZone(QPoint point) const
{
    const int row = topLevelItemCount() > 0 ? visualItemRect(topLevelItem(0)).height() : 0;
    if (point.y() < row)
        return -1;
    if (point.y() >= viewport()->height() - row)
        return 1;
    return 0;
}

QPersistentModelIndex ListView::ItemRef(int index) const { return QPersistentModelIndex(indexFromItem(ItemAt(index))); }

int ListView::ItemRefIndex(const QPersistentModelIndex& ref) const
{
    return ref.isValid() && ref.model() == model() ? ref.row() + 1 : 0;
}

void ListView::SetMousePointer(int value)
{
    mousePointer = value;
    ShowPointer(viewport(), value, MouseIcon);
}

void ListView::keyPressEvent(QKeyEvent* event)
{
    emit KeyDown(KeyCode(*event), ShiftState(event->modifiers()));
    QTreeWidget::keyPressEvent(event);
    // The view scrolls to its current item only with automatic scrolling, which the reorder
    // drag does without; keys that move the selection bring it into view here.
    if (QTreeWidgetItem* current = currentItem())
        scrollToItem(current);
}

void ListView::mousePressEvent(QMouseEvent* event)
{
    // The press selects the item under the pointer first, so that the item click carries it. A
    // press on the empty space below the items keeps the selection, which a double-click there removes.
    const QPoint at = event->position().toPoint();
    const int index = HitTest(at);
    if (index) {
        QTreeWidget::mousePressEvent(event);
        emit ItemClick(index);
    }
    emit MouseDown(Buttons(event->button()), ShiftState(event->modifiers()), at);
}

void ListView::mouseMoveEvent(QMouseEvent* event)
{
    // With a button held the view would move the selection along; the reorder drag selects itself.
    if (event->buttons() == Qt::NoButton)
        QTreeWidget::mouseMoveEvent(event);
    emit MouseMove(Buttons(event->buttons()), ShiftState(event->modifiers()), event->position().toPoint());
}

void ListView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    emit MouseUp(Buttons(event->button()), ShiftState(event->modifiers()), event->position().toPoint());
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Below the items the view would take the second press as a new one and clear the selection.
    if (HitTest(event->position().toPoint()))
        QTreeWidget::mouseDoubleClickEvent(event);
    emit DblClick();
}

bool ListView::DragAllowed(QDropEvent* event)
{
    int effect = static_cast<int>(event->proposedAction());
    emit OLEDragOver(*event->mimeData(), &effect);
    return effect != 0;
}

void ListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (DragAllowed(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (DragAllowed(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListView::dragLeaveEvent(QDragLeaveEvent* event) { event->accept(); }

void ListView::dropEvent(QDropEvent* event)
{
    if (!DragAllowed(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit OLEDragDrop(*event->mimeData());
}
