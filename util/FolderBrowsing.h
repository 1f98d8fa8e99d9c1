// The folder browser, the per-folder file listing and the existing-file test.
#pragma once

#include <QString>
#include <QStringList>

class Dialogs;
class QWidget;

// Shows the folder browser of `dialogs` titled `title` on `startFolder` (nothing preselected when
// it does not exist). Answers the chosen folder without a trailing "/" (except the root "/"), or
// "" on Cancel.
QString BrowseForFolder(Dialogs& dialogs, QWidget* owner, const QString& title, const QString& startFolder);

// The names of the files in `folder` (with or without a trailing "/") that match the wildcard
// `pattern`, hidden ones included, folders left out, only files that can be opened; in listing order.
// A folder that does not exist or cannot be read gives an empty list.
QStringList ListFolderFiles(const QString& folder, const QString& pattern);

// True when `path` names an existing regular file (links followed) whose name the platform's
// 8-bit encoding expresses; false for folders, "" and on any failure.
bool IsExistingFile(const QString& path);
