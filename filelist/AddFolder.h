// The recursive folder scan and the file loop that turns a scanned tree into list items, shared by
// "Add All MOBI File(s) In Folder" and by folders dropped on the list.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Dialogs;
class ListView;
class StepRunner;

// True when a folder name holds a character the scan refuses: a control character (below 32,
// 127 to 159), "?", or bytes that are not valid in the platform's encoding (which decode to
// U+FFFD). Other letters of any script are fine; "" is not unsafe.
bool HasUnsafeChars(const QString& name);

// The folder followed by one "/", as scan list entries and file paths are built (the root stays "/").
QString FolderWithSeparator(const QString& folder);

// Extends `FolderScanList` (folder paths ending in "/") in place with every folder below its
// entries, breadth first: first the entries it held, then the folders one level below them, then
// two levels below, ...; within a level by parent and then in listing order. Only real folders are
// entered: a symbolic link to a folder is not followed (as `find` and `du` do), though an entry the
// caller seeded may itself be one. Hidden system folders (attributes 22 or 1046, the trash folders
// among them) are neither listed nor entered, except the root "/". Subfolders with unsafe names and
// paths too long for the platform are left out. An entry whose folder cannot be listed is removed
// silently. A folder reached a second time is left out. Lets the window process its events for
// every folder and subfolder. Errors are reported through `dialogs` (nullptr: on the standard error).
void GetSubDirectories2016(QStringList& FolderScanList, bool recurse, Dialogs* dialogs);

// Calls `found` with the path of every file of the scanned folders that matches `pattern`, by the
// rules of AppendFolderFiles below.
void ForEachFolderFile(const QStringList& FolderScanList, const QString& pattern, StepRunner& r, int line,
                       const std::function<void(const QString&)>& found);

// Appends to `list` every file of the scanned folders that matches `pattern`, folder by folder in
// order: names starting with "~" and hidden writable files (attribute value exactly 34) are left
// out. Errors are reported through `r` at `line` (listing a folder) and `line` + 2 (one file), and
// the loop goes on.
void AppendFolderFiles(ListView& list, const QStringList& FolderScanList, const QString& pattern, StepRunner& r,
                       int line);
