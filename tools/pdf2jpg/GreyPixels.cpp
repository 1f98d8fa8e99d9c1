#include "GreyPixels.h"

#include <cstring>

namespace greypixels {
namespace {

uint64_t Load(const unsigned char* p)
{
    uint64_t word;
    memcpy(&word, p, sizeof word);
    return word;
}

} // namespace

// A colour page usually shows its colour far down (a link), so most of the image is read:
// eight pixels (24 bytes, three words) at a time. Each byte is compared with the next one, and the differences that lie
// inside a pixel (red-green, green-blue) must all be zero; the masks keep those and drop the
// ones that straddle two pixels. Bytes are taken least significant first (x86-64 order).
bool IsGrey(const unsigned char* samples, int width, int height)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "IsGrey reads words least significant byte first");
    // Byte i of a block is compared with byte i + 1 where i % 3 != 2: in the first word bytes
    // 0 1 . 3 4 . 6 7, in the second . 9 10 . 12 13 . 15, in the third 16 . 18 19 . 21 22 .
    constexpr uint64_t MaskA = 0xFFFF00FFFF00FFFFull;
    constexpr uint64_t MaskB = 0xFF00FFFF00FFFF00ull;
    constexpr uint64_t MaskC = 0x00FFFF00FFFF00FFull;
    const size_t stride = 3 * static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = samples + y * stride;
        uint64_t difference = 0;
        int x = 0;
        for (; x + 8 <= width; x += 8, p += 24) {
            const uint64_t a = Load(p), b = Load(p + 8), c = Load(p + 16);
            difference |= (a ^ (a >> 8 | b << 56)) & MaskA;
            difference |= (b ^ (b >> 8 | c << 56)) & MaskB;
            difference |= (c ^ c >> 8) & MaskC;
        }
        for (; x < width; ++x, p += 3)
            difference |= static_cast<uint64_t>(p[0] ^ p[1]) | static_cast<uint64_t>(p[1] ^ p[2]);
        if (difference)
            return false;
    }
    return true;
}

void KeepOneChannel(const unsigned char* rgb, size_t pixels, unsigned char* grey)
{
    for (size_t i = 0; i < pixels; ++i)
        grey[i] = rgb[3 * i];
}

} // namespace greypixels
