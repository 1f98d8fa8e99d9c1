// Facts about a member as the records report them.
#include "engine/src/EngineRun.h"

#include <sys/stat.h>

#include <cstdio>

namespace vbuzip {

bool MemberUnixMode(zip_t* archive, zip_uint64_t index, mode_t& mode)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Only records made on Unix carry a mode, in the upper 16 bits of the external attributes.
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0 || opsys != ZIP_OPSYS_UNIX)
        return false;
    mode = static_cast<mode_t>(attributes >> 16);
    // A mode without file-type bits is refused; 0xA1FF0000 gives 0120777, a link.
    return (mode & S_IFMT) != 0;
}

std::string MethodText(int32_t method)
{
    switch (method) {
    case ZIP_CM_STORE: return "Stored";
    case ZIP_CM_SHRINK: return "Shrunk";
    case ZIP_CM_REDUCE_1: return "Reduce1";
    case ZIP_CM_REDUCE_2: return "Reduce2";
    case ZIP_CM_REDUCE_3: return "Reduce3";
    case ZIP_CM_REDUCE_4: return "Reduce4";
    case ZIP_CM_IMPLODE: return "Implode";
    case ZIP_CM_DEFLATE: return "Defl:N";
    case ZIP_CM_DEFLATE64: return "Def64";
    case ZIP_CM_BZIP2: return "BZip2";
    case ZIP_CM_LZMA: return "LZMA";
    case ZIP_CM_XZ: return "XZ";
    case 93: return "Zstd";
    default: break;
    }
    char text[16];
    // Unknown numbers keep their low 16 bits and at least three digits: 99 gives "Unk:099".
    snprintf(text, sizeof text, "Unk:%03u", static_cast<unsigned>(method) & 0xFFFFu);
    return text;
}

// Rounds packed * 100 / size to the nearest whole: 50 of 200 gives 25; a size of 0 gives 0.
int32_t PackedRatio(uint64_t packed, uint64_t size)
{
    if (size == 0)
        return 0;
    // Damaged archives may claim any sizes, so no 64-bit product here.
    const long double ratio = static_cast<long double>(packed) * 100.0L / static_cast<long double>(size);
    // Capped at 32767.
    return ratio >= 32767.0L ? 32767 : static_cast<int32_t>(ratio + 0.5L);
}

// Caps at 2147483647 so the value fits the interface's signed words.
uint32_t ClampSize(uint64_t value) { return value > 2147483647u ? 2147483647u : static_cast<uint32_t>(value); }

} // namespace vbuzip
