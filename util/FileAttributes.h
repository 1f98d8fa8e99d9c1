// What the program knows of a directory entry, in the attribute numbers the file code works with,
// computed from POSIX facts; the one listing order and wildcard matching of the whole program.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace attr {
constexpr int ReadOnly = 1;   // the owner cannot write
constexpr int Hidden = 2;     // the name starts with "."
constexpr int System = 4;     // a folder on a kernel pseudo file system (proc, sysfs, ...) or a trash
                              // folder ($XDG_DATA_HOME/Trash, .Trash and .Trash-UID of a mount); also Hidden
constexpr int Directory = 16;
constexpr int Archive = 32;   // every regular file
constexpr int Link = 1024;    // a symbolic link
} // namespace attr

struct FileFacts {
    struct stat Stat {};  // of the entry itself (links not followed)
    bool IsLink = false;
    bool IsFolder = false; // a folder, or a link that leads to one
    int Attributes = 0;
};

// Facts of an existing entry; raises error 53 (File not found) when it cannot be read.
FileFacts ReadFileFacts(const QString& path);

// The attribute number of an entry; raises error 53 when it cannot be read.
int GetAttr(const QString& path);

// The names in `folder` (without "." and ".."), sorted by name ignoring letter case, ties by bytes.
// Raises error 76 (Path not found) when the folder cannot be listed.
QStringList ListFolderEntries(const QString& folder);

// True when `name` matches the wildcard `pattern` ("*" any run, "?" one character), ignoring case;
// "*.*" matches every name, with or without a dot.
bool MatchesPattern(const QString& name, const QString& pattern);

// Gives the owner read and write (and search, for a folder) rights where they are missing, so the
// entry can be listed and deleted; links are never touched. Raises error 70 when that is refused.
void SetNormalAttributes(const QString& path, const struct stat& st);
