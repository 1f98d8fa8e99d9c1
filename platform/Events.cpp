#include "platform/Events.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

std::map<int, std::function<void()>>& endActions()
{
    static std::map<int, std::function<void()>> actions;
    return actions;
}
int nextEndActionId = 1;
void (*exitFunction)(int) = nullptr;

} // namespace

void DoEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void Sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

void EndProgram()
{
    for (auto& [id, action] : endActions())
        action();
    std::fflush(nullptr);
    if (exitFunction)
        exitFunction(0);
    // _exit: no static destructors, no return into a nested event loop of a running handler.
    _exit(0);
}

int AddEndAction(std::function<void()> action)
{
    const int id = nextEndActionId++;
    endActions()[id] = std::move(action);
    return id;
}

void RemoveEndAction(int id) { endActions().erase(id); }

void SetExitFunction(void (*function)(int)) { exitFunction = function; }
