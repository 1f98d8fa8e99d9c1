// The work folder W, and the private run folders that conversion runs make inside it.
#pragma once

#include <QString>

#include <functional>

// TEMP when it is an absolute path that names a folder owned by the user and writable by nobody
// else; otherwise TMPDIR when it is such a folder; otherwise $XDG_CACHE_HOME/brindlework (default
// ~/.cache/brindlework), created with mode 0700. A shared folder such as /tmp is never used, so
// TMPDIR counts only when it is private (as pam_tmpdir's /tmp/user/UID is). The variable's value is
// used as it stands (no separator added or removed). Raises error 70 (Permission denied) when the
// cache folder is a symbolic link, belongs to another user or cannot be made private, 76 when it
// cannot be created; the error's description names the folder and the reason.
QString WorkFolder();

// The folder the program was started from (its current folder before anything changed it).
QString StartFolder();

// A folder of one run, made with mkdtemp in W as "brindlework-run-XXXXXX", marked as ours by a
// file ".brindlework-run" inside, and locked with flock for as long as this object lives, so that
// any number of runs can work side by side. The folder goes with everything in it when the object
// goes, and also when the program ends through EndProgram or a termination signal (after the
// children's process groups were ended). Nothing in W without the marker is ever touched.
class RunFolder {
public:
    // Makes the folder in `work`, first removing the run folders of runs that died (marked ones
    // whose lock is free), each after `repairDead` was given it. While another run holds W's
    // lock, `waiting` is told what is waited for (once). When the folder cannot be made, Path()
    // is "" and Failure() tells why, with the path.
    explicit RunFolder(const QString& work, const std::function<void(const QString&)>& waiting = {},
                       const std::function<void(const QString&)>& repairDead = {});
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    QString Path() const { return path; }
    QString Failure() const { return failure; }

private:
    QString path;
    QString failure;
    int lockFd = -1;
};

// The prefix of every run folder's name in W.
inline constexpr char RunFolderPrefix[] = "brindlework-run-";
