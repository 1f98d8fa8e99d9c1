// Opening (and making) folders below the destination without leaving it through a link.
#include "engine/src/EngineRun.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vbuzip {

bool IsInside(const std::string& root, const std::string& path)
{
    if (path == root)
        return true;
    const std::string prefix = root == "/" ? root : root + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

namespace {

// Opens `name` in `dirFd` when it is a symbolic link whose real target is a folder inside
// the destination; `shown` is the link's own path. Answers -1 with ELOOP otherwise.
int FollowInsideLink(const Run& run, int dirFd, const std::string& name, const std::string& linkPath)
{
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    char resolved[PATH_MAX];
    if (realpath(linkPath.c_str(), resolved) == nullptr || !IsInside(run.destinationReal, resolved)) {
        errno = ELOOP;
        return -1;
    }
    return open(resolved, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
} // namespace

int OpenFolderBelow(Run& run, const std::vector<std::string>& parts, size_t count, bool make)
{
    int fd = dup(run.destinationFd);
    std::string path = run.destinationReal;
    for (size_t i = 0; i < count && fd >= 0; ++i) {
        const std::string& name = parts[i];
        bool made = false;
        if (make) {
            made = mkdirat(fd, name.c_str(), 0777) == 0;
            if (!made && errno != EEXIST) {
                const int saved = errno;
                close(fd);
                errno = saved;
                return -1;
            }
        }
        path += "/" + name;
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (made && next >= 0 && fstat(next, &st) == 0)
            run.createdFolders.insert({st.st_dev, st.st_ino});
        if (next < 0 && (errno == ELOOP || errno == ENOTDIR))
            next = FollowInsideLink(run, fd, name, path);
        const int saved = errno;
        close(fd);
        errno = saved;
        fd = next;
    }
    return fd;
}

} // namespace vbuzip
