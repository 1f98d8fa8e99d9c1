// Opening a file the way the desktop does, and waiting for what it started.
#pragma once

#include "platform/Shell.h"

#include <QString>

#include <cstdint>

// Opens `file` as the desktop opens it: a file whose name holds ".EXE" (any case) is opened
// hidden; with empty parameters and working folder it opens in a normal window. Answers the shell's
// result code; on a failure code (0 to 32) raises the matching error with the source
// "<program name>.GShell".
ShellStart ShellOpen(const QString& file, int windowMode, const QString& parameters, const QString& workFolder);

// The error a failed shell result is reported with: its number and description.
struct ShellFailure {
    int32_t Number;
    QString Description;
};
ShellFailure ShellFailureFor(int result);

// Opens `file` in `workFolder` and waits for the process it started. Answers the exit code, or the
// reported error's number plus 0x80040000.
int32_t ShellOpenAndWait(const QString& file, int windowMode, const QString& workFolder);
