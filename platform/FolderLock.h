// An exclusive lock on a folder (flock on the folder itself), so that two runs, in this program or
// in another, take turns at what they do in it.
#pragma once

#include <QString>

#include <functional>

class FolderLock {
public:
    // Takes the lock on `folder`. While another process holds it, the window goes on working (so a
    // termination signal ends the wait like anything else) and `waiting` is told the folder, once.
    // When the folder cannot be opened, Failure() names it with the system's reason.
    explicit FolderLock(const QString& folder, const std::function<void(const QString&)>& waiting = {});
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // "" while the lock is held.
    QString Failure() const { return failure; }

private:
    int fd = -1;
    QString failure;
};
