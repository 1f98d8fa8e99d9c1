#include "StackGuard.h"

#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace stackguard {

namespace {

char g_alternateStack[64 * 1024]; // the handler runs here: the thread's own stack is used up
char* g_stackLow = nullptr;       // the lowest address the main thread's stack may use
char* g_stackHigh = nullptr;
void (*g_cleanup)() = nullptr;
char g_message[512];

void OnSegv(int, siginfo_t* info, void*)
{
    char* const fault = static_cast<char*>(info->si_addr);
    // A fault just below or inside the stack: the guard page was hit.
    if (fault >= g_stackLow - 65536 && fault < g_stackHigh) {
        if (g_cleanup)
            g_cleanup();
        const ssize_t ignored = write(STDERR_FILENO, g_message, strlen(g_message));
        (void)ignored;
        _exit(3);
    }
    // Anything else is a crash: the cleanup still runs, then the default action (SA_RESETHAND)
    // when the instruction faults again, or at once for a signal another process sent.
    if (g_cleanup)
        g_cleanup();
    if (info->si_code <= 0)
        raise(SIGSEGV);
}

} // namespace

void ExitOnStackOverflow(void (*cleanup)(), const char* reason)
{
    pthread_attr_t attr;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    if (!known)
        return;
    g_stackLow = static_cast<char*>(low);
    g_stackHigh = g_stackLow + size;
    g_cleanup = cleanup;
    strncpy(g_message, "ebook-convert: ", sizeof g_message - 2);
    strncat(g_message, reason, sizeof g_message - strlen(g_message) - 2);
    strcat(g_message, "\n");

    stack_t alternate {};
    alternate.ss_sp = g_alternateStack;
    alternate.ss_size = sizeof g_alternateStack;
    if (sigaltstack(&alternate, nullptr) != 0)
        return;
    struct sigaction action {};
    action.sa_sigaction = OnSegv;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

} // namespace stackguard
