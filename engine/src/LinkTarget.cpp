// Link targets: where a new symbolic link would lead, following the links already there.
#include "engine/src/EngineRun.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vbuzip {

namespace {

// Links followed for one target at most, as the system's own limit.
constexpr int kMostLinks = 40;

// One step of a path below the destination; `folder` when it is known to be a real folder.
struct Step {
    std::string name;
    bool folder = false;
};

std::string Join(const std::vector<Step>& steps)
{
    std::string out;
    for (const Step& step : steps)
        out += (out.empty() ? "" : "/") + step.name;
    return out;
}

// Walks `target` from `at`, following links; false when it leaves the destination.
bool Walk(const Run& run, std::vector<Step>& at, const std::string& target, int& linksLeft)
{
    if (target.empty() || target.front() == '/')
        return false;
    for (const std::string& part : SplitPath(target)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (at.empty() || !at.back().folder)
                return false;
            at.pop_back();
            continue;
        }
        at.push_back({part, false});
        const std::string path = Join(at);
        struct stat st {};
        if (fstatat(run.destinationFd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // not there: a plain name
        if (S_ISDIR(st.st_mode)) {
            at.back().folder = true;
            continue;
        }
        if (!S_ISLNK(st.st_mode))
            continue;
        char buffer[PATH_MAX];
        const ssize_t n = readlinkat(run.destinationFd, path.c_str(), buffer, sizeof buffer);
        if (n < 0 || static_cast<size_t>(n) >= sizeof buffer || --linksLeft < 0)
            return false;
        at.pop_back();
        if (!Walk(run, at, std::string(buffer, static_cast<size_t>(n)), linksLeft))
            return false;
    }
    return true;
}

} // namespace

bool LinkResolvesInside(const Run& run, int folderFd, const std::string& target)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", folderFd);
    char real[PATH_MAX];
    const ssize_t n = readlink(self, real, sizeof real);
    if (n < 0 || static_cast<size_t>(n) >= sizeof real)
        return false;
    const std::string folder(real, static_cast<size_t>(n));
    if (!IsInside(run.destinationReal, folder))
        return false;
    std::vector<Step> at;
    for (const std::string& part : SplitPath(folder.substr(run.destinationReal.size())))
        if (!part.empty())
            at.push_back({part, true});
    int linksLeft = kMostLinks;
    return Walk(run, at, target, linksLeft);
}

} // namespace vbuzip
