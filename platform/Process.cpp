#include "platform/Process.h"

#include "platform/Events.h"
#include "platform/VbError.h"

#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The groups of the children as the stop and continue handlers see them: a fixed table that a
// signal handler may read.
constexpr int MostGroups = 64;
std::atomic<pid_t> stoppableGroups[MostGroups];

void AddStoppableGroup(pid_t group)
{
    for (auto& slot : stoppableGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, group))
            return;
    }
}

void RemoveStoppableGroup(pid_t group)
{
    for (auto& slot : stoppableGroups) {
        pid_t expected = group;
        slot.compare_exchange_strong(expected, 0);
    }
}

void SignalGroups(int signal)
{
    for (const auto& slot : stoppableGroups)
        if (const pid_t group = slot.load(); group > 0)
            ::kill(-group, signal);
}

// Ctrl-Z: the children stop with the program. Stopping by SIGSTOP here, not by re-raising SIGTSTP,
// keeps this handler in place for the next time.
void OnStop(int)
{
    const int saved = errno;
    SignalGroups(SIGSTOP);
    ::raise(SIGSTOP);
    errno = saved;
}

// The program goes on: so do its children.
void OnContinue(int)
{
    const int saved = errno;
    SignalGroups(SIGCONT);
    errno = saved;
}

// What the forked side needs, prepared before the fork.
struct ChildStart {
    const char* program;
    char** argv;
    char** envp;
    const char* errorOutput; // nullptr: the parent's standard error
    const char* folder;      // nullptr: the current folder
    pid_t parent;
    int errorPipe[2]; // close-on-exec; the child writes its errno here when it cannot start
};

// The program's side, in the supervisor's group: standard input from /dev/null, standard error
// into the file asked for, signals as a new program expects them, then exec. Dies with the
// supervisor. Only system calls from here on.
[[noreturn]] void StartChild(const ChildStart& start, pid_t supervisor)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != supervisor)
        _exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing to read, and nothing written to our standard output, where the batch command's
    // lines go.
    int error = 0;
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0)
        error = errno;
    if (error == 0 && start.errorOutput) {
        // Not shortened: the room reserved in it holds the program's words on a full disk.
        const int err = ::open(start.errorOutput, O_WRONLY | O_CREAT, 0600);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0)
            error = errno;
    }
    if (error == 0 && start.folder && ::chdir(start.folder) != 0)
        error = errno;
    if (error == 0) {
        ::execve(start.program, start.argv, start.envp);
        error = errno;
    }
    (void)!::write(start.errorPipe[1], &error, sizeof error);
    _exit(127);
}

// The supervisor: the leader of a new process group that holds the program and everything it
// starts. It ends with the program's status, and when our process dies in any way (kill -9 too)
// the kernel tells it, and it ends the whole group, so no child outlives the program. Only
// system calls from here on.
[[noreturn]] void Supervise(const ChildStart& start)
{
    // Nothing of ours stays here: our handlers (which would write to our signal pipe), ignored
    // signals (SIGPIPE), and descriptors such as our locks, which must go when we go.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr); // SIGKILL, SIGSTOP and the C library's refuse it
    const unsigned keep = static_cast<unsigned>(start.errorPipe[1]);
    if (keep > 3)
        ::syscall(SYS_close_range, 3u, keep - 1, 0u);
    ::syscall(SYS_close_range, keep + 1, ~0u, 0u);
    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGCHLD);
    sigaddset(&watched, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &watched, nullptr);
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGUSR1);
    if (::getppid() != start.parent)
        _exit(128 + SIGKILL);
    const pid_t self = ::getpid();
    // _Fork: a fork that runs no handlers of the libraries, safe in a forked child.
    const pid_t child = ::_Fork();
    if (child == 0)
        StartChild(start, self);
    if (child < 0) {
        const int error = errno;
        (void)!::write(start.errorPipe[1], &error, sizeof error);
        _exit(127);
    }
    ::close(start.errorPipe[1]);
    for (;;) {
        siginfo_t info {};
        if (::sigwaitinfo(&watched, &info) < 0)
            continue;
        if (info.si_signo == SIGUSR1)
            ::kill(0, SIGKILL); // the program died: the whole group goes, this process with it
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            if (WIFEXITED(status))
                _exit(WEXITSTATUS(status));
            _exit(128 + WTERMSIG(status));
        }
    }
}

} // namespace

