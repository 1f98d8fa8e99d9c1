// A fresh folder for one test, removed with everything in it afterwards
// (read-only entries included).
#pragma once

#include "support/QtPrinters.h"

#include <QString>
#include <QTemporaryDir>

class TestFolder {
public:
    TestFolder();
    ~TestFolder();

    QString Path() const { return dir.path(); }
    // Path of `relative` inside the folder.
    QString operator/(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }

    // Writes `content` to `relative`, making the folders on the way; answers the full path.
    QString WriteFile(const QString& relative, const QByteArray& content = "x") const;
    QString MakeFolder(const QString& relative) const;

private:
    QTemporaryDir dir;
};
