// Starting an outside program and waiting for it while the window stays alive.
#pragma once

#include "platform/Process.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <sys/types.h>

class ProgressBar;

namespace modProcess {

// The pause between two polls of a running program, in milliseconds (Installation::PollInterval).
constexpr int DefaultPollInterval = 100;

// A window mode outside 0 to 6 becomes 6 (minimized without focus).
int NormalWindowMode(int windowMode);

// The result code for a start error: its number plus 0x80040000, modulo 2^32.
int32_t StartErrorResult(int32_t errorNumber);

// What a wait shows on the bar after its `polls`-th poll (from 1): from the 50th poll on, the
// count in the text and the value creeping, as WaitForProcess describes.
void ShowPollsOnBar(ProgressBar* bar, const QString& barText, int32_t startValue, int32_t itemCount, int32_t polls);

// Polls `process` until it has ended, letting the window process its events, and answers its exit
// code (0 when it cannot be asked). With a bar, from the 50th poll on the bar's text counts the
// polls ("<barText>, Please wait.. <count>") and every 150 polls its value creeps one step towards
// the end of the current item's share. `onPoll`, when given, is called after every poll interval
// (`pollInterval` milliseconds) with the number of polls so far.
int32_t WaitForProcess(pid_t process, ProgressBar* bar = nullptr, const QString& barText = {},
                       int32_t startValue = 0, int32_t itemCount = 1,
                       const std::function<void(int32_t polls)>& onPoll = {},
                       int pollInterval = DefaultPollInterval);

} // namespace modProcess

// Starts the command and waits for it; `windowMode` is taken as callers give it and has no effect,
// since the programs started have no windows. Answers the exit code, or the start error's number
// plus 0x80040000. With a bar, its text is set back to `barText` ("Progress Bar" when that is
// empty) afterwards; its value stays where the creeping put it.
int32_t ShellAndWait(const launch::CommandLine& command, int windowMode = 6, ProgressBar* bar = nullptr,
                     const QString& barText = {}, int32_t startValue = 0, int32_t itemCount = 1,
                     const std::function<void(int32_t polls)>& onPoll = {},
                     int pollInterval = modProcess::DefaultPollInterval);
