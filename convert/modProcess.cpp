/*
 * Starts an outside program and polls it until it ends, so the caller gets its exit code while the
 * window keeps handling events. ShellAndWait starts the program; a start error becomes a result
 * code, and a started program is handed to WaitForProcess. WaitForProcess loops on the exit code
 * and waits one poll interval between reads. After each full interval it calls the optional
 * callback and, when there is a bar, ShowPollsOnBar. ShowPollsOnBar turns the running poll count
 * into bar text and a slowly rising value.
 */
#include "convert/modProcess.h"

#include "controls/ProgressBar.h"
#include "platform/Events.h"
#include "platform/VbError.h"

#include <cmath>

namespace modProcess {

int NormalWindowMode(int windowMode) { return windowMode < 0 || windowMode > 6 ? 6 : windowMode; }

int32_t StartErrorResult(int32_t errorNumber)
{
    // The sum wraps in unsigned arithmetic and is then read back as signed. For example, 53 gives
    // 0x80040035, which is -2147221451 as an int32_t.
    return static_cast<int32_t>(static_cast<uint32_t>(errorNumber) + 0x80040000u);
}

void ShowPollsOnBar(ProgressBar* bar, const QString& barText, int32_t startValue, int32_t itemCount, int32_t polls)
{
    // The first 49 polls leave the bar alone. The 50th poll shows count 0, which also sets the
    // value to startValue, since 0 % 150 is 0.
    if (polls < 50)
        return;
    DoEvents();
    const int32_t count = polls - 50;
    bar->SetText(barText + (barText.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("Please wait.. ") +
                 QString::number(count));
    if (count % 150 == 0) {
        // Worked example: itemCount 4 and startValue 25 give share 25, step nearbyint(2.5) = 2
        // (the default mode rounds half to even) and limit 48. The value is then 25, 27, 29 and so
        // on at counts 0, 150, 300, and it stops at 48.
        const double share = 100.0 / itemCount;
        const double step = std::nearbyint(share / 10);
        const double limit = std::nearbyint(startValue + share - step);
        const double value = startValue + (count / 150.0) * step;
        bar->SetValue(value < limit ? value : limit);
    }
    DoEvents();
}

int32_t WaitForProcess(pid_t process, ProgressBar* bar, const QString& barText, int32_t startValue,
                       int32_t itemCount, const std::function<void(int32_t polls)>& onPoll, int pollInterval)
{
    int32_t exitCode = 0;
    int32_t polls = 0;
    int32_t intervals = 0;
    for (;;) {
        // When the exit code cannot be read, exitCode keeps the last value read (0 before any
        // read).
        if (const auto code = GetExitCodeProcess(process))
            exitCode = *code;
        if (exitCode != StillActive)
            break;
        // One poll interval, cut short when the program ends: its end is seen at once.
        if (WaitForProcessEnd(process, pollInterval))
            continue;
        // This point is reached only after a whole interval in which the program kept running. The
        // callback count and the bar count each go up once per such interval.
        if (onPoll)
            onPoll(++intervals);
        if (bar) {
            DoEvents();
            ShowPollsOnBar(bar, barText, startValue, itemCount, ++polls);
        }
        DoEvents();
    }
    return exitCode;
}

} // namespace modProcess

int32_t ShellAndWait(const launch::CommandLine& command, int /*windowMode*/, ProgressBar* bar,
                     const QString& barText, int32_t startValue, int32_t itemCount,
                     const std::function<void(int32_t polls)>& onPoll, int pollInterval)
{
    pid_t process = 0;
    try {
        process = StartProcess(command);
    } catch (const VbError& e) {
        return modProcess::StartErrorResult(e.Number);
    }
    const int32_t exitCode = modProcess::WaitForProcess(process, bar, barText, startValue, itemCount, onPoll, pollInterval);
    if (bar)
        bar->SetText(barText.isEmpty() ? QStringLiteral("Progress Bar") : barText);
    return exitCode;
}
