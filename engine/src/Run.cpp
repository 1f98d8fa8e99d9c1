// Messages and the service question of one run.
#include "engine/src/EngineRun.h"

#include <cstring>

namespace vbuzip {

namespace {
void Print(const Run& run, const std::string& line)
{
    if (run.callbacks == nullptr || run.callbacks->Print == nullptr)
        return;
    const std::string text = line + "\n";
    // The length excludes the zero byte that c_str adds.
    run.callbacks->Print(text.c_str(), static_cast<uint32_t>(text.size()));
}
} // namespace

void Run::Info(const std::string& line) const
{
    // Level 0 or below shows every message.
    if (options.MessageLevel <= 0)
        Print(*this, line);
}

void Run::Warn(const std::string& line) const
{
    // Warnings show up to level 1.
    if (options.MessageLevel <= 1)
        Print(*this, line);
}

bool Run::ServiceCancels(const char* path) const
{
    if (callbacks == nullptr || callbacks->Service == nullptr)
        return false;
    // Here the count includes the zero byte.
    return callbacks->Service(path, static_cast<uint32_t>(std::strlen(path) + 1)) != 0;
}

std::string Run::Shown(const std::string& relative) const
{
    // A destination of "." is left out of shown paths; a trailing "/" is not doubled.
    if (destination == ".")
        return relative;
    if (!destination.empty() && destination.back() == '/')
        return destination + relative;
    return destination + "/" + relative;
}

} // namespace vbuzip
