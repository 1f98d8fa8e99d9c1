// UzpVersion2: the engine's version record (see vbuzip10.h).
#include "engine/src/EngineRun.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies `text` into a fixed field, always leaving a zero byte inside it.
template <size_t N> void SetText(char (&field)[N], const char* text)
{
    // Zeroing the whole field first and copying at most N - 1 bytes keeps the last byte zero.
    // Longer text is cut off.
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

} // namespace

extern "C" void UzpVersion2(EngineVersionInfo* version)
{
    // Records that are null, or that state a Length shorter than this structure, are left
    // untouched.
    if (version == nullptr || version->Length < sizeof(EngineVersionInfo))
        return;
    version->Flags = 0;
    // Bit 2 is set when traditional PKWARE encryption is supported and bit 4 when AES-256 is;
    // other bits stay clear.
    if (zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 0))
        version->Flags |= 2u;
    if (zip_encryption_method_supported(ZIP_EM_AES_256, 0))
        version->Flags |= 4u;
    SetText(version->ExtraInfo, "libzip");
    SetText(version->Date, "2026-12-13");
    const char* libzip = zip_libzip_version();
    SetText(version->LibVersion, libzip);

    unsigned major = 0, minor = 0, micro = 0;
    // Parts missing from the libzip version text stay 0, and each part is truncated to a byte. For
    // example, "1.11.2" gives 1, 11, 2, 0.
    std::sscanf(libzip, "%u.%u.%u", &major, &minor, &micro);
    const uint8_t group1[4] = {static_cast<uint8_t>(major), static_cast<uint8_t>(minor),
                               static_cast<uint8_t>(micro), 0};
    const uint8_t group4[4] = {VBUZIP_VERSION_MAJOR, VBUZIP_VERSION_MINOR, VBUZIP_VERSION_REVISION, 0};
    std::memcpy(version->Group1, group1, 4);
    std::memset(version->Group2, 0, 4);
    std::memset(version->Group3, 0, 4);
    std::memcpy(version->Group4, group4, 4);
}
