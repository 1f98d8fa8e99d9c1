// Listing: one ListEntry callback per member.
#include "engine/src/EngineRun.h"

#include <sys/stat.h>

#include <ctime>

namespace vbuzip {

Outcome ListMember(Run& run, zip_uint64_t index, const zip_stat_t& st)
{
    // With no ListEntry callback the member still counts as done; nothing is computed.
    if (run.callbacks == nullptr || run.callbacks->ListEntry == nullptr)
        return Outcome::Done;
    const std::string path = st.name;
    const uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    const uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;

    // A member without a stored time gets time 0, shown in local time.
    struct tm when {};
    const time_t mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
    localtime_r(&mtime, &when);

    mode_t mode = 0;
    int32_t kind = '-';
    // A trailing "/" marks a folder before the mode is read, so a folder is never reported as a
    // link.
    if (!path.empty() && path.back() == '/')
        kind = 'd';
    else if (MemberUnixMode(run.archive, index, mode) && S_ISLNK(mode))
        kind = 'l';
    const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    const std::string method = MethodText((st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : 0);

    // Sizes are clamped for the 32-bit words, but the ratio comes from the full sizes; encryption
    // sets flag 64.
    run.callbacks->ListEntry(ClampSize(packed), ClampSize(size), PackedRatio(packed, size), when.tm_mon + 1,
                             when.tm_mday, when.tm_year + 1900, when.tm_hour, when.tm_min, kind, path.c_str(),
                             method.c_str(), (st.valid & ZIP_STAT_CRC) ? st.crc : 0, encrypted ? 64 : 0);
    return Outcome::Done;
}

} // namespace vbuzip
