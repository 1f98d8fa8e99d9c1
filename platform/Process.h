// Starting outside programs and asking whether they have ended. Programs get an argument vector,
// never a shell, and each runs in a process group of its own so that it can be ended together with
// everything it started. Every group still running is ended when the program ends, however it
// ends: a small supervisor leads each group and ends it when the kernel reports our death.
#pragma once

#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <sys/types.h>

// The exit code a running process reports.
constexpr int32_t StillActive = 259;

namespace launch {

// A program and its argument vector, as StartProcess starts it.
struct CommandLine {
    QString Program;
    QStringList Arguments;
    // Where the program's standard error goes; "" leaves it with the parent's. The file is written
    // from its start and not shortened, so that room reserved beforehand (ReserveErrorOutput)
    // holds the program's words even when the disk is full.
    QString ErrorOutput;
    // Variables set (or replaced) in the program's environment only; ours stays as it is.
    QList<QPair<QByteArray, QByteArray>> Environment;
};

} // namespace launch

// Makes `path` a file of 4 KB of line ends: room for a program's error output on a full disk (a
// reader takes the last line that is not empty).
void ReserveErrorOutput(const QString& path);

// The last line that is not empty in an error output file ("" when there is none).
QString LastErrorLine(const QString& path);

// Starts the program in `workFolder` ("" keeps the current one). Answers its process id.
// Raises error 53 (File not found) when the program is missing, 70 (Permission denied) when it may
// not be run, 76 (Path not found) for a missing working folder, 5 otherwise.
pid_t StartProcess(const launch::CommandLine& command, const QString& workFolder = {});

// Lets the window process its events for up to `milliseconds`, and returns early (within a few
// milliseconds) when `process` ends. Answers true when it has ended (it is not collected here).
bool WaitForProcessEnd(pid_t process, int milliseconds);

// The same for several processes: returns early when any of them ends.
bool WaitForAnyProcessEnd(const QList<pid_t>& processes, int milliseconds);

// Ends the process groups of every child still running, and collects the children.
void EndAllChildren();

// From now on SIGTERM, SIGHUP and SIGINT end the program the way closing the window does: every
// end action runs (the children's groups are ended, run folders removed), then the program ends
// by that signal. The signal is handled in the event loop, through a self-pipe. SIGTSTP stops the
// children's groups with the program, SIGCONT continues them. Safe to call again.
void EndOnSignals();

// StillActive while the process runs; its exit code once it has ended (128 + the signal number when
// a signal ended it). Nothing when it cannot be asked (not a child of ours, or already collected).
std::optional<int32_t> GetExitCodeProcess(pid_t process);
