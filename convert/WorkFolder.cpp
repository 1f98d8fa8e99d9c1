#include "convert/WorkFolder.h"

#include "platform/Events.h"
#include "platform/FolderLock.h"
#include "platform/Process.h"
#include "platform/VbError.h"
#include "util/Main.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <functional>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read before main(), ahead of anything that changes the current folder.
const QString startFolder = [] {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? QFile::decodeName(buffer) : QString();
}();

bool IsPrivateFolder(const QString& path)
{
    struct stat st {};
    return QDir::isAbsolutePath(path) && ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The run folders of this process, removed when the program ends other than through a run's end.
QSet<QString>& LiveRunFolders()
{
    static QSet<QString> folders;
    static const bool removedAtTheEnd = [] {
        AddEndAction([] {
            if (folders.isEmpty())
                return;
            // The children may be writing into the folders: they go first.
            EndAllChildren();
            for (const QString& folder : std::as_const(folders))
                DeleteFolderTree(folder);
        });
        return true;
    }();
    (void)removedAtTheEnd;
    return folders;
}

// The marker file a run folder carries: only folders holding it are ever taken for run folders.
constexpr char MarkerName[] = ".brindlework-run";
constexpr char MarkerText[] = "A Brindlework conversion run works in this folder.\n";

bool HasMarker(const QByteArray& folder)
{
    QFile marker(QFile::decodeName(folder + '/' + MarkerName));
    return marker.open(QIODevice::ReadOnly) && marker.read(sizeof MarkerText) == MarkerText;
}

bool WriteMarker(const QByteArray& folder)
{
    QFile marker(QFile::decodeName(folder + '/' + MarkerName));
    return marker.open(QIODevice::WriteOnly | QIODevice::NewOnly) && marker.write(MarkerText) == sizeof MarkerText - 1 &&
           marker.flush();
}
// Locks the run folders in `work` whose lock is free: their runs died. Answers their descriptors
// (each holding its folder's lock) by path.
QList<QPair<QString, int>> LockDeadRunFolders(const QByteArray& work)
{
    QList<QPair<QString, int>> dead;
    DIR* dir = ::opendir(work.constData());
    if (dir == nullptr)
        return dead;
    const size_t prefixLength = std::strlen(RunFolderPrefix);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, RunFolderPrefix, prefixLength) != 0 ||
            std::strlen(entry->d_name) != prefixLength + 6)
            continue;
        const QByteArray path = work + '/' + entry->d_name;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
            !HasMarker(path))
            continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            dead.append({QFile::decodeName(path), fd});
        else
            ::close(fd);
    }
    ::closedir(dir);
    return dead;
}

} // namespace

QString WorkFolder()
{
    // TEMP first, as the program always read it; then TMPDIR, the name POSIX gives it.
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const QString folder = qEnvironmentVariable(name);
        if (!folder.isEmpty() && IsPrivateFolder(folder))
            return folder;
    }

    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/brindlework");
    const QByteArray native = QFile::encodeName(folder);
    QDir().mkpath(cache);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        RaiseError(vbErr::PathNotFound, {}, folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        RaiseError(vbErr::PathNotFound, {}, folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    // A link could lead the run folders anywhere, into a folder others can write to too.
    if (S_ISLNK(st.st_mode))
        RaiseError(vbErr::PermissionDenied, {},
                   folder + QStringLiteral(": is a symbolic link; the work folder must be a folder of its own"));
    if (!S_ISDIR(st.st_mode))
        RaiseError(vbErr::PermissionDenied, {}, folder + QStringLiteral(": is not a folder"));
    if (st.st_uid != ::getuid())
        RaiseError(vbErr::PermissionDenied, {}, folder + QStringLiteral(": belongs to another user"));
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        RaiseError(vbErr::PermissionDenied, {},
                   folder + QStringLiteral(": cannot be made private: ") + QString::fromLocal8Bit(std::strerror(errno)));
    return folder;
}

QString StartFolder() { return startFolder; }

RunFolder::RunFolder(const QString& work, const std::function<void(const QString&)>& waiting,
                     const std::function<void(const QString&)>& repairDead)
{
    const QByteArray native = QFile::encodeName(work);
    QList<QPair<QString, int>> dead;
    {
        FolderLock guard(work, waiting);
        if (!guard.Failure().isEmpty()) {
            failure = guard.Failure();
            return;
        }
        dead = LockDeadRunFolders(native);
        QByteArray name = native + '/' + RunFolderPrefix + "XXXXXX";
        if (::mkdtemp(name.data()) != nullptr) {
            lockFd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (lockFd >= 0)
                ::flock(lockFd, LOCK_EX | LOCK_NB);
            path = QFile::decodeName(name);
            LiveRunFolders().insert(path);
            if (!WriteMarker(name)) {
                failure = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
                DeleteFolderTree(path);
                LiveRunFolders().remove(path);
                path.clear();
            }
        } else {
            failure = work + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    // Each dead folder stays locked by us while it goes, so no other run clears it at the same time.
    // What its run left half done elsewhere is put right first.
    for (const auto& [folder, fd] : dead) {
        if (repairDead)
            repairDead(folder);
        DeleteFolderTree(folder);
        ::close(fd);
    }
}

RunFolder::~RunFolder()
{
    if (path.isEmpty())
        return;
    DeleteFolderTree(path);
    LiveRunFolders().remove(path);
    if (lockFd >= 0)
        ::close(lockFd);
}
