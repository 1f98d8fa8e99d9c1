// Member paths and link targets: what may be written below the destination.
#include "engine/src/EngineRun.h"

namespace vbuzip {

namespace {
std::vector<std::string> Split(const std::string& path)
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
} // namespace

bool SplitMemberPath(const std::string& path, std::vector<std::string>& parts, bool& isFolder)
{
    parts.clear();
    isFolder = !path.empty() && path.back() == '/';
    if (path.empty() || path.front() == '/')
        return false;
    for (std::string& part : Split(path)) {
        if (part == "..")
            return false;
        if (part.empty() || part == ".")
            continue;
        parts.push_back(std::move(part));
    }
    return true;
}

bool LinkTargetStaysInside(const std::string& target, size_t depth)
{
    if (target.empty() || target.front() == '/')
        return false;
    size_t level = depth;
    for (const std::string& part : Split(target)) {
        if (part == "..") {
            if (level == 0)
                return false;
            --level;
        } else if (!part.empty() && part != ".") {
            ++level;
        }
    }
    return true;
}

} // namespace vbuzip
