// The memory a worker draws its page images into, kept from page to page.
#pragma once

#include <cstddef>

namespace pixelmemory {

// One block of memory, grown to the largest page image so far and never filled by us: the
// drawing clears every pixel of a page before it draws. It is mapped in whole huge pages where
// the kernel has them: a fresh page image in ordinary 4 KB pages costs a fault and a zeroed page
// for every 4 KB, which for the first page of a short book cost more than encoding it.
class PixelMemory {
public:
    PixelMemory() = default;
    ~PixelMemory();
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;

    // At least `size` bytes, keeping the block when it is large enough. Null when there is not
    // enough memory; the block is then gone.
    unsigned char* Fit(size_t size);
    // Gives the memory back to the system (after a page image far larger than a book page).
    void Release();

private:
    void* mapping_ = nullptr;
    size_t mappingSize_ = 0;
    unsigned char* data_ = nullptr;
    size_t capacity_ = 0;
};

} // namespace pixelmemory
