#include "platform/Process.h"

#include "platform/Events.h"
#include "platform/VbError.h"

#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Groups of children that have not been collected yet; ended when the program ends.
QSet<pid_t>& RunningGroups()
{
    static QSet<pid_t> groups;
    static const bool endsWithTheProgram = [] {
        AddEndAction(EndAllChildren);
        return true;
    }();
    (void)endsWithTheProgram;
    return groups;
}

// The self-pipe of the termination signals: the handler writes the signal's number, the event
// loop reads it.
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    (void)!::write(signalPipe[1], &number, 1);
    errno = saved;
}

[[noreturn]] void EndBySignal(int signal)
{
    RunEndActions();
    std::fflush(nullptr);
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    _exit(128 + signal);
}

} // namespace

void EndAllChildren()
{
    QSet<pid_t>& groups = RunningGroups();
    for (pid_t group : std::as_const(groups))
        ::kill(-group, SIGKILL);
    for (pid_t group : std::as_const(groups))
        while (::waitpid(group, nullptr, 0) < 0 && errno == EINTR) {
        }
    groups.clear();
}

void EndOnSignals()
{
    if (signalPipe[0] >= 0)
        return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char number = 0;
        if (::read(signalPipe[0], &number, 1) == 1)
            EndBySignal(number);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

bool WaitForProcessEnd(pid_t process, int milliseconds)
{
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, process, 0));
    if (fd < 0) {
        // Without a process descriptor (an old kernel), the wait is a plain pause.
        DoEvents();
        Sleep(milliseconds);
        return false;
    }
    bool ended = false;
    {
        QEventLoop loop;
        QSocketNotifier exit(fd, QSocketNotifier::Read);
        QObject::connect(&exit, &QSocketNotifier::activated, &loop, [&] {
            ended = true;
            loop.quit();
        });
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(milliseconds);
        loop.exec();
    }
    ::close(fd);
    return ended;
}

pid_t StartProcess(const CommandLine& command, const QString& workFolder)
{
    const QByteArray program = QFile::encodeName(command.Program);
    QList<QByteArray> args{program};
    for (const QString& a : command.Arguments)
        args.append(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const QByteArray errorOutput = QFile::encodeName(command.ErrorOutput);
    if (!errorOutput.isEmpty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorOutput.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const QByteArray folder = QFile::encodeName(workFolder);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int failure = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0) {
        if (failure == ENOENT)
            RaiseError(!folder.isEmpty() && ::access(folder.constData(), F_OK) != 0 ? vbErr::PathNotFound
                                                                                    : vbErr::FileNotFound);
        RaiseError(failure == EACCES || failure == EPERM ? vbErr::PermissionDenied : vbErr::InvalidCall);
    }
    RunningGroups().insert(pid);
    return pid;
}

std::optional<int32_t> GetExitCodeProcess(pid_t process)
{
    int status = 0;
    const pid_t r = ::waitpid(process, &status, WNOHANG);
    if (r == 0)
        return StillActive;
    if (r != process)
        return std::nullopt;
    RunningGroups().remove(process);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
