/*
 * Opens the folder and holds an exclusive flock on that descriptor for the object's lifetime;
 * closing it in the destructor releases the lock. Failure text is set when opening or locking
 * fails.
 */
#include "platform/FolderLock.h"

#include "platform/Events.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int LockPollInterval = 50; // milliseconds
}

FolderLock::FolderLock(const QString& folder, const std::function<void(const QString&)>& waiting)
    : fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (fd < 0) {
        failure = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    bool told = false;
    // A non-blocking attempt, retried every 50 ms, so the window keeps processing events while
    // another holder keeps the lock.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            failure = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            // Marked closed so the destructor does not close it again.
            fd = -1;
            return;
        }
        if (!told && waiting)
            waiting(folder);
        told = true;
        DoEvents();
        Sleep(LockPollInterval);
    }
}

FolderLock::~FolderLock()
{
    if (fd >= 0)
        ::close(fd);
}
