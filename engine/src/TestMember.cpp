// Testing: read a member through, so libzip checks its CRC; write nothing.
#include "engine/src/EngineRun.h"

namespace vbuzip {

Outcome TestMember(Run& run, zip_uint64_t index, const zip_stat_t& st)
{
    Outcome outcome = Outcome::Failed;
    zip_file_t* file = OpenMemberData(run, index, st, outcome);
    if (file == nullptr)
        return outcome;
    const std::string path = st.name;
    outcome = CopyMemberData(run, file, path, [](const char*, size_t) { return true; });
    zip_fclose(file);
    if (outcome == Outcome::Done)
        run.Info("    testing: " + path + "   OK");
    return outcome;
}

} // namespace vbuzip
