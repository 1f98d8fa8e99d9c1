// Path and file helpers shared by the whole program. Paths use the platform's separator ("/").
#pragma once

#include <QByteArray>
#include <QString>

class QTreeWidget;

// True when the path's last-modified time can be read. False for "", for a path ending in "/"
// (even an existing folder's: callers join a folder and a possibly empty name) and on any failure.
bool PathExists(const QString& path);

// True when the path names a folder (links followed); false on any failure.
bool FolderExists(const QString& path);

// The text after the last "/" (the whole text when there is none).
QString GetFileName(const QString& path);

// The text up to and including the last "/"; "" when there is none.
QString GetFolderPath(const QString& path);

// The text before its last dot when that dot is not the first character; otherwise the text unchanged.
QString StripExtension(const QString& name);

// Turns doubled separators into single ones in one left-to-right pass. A path that starts with two
// or more separators keeps exactly two in front ("//server//share" -> "//server/share"); a path that
// starts with one keeps it (an absolute path stays absolute).
QString CollapseBackslashes(const QString& path);

// Deletes the file; any failure (missing, read-only, a folder) is ignored.
void DeleteFileQuiet(const QString& path);

// Removes the folder when it is empty; any failure is ignored.
void RemoveFolderQuiet(const QString& path);

// Deletes the folder with everything in it. Symbolic links are removed themselves, never followed,
// so nothing outside the tree is touched. Entries that cannot be deleted are skipped; a failure to
// read or change an entry's attributes raises an error and ends the deletion there.
void DeleteFolderTree(const QString& folder);

// Writes `bytes` to a new file at `path` unless the path already exists. Lets the window process its
// pending events first. A failure to create or write raises an error and leaves no partial file.
void WriteFileIfAbsent(const QByteArray& bytes, const QString& path);

// True when an item of `list` has exactly the text `text` (case-sensitive).
bool ListContainsText(const QTreeWidget& list, const QString& text);
