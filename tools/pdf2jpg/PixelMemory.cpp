#include "PixelMemory.h"

#include <cstdint>
#include <sys/mman.h>

namespace pixelmemory {
namespace {

constexpr size_t HugePage = size_t{2} << 20;

size_t RoundUp(size_t size, size_t unit)
{
    return (size + unit - 1) / unit * unit;
}

} // namespace

PixelMemory::~PixelMemory()
{
    Release();
}

unsigned char* PixelMemory::Fit(size_t size)
{
    if (size <= capacity_)
        return data_;
    Release();
    // Whole huge pages, on a huge page boundary: the mapping is one huge page longer than the
    // block, so that a boundary falls inside it.
    const size_t capacity = RoundUp(size, HugePage);
    if (capacity < size || capacity > SIZE_MAX - HugePage)
        return nullptr;
    const size_t mappingSize = capacity + HugePage;
    void* mapping = mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    const uintptr_t start = RoundUp(reinterpret_cast<uintptr_t>(mapping), HugePage);
    // Only advice: where the kernel gives no huge pages, the block is in ordinary pages.
    madvise(reinterpret_cast<void*>(start), capacity, MADV_HUGEPAGE);
    mapping_ = mapping;
    mappingSize_ = mappingSize;
    data_ = reinterpret_cast<unsigned char*>(start);
    capacity_ = capacity;
    return data_;
}

void PixelMemory::Release()
{
    if (mapping_)
        munmap(mapping_, mappingSize_);
    mapping_ = nullptr;
    mappingSize_ = 0;
    data_ = nullptr;
    capacity_ = 0;
}

} // namespace pixelmemory
