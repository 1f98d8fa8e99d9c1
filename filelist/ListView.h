// The file list: one item per source file, its text the file's full path. Positions count from 1.
#pragma once

#include <QTreeWidget>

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
};
