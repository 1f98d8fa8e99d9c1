// Encoding a page image as a JPEG file with libjpeg-turbo.
#pragma once

#include <string>
#include <turbojpeg.h>

namespace jpegfile {

// Records `dpi` dots per inch, both ways, in the JFIF header at the start of `jpeg`. False when
// `jpeg` does not start with a JFIF header or `dpi` does not fit its 16-bit fields.
bool SetJfifDensity(unsigned char* jpeg, unsigned long size, int dpi);

// One worker's encoder: a TurboJPEG handle and an output buffer kept from page to page.
class Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool Ready() const { return handle_ != nullptr; }

    // Encodes `samples` (one byte a pixel, or RGB when `colour`) at `quality` and writes it to
    // `path` (see outputfiles::WriteWhole). A grey image becomes a one-component JPEG, a colour
    // one is subsampled 4:2:0. `dpi` is recorded in the header; 0 records none (aspect 1:1).
    bool Write(const unsigned char* samples, int width, int height, bool colour, int quality, int dpi,
               const std::string& path, std::string& error);

private:
    tjhandle handle_ = nullptr;
    unsigned char* buffer_ = nullptr;
    unsigned long capacity_ = 0;
};

} // namespace jpegfile
