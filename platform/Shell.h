// Opening files, folders and programs the way the desktop does.
#pragma once

#include <QString>
#include <QStringList>

namespace shellResult {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int AccessDenied = 5;
constexpr int BadFormat = 11;
constexpr int NoAssociation = 31;
constexpr int Opened = 42; // any value above 32 means success
} // namespace shellResult

// Opens `file` (surrounding double quotes are dropped): an executable program or script is started
// with `parameters` split at blanks (quotes group) in `directory`; a folder or document is opened
// with the desktop's default application. Answers a value above 32 on success, otherwise one of
// the codes above. Nothing passes through a shell.
int ShellExecute(const QString& file, const QString& parameters, const QString& directory);

// Opens a folder or document with the desktop's default application; the result is not examined.
void OpenWithDesktop(const QString& path);

// Splits a parameter text into arguments: blanks separate, double quotes group.
QStringList SplitParameters(const QString& parameters);