void ReserveErrorOutput(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray(4096, '\n'));
}

QString LastErrorLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (const QByteArray line = it->trimmed(); !line.isEmpty())
            return QString::fromLocal8Bit(line);
    return {};
}

void EndAllChildren()
{
    QSet<pid_t>& groups = RunningGroups();
    for (pid_t group : std::as_const(groups))
        ::kill(-group, SIGKILL);
    for (pid_t group : std::as_const(groups)) {
        while (::waitpid(group, nullptr, 0) < 0 && errno == EINTR) {
        }
        RemoveStoppableGroup(group);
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
    struct sigaction stop {};
    stop.sa_handler = OnStop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &stop, nullptr);
    struct sigaction go = stop;
    go.sa_handler = OnContinue;
    ::sigaction(SIGCONT, &go, nullptr);
}

bool WaitForProcessEnd(pid_t process, int milliseconds) { return WaitForAnyProcessEnd({process}, milliseconds); }

bool WaitForAnyProcessEnd(const QList<pid_t>& processes, int milliseconds)
{
    std::vector<int> fds;
    for (pid_t process : processes)
        if (const int fd = static_cast<int>(::syscall(SYS_pidfd_open, process, 0)); fd >= 0)
            fds.push_back(fd);
    if (fds.empty()) {
        // Without process descriptors (an old kernel), the wait is a plain pause.
        DoEvents();
        Sleep(milliseconds);
        return false;
    }
    bool ended = false;
    {
        QEventLoop loop;
        std::vector<std::unique_ptr<QSocketNotifier>> exits;
        for (int fd : fds) {
            exits.push_back(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read));
            QObject::connect(exits.back().get(), &QSocketNotifier::activated, &loop, [&] {
                ended = true;
                loop.quit();
            });
        }
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(milliseconds);
        loop.exec();
    }
    for (int fd : fds)
        ::close(fd);
    return ended;
}

pid_t StartProcess(const launch::CommandLine& command, const QString& workFolder)
{
    // Everything the children need is made ready before the fork: after it, in a process forked
    // from a threaded one, only system calls are safe.
    const QByteArray program = QFile::encodeName(command.Program);
    QList<QByteArray> args{program};
    for (const QString& a : command.Arguments)
        args.append(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    QList<QByteArray> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('='));
        if (std::none_of(command.Environment.cbegin(), command.Environment.cend(),
                         [&](const auto& set) { return set.first == name; }))
            environment.append(entry);
    }
    for (const auto& [name, value] : command.Environment)
        environment.append(name + '=' + value);
    std::vector<char*> envp;
    for (QByteArray& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const QByteArray errorOutput = QFile::encodeName(command.ErrorOutput);
    const QByteArray folder = QFile::encodeName(workFolder);
    ChildStart start{program.constData(), argv.data(), envp.data(),
                     errorOutput.isEmpty() ? nullptr : errorOutput.constData(),
                     folder.isEmpty() ? nullptr : folder.constData(), ::getpid(), {-1, -1}};
    if (::pipe2(start.errorPipe, O_CLOEXEC) != 0)
        RaiseError(vbErr::OutOfMemory);

    const pid_t pid = ::fork();
    if (pid == 0)
        Supervise(start);
    ::close(start.errorPipe[1]);
    int failure = pid < 0 ? errno : 0;
    if (pid > 0) {
        // The pipe closes on the program's exec; an error number arrives when it cannot start.
        ssize_t n;
        while ((n = ::read(start.errorPipe[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
        }
        if (n != sizeof failure)
            failure = 0;
    }
    ::close(start.errorPipe[0]);
    if (failure != 0) {
        if (pid > 0)
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        if (failure == ENOENT)
            RaiseError(!folder.isEmpty() && ::access(folder.constData(), F_OK) != 0 ? vbErr::PathNotFound
                                                                                    : vbErr::FileNotFound);
        RaiseError(failure == EACCES || failure == EPERM ? vbErr::PermissionDenied : vbErr::InvalidCall);
    }
    RunningGroups().insert(pid);
    AddStoppableGroup(pid);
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
    RemoveStoppableGroup(process);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
