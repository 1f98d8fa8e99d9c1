// Member paths and link targets: what may be written below the destination.
#include "engine/src/EngineRun.h"

namespace vbuzip {

// Keeps empty parts: "a//b/" gives "a", "", "b", ""; an empty path gives one empty part.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// isFolder is set even when the path is refused; absolute paths and any ".." part are refused,
// while empty and "." parts are dropped.
bool SplitMemberPath(const std::string& path, std::vector<std::string>& parts, bool& isFolder)
{
    parts.clear();
    isFolder = !path.empty() && path.back() == '/';
    if (path.empty() || path.front() == '/')
        return false;
    for (std::string& part : SplitPath(path)) {
        if (part == "..")
            return false;
        if (part.empty() || part == ".")
            continue;
        parts.push_back(std::move(part));
    }
    return true;
}

} // namespace vbuzip
