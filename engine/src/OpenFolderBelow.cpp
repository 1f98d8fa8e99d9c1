// Opening (and making) folders below the destination without leaving it through a link.
#include "engine/src/EngineRun.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vbuzip {

namespace {
bool Inside(const std::string& root, const std::string& path)
{
    if (path == root)
        return true;
    const std::string prefix = root == "/" ? root : root + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

// Opens `name` in `dirFd` when it is a symbolic link whose real target is a folder inside
// the destination; `linkPath` is the link's own path. Answers -1 with ELOOP otherwise.
int FollowInsideLink(const Run& run, int dirFd, const std::string& name, const std::string& linkPath)
{
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    char resolved[PATH_MAX];
    if (realpath(linkPath.c_str(), resolved) == nullptr || !Inside(run.destinationReal, resolved)) {
        errno = ELOOP;
        return -1;
    }
    return open(resolved, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
} // namespace

int OpenFolderBelow(const Run& run, const std::vector<std::string>& parts, size_t count, bool make)
{
    int fd = dup(run.destinationFd);
    std::string path = run.destinationReal;
    for (size_t i = 0; i < count && fd >= 0; ++i) {
        const std::string& name = parts[i];
        if (make && mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return -1;
        }
        path += "/" + name;
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
