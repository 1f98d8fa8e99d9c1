#include "filelist/ListView.h"

#include "platform/VbError.h"

#include <QHeaderView>

ListView::ListView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(0);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The column can be widened past the list's edge; the list then scrolls sideways.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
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
        RaiseError(35600, {}, QStringLiteral("Index out of bounds"));
    setColumnWidth(index - 1, (twips + 7) / 15);
}

void ListView::Append(const QString& text)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    addTopLevelItem(item);
}

int ListView::Count() const { return topLevelItemCount(); }

QString ListView::ItemText(int index) const
{
    if (index < 1 || index > topLevelItemCount())
        RaiseError(35600, {}, QStringLiteral("Index out of bounds"));
    return topLevelItem(index - 1)->text(0);
}
