// Decoding a book's pictures no larger than they are drawn. A picture is read at a reduced size
// straight from its compressed bytes (a JPEG scaled inside the decoder, a PNG row by row), so a
// small file that declares a huge picture never costs the memory of its full size.
#pragma once

#include <string>
#include <vector>

namespace pictures {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size& other) const { return width == other.width && height == other.height; }
};

// An RGB picture: 3 bytes a pixel, rows without padding.
struct Pixels {
    Size size;
    std::vector<unsigned char> rgb;
};

// The picture's size in pixels from its header (JPEG, PNG, GIF or BMP), without decoding it;
// false when the bytes are none of these or declare no pixels.
bool ReadSize(const std::string& data, Size& size);

// `size` scaled down to fit inside `box` with its proportions kept; never scaled up, never
// below one pixel.
Size FitInside(Size size, Size box);

// Decodes the picture at `target` (a FitInside of its size), transparent parts over white.
// False, with a short reason, when the picture cannot be decoded.
bool DecodeReduced(const std::string& data, Size target, Pixels& out, std::string& reason);

// The pixels as a JPEG file.
std::string EncodeJpeg(const Pixels& pixels, int quality);

} // namespace pictures
