// Opening files, folders and programs the way the desktop does.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace shellResult {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int AccessDenied = 5;
constexpr int BadFormat = 11;
constexpr int NoAssociation = 31;
constexpr int Opened = 42; // any value above 32 means success
} // namespace shellResult

struct ShellStart {
    int Result = 0;     // above 32 on success, otherwise one of the codes above
    pid_t Process = 0;  // the process started, on success
    int WindowMode = 1; // the window mode it was asked to show (no effect on programs without windows)
};

// Opens `file` (surrounding double quotes are dropped) in `directory` ("" keeps the current one):
// an executable program or script is started itself with `parameters` (blanks separate, double
// quotes group); a folder or document is opened with the desktop's default application. The
// process started is a child of ours for the caller to wait for. Nothing passes through a shell.
ShellStart ShellExecute(const QString& file, const QString& parameters, const QString& directory);

// Opens a folder or document with the desktop's default application, without waiting for it;
// the result is not examined.
void OpenWithDesktop(const QString& path);
