// libFuzzer target: arbitrary bytes through the converter's picture checking (header sizes,
// reduced decoding of JPEG, PNG and whatever MuPDF reads, the averaging down).
#include "PictureReduce.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    pictures::Size declared;
    if (!pictures::ReadSize(bytes, declared))
        return 0;
    pictures::Pixels pixels;
    std::string reason;
    const pictures::Size target = pictures::FitInside(declared, {64, 64});
    if (pictures::DecodeReduced(bytes, target, pixels, reason)) {
        if (pixels.size.width > target.width || pixels.size.height > target.height
            || pixels.rgb.size() != size_t(pixels.size.width) * size_t(pixels.size.height) * 3)
            __builtin_trap(); // never larger than asked, and every pixel there
    } else if (reason.empty()) {
        __builtin_trap(); // every failure comes with a reason
    }
    return 0;
}
