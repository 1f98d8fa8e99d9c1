/*
 * Finds a font by walking the entry table at the start of the pack built into the program, then
 * inflates that entry's zlib-compressed bytes once and keeps them. Find reads each record in place
 * and checks its length against the pack's end before using it. Font inflates the entry under a
 * mutex and caches the result in vectors indexed by the entry's position in the table, so later
 * calls for the same name return the same pointer.
 */
#include "FontPack.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// The pack as the build wrote it (see tools/fontpack for its layout).
extern "C" const unsigned char brindle_font_pack[];
extern "C" const unsigned char brindle_font_pack_end[];

namespace fontpack {

namespace {

// Reads a little-endian 32-bit value. p[3] is widened first so that shifting it by 24 cannot reach
// the sign bit of an int.
uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// An entry holds the compressed span's offset and length in the pack, and the inflated size. An
// index of -1, the default that every failed lookup returns, means not found.
struct Entry {
    uint32_t offset = 0;
    uint32_t packed = 0;
    uint32_t size = 0;
    int index = -1;
};

// The entry of `name` in the pack's table, read in place.
Entry Find(const char* name)
{
    const size_t length = brindle_font_pack_end - brindle_font_pack;
    const unsigned char* p = brindle_font_pack;
    const unsigned char* end = brindle_font_pack_end;
    if (length < 8 || std::memcmp(p, "BRFP", 4) != 0)
        return {};
    const uint32_t count = U32(p + 4);
    p += 8;
    const size_t wanted = std::strlen(name);
    for (uint32_t i = 0; i < count && end - p >= 4; ++i) {
        const uint32_t nameLength = U32(p);
        // Each record is a 4-byte name length, the name, then three 32-bit fields. A 21-byte name
        // therefore needs 37 bytes before the end.
        if (static_cast<size_t>(end - p) < 4 + static_cast<size_t>(nameLength) + 12)
            return {};
        const unsigned char* entryName = p + 4;
        const unsigned char* fields = entryName + nameLength;
        if (nameLength == wanted && std::memcmp(entryName, name, wanted) == 0) {
            Entry e{U32(fields), U32(fields + 4), U32(fields + 8), static_cast<int>(i)};
            // The compressed span must lie inside the pack. The test subtracts rather than adds,
            // so offset + packed cannot wrap.
            if (e.offset > length || e.packed > length - e.offset)
                return {};
            return e;
        }
        p = fields + 12;
    }
    return {};
}

std::mutex lock;
std::vector<std::unique_ptr<unsigned char[]>> inflated; // by entry index; freed at exit
std::vector<uint32_t> sizes;

} // namespace

const unsigned char* Font(const char* name, int* size)
{
    *size = 0;
    const Entry e = Find(name);
    // The size must fit the int that callers receive.
    if (e.index < 0 || e.size == 0 || e.size > 0x7FFFFFFF)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (static_cast<size_t>(e.index) >= inflated.size()) {
        inflated.resize(e.index + 1);
        sizes.resize(e.index + 1);
    }
    if (!inflated[e.index]) {
        std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[e.size]);
        uLongf done = e.size;
        // On failure nothing is cached, so a later call tries to inflate again.
        if (!bytes || uncompress(bytes.get(), &done, brindle_font_pack + e.offset, e.packed) != Z_OK || done != e.size)
            return nullptr;
        inflated[e.index] = std::move(bytes);
        sizes[e.index] = e.size;
    }
    *size = static_cast<int>(sizes[e.index]);
    return inflated[e.index].get();
}

} // namespace fontpack
