#include "platform/Events.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <vector>
#include <unistd.h>

namespace {

std::vector<std::function<void()>>& endActions()
{
    static std::vector<std::function<void()>> actions;
    return actions;
}

} // namespace

void DoEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void Sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

void RunEndActions()
{
    for (const auto& action : endActions())
        action();
}

void EndProgram()
{
    RunEndActions();
    std::fflush(nullptr);
    // _exit: no static destructors, no return into a nested event loop of a running handler.
    _exit(0);
}

void AddEndAction(std::function<void()> action) { endActions().push_back(std::move(action)); }
