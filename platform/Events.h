// The window's event processing and the end of the program.
#pragma once

#include <functional>

// Lets the window process its pending events once.
void DoEvents();

// Pauses the calling thread.
void Sleep(int milliseconds);

// Ends the process at once, also from inside a handler that is processing events: first every
// registered clean-up runs (e.g. ending child process groups), then the process exits with status 0.
[[noreturn]] void EndProgram();

// Runs every registered clean-up, in the order they were registered.
void RunEndActions();

// Registers a clean-up for EndProgram.
void AddEndAction(std::function<void()> action);
