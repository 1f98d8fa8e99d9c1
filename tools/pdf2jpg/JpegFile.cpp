#include "JpegFile.h"

#include "OutputFiles.h"

#include <cstring>
#include <string>

namespace jpegfile {

bool SetJfifDensity(unsigned char* jpeg, unsigned long size, int dpi)
{
    // Start of image (FF D8), then the APP0 segment: FF E0, its length, "JFIF\0", the version
    // (2 bytes), the density unit (1: dots per inch) and the X and Y densities (2 bytes each,
    // most significant first).
    static const unsigned char start[] = {0xFF, 0xD8, 0xFF, 0xE0};
    if (size < 18 || memcmp(jpeg, start, sizeof start) != 0 || memcmp(jpeg + 6, "JFIF", 5) != 0)
        return false;
    if (dpi < 1 || dpi > 0xFFFF)
        return false;
    jpeg[13] = 1;
    jpeg[14] = jpeg[16] = static_cast<unsigned char>(dpi >> 8);
    jpeg[15] = jpeg[17] = static_cast<unsigned char>(dpi & 0xFF);
    return true;
}

Encoder::Encoder() : handle_(tjInitCompress()) {}

Encoder::~Encoder()
{
    tjFree(buffer_);
    if (handle_)
        tjDestroy(handle_);
}

bool Encoder::Write(const unsigned char* samples, int width, int height, bool colour, int quality, int dpi,
                    const std::string& path, std::string& error)
{
    const int subsampling = colour ? TJSAMP_420 : TJSAMP_GRAY;
    // The largest JPEG these pixels can give, so that the encoder never reallocates.
    const unsigned long needed = tjBufSize(width, height, subsampling);
    if (needed == static_cast<unsigned long>(-1) || needed > 0x7FFFFFFF) {
        error = "cannot encode an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return false;
    }
    if (capacity_ < needed) {
        tjFree(buffer_);
        capacity_ = 0;
        buffer_ = tjAlloc(static_cast<int>(needed));
        if (!buffer_) {
            error = "not enough memory to encode an image";
            return false;
        }
        capacity_ = needed;
    }
    unsigned long size = capacity_;
    const int pitch = colour ? 3 * width : width;
    if (tjCompress2(handle_, samples, width, pitch, height, colour ? TJPF_RGB : TJPF_GRAY, &buffer_, &size,
                    subsampling, quality, TJFLAG_NOREALLOC) != 0) {
        error = "cannot encode " + path + ": " + tjGetErrorStr2(handle_);
        return false;
    }
    if (dpi > 0 && !SetJfifDensity(buffer_, size, dpi)) {
        error = "the encoder wrote no JFIF header to record the resolution in";
        return false;
    }
    return outputfiles::WriteWhole(path, buffer_, size, error);
}

} // namespace jpegfile
