// The file list: one item per source file, its text the file's full path. Positions count from 1.
// The list reports what the user does to it as events named after the list control's events; the
// window's handlers decide what they mean.
#pragma once

#include <QCursor>
#include <QPersistentModelIndex>
#include <QTreeWidget>

#include <optional>

class QMimeData;

class ListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    // Adds a column with the header `text`.
    void AddColumn(const QString& text);
    // Sets column `index` (from 1) to `twips` wide (15 twips to a pixel).
    void SetColumnWidth(int index, int twips);

    // Appends an item as the new last one.
    void Append(const QString& text);
    // The number of items.
    int Count() const;
    // The text of item `index` (from 1); raises error 35600 (Index out of bounds) past the end.
    QString ItemText(int index) const;
    // Gives item `index` (from 1) the text `text`; raises error 35600 past the end.
    void SetItemText(int index, const QString& text);
    // Moves the text of item `from` to item `to` (both from 1); the texts between them shift by
    // one towards `from`, keeping their order. The items themselves stay where they are.
    void MoveItemText(int from, int to);
    // Removes item `index` (from 1); raises error 35600 past the end.
    void Remove(int index);
    // Removes every item.
    void Clear();

    // The position of the selected item, 0 when none is selected.
    int SelectedIndex() const;
    // Selects item `index` (from 1) alone.
    void Select(int index);
    // Scrolls so that item `index` (from 1) is visible.
    void EnsureVisible(int index);
    // The position of the item at `point` of the viewport, 0 when there is none.
    int HitTest(QPoint point) const;
    // The position of the item in the row at the height of `point`, taken as the nearest row
    // within the viewport when the point lies above or below it; 0 when there is none.
    int HitTestWithin(QPoint point) const;
    // -1 when `point` of the viewport lies within one row of its top edge, 1 within one row of its
    // bottom edge, otherwise 0.
    int EdgeZone(QPoint point) const;

    // A reference to item `index` that follows the item while others are added or removed and
    // becomes none when the item itself is removed (ItemRefIndex answers 0 then).
    QPersistentModelIndex ItemRef(int index) const;
    int ItemRefIndex(const QPersistentModelIndex& ref) const;

    // The list's own pointer over its items (values of platform/Pointer.h) and its picture for 99.
    int MousePointer() const { return mousePointer; }
    void SetMousePointer(int value);
    std::optional<QCursor> MouseIcon;

signals:
    // Key codes as the window's handlers know them (46 Delete); `shift` is 1 Shift, 2 Ctrl, 4 Alt.
    void KeyDown(int keyCode, int shift);
    void DblClick();
    // The press on item `index`, before MouseDown.
    void ItemClick(int index);
    // `button` is 1 left, 2 right, 4 middle; `at` is in viewport coordinates.
    void MouseDown(int button, int shift, QPoint at);
    void MouseMove(int button, int shift, QPoint at);
    void MouseUp(int button, int shift, QPoint at);
    // Data dragged over the list; the handler sets `*effect` to 0 to refuse it.
    void OLEDragOver(const QMimeData& data, int* effect);
    void OLEDragDrop(const QMimeData& data);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* ItemAt(int index) const;
    bool DragAllowed(QDropEvent* event);

    int mousePointer = 0;
};
