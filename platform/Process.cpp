#include "platform/Process.h"

#include "platform/Events.h"
#include "platform/VbError.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Groups of children that have not been collected yet; ended when the program ends.
QSet<pid_t>& RunningGroups()
{
    static QSet<pid_t> groups;
    static const bool endsWithTheProgram = [] {
        AddEndAction([] {
            for (pid_t group : std::as_const(groups))
                ::kill(-group, SIGKILL);
        });
        return true;
    }();
    (void)endsWithTheProgram;
    return groups;
}

} // namespace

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
