// Telling a grey image from a colour one, and keeping one channel of a grey one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace greypixels {

// True when every pixel of the RGB image (`width` x `height`, three bytes a pixel, rows one
// after the other) has equal red, green and blue.
bool IsGrey(const unsigned char* rgb, int width, int height);

// The first channel of each of `pixels` RGB pixels, into one byte a pixel. `grey` may be `rgb`
// itself: pixel i is written where pixel i / 3 was, which has been read by then.
void KeepOneChannel(const unsigned char* rgb, size_t pixels, unsigned char* grey);

} // namespace greypixels
