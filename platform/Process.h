// Starting outside programs and asking whether they have ended. Programs get an argument vector,
// never a shell, and each runs in a process group of its own so that it can be ended together with
// everything it started. Every group still running is ended when the program ends.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <sys/types.h>

// The exit code a running process reports.
constexpr int32_t StillActive = 259;

struct CommandLine {
    QString Program;
    QStringList Arguments;
    // Where the program's standard error goes; "" leaves it with the parent's.
    QString ErrorOutput;
};

// Starts the program in `workFolder` ("" keeps the current one). Answers its process id.
// Raises error 53 (File not found) when the program is missing, 70 (Permission denied) when it may
// not be run, 76 (Path not found) for a missing working folder, 5 otherwise.
pid_t StartProcess(const CommandLine& command, const QString& workFolder = {});

// StillActive while the process runs; its exit code once it has ended (128 + the signal number when
// a signal ended it). Nothing when it cannot be asked (not a child of ours, or already collected).
std::optional<int32_t> GetExitCodeProcess(pid_t process);
