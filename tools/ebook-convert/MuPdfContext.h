// A MuPDF context for one job of the converter.
#pragma once

#include <mupdf/fitz.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLE_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BRINDLE_ADDRESS_SANITIZER 1
#endif

#ifdef BRINDLE_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>
#endif

namespace mupdfcontext {

#ifdef BRINDLE_ADDRESS_SANITIZER
// The allocator of the fuzz targets' contexts. MuPDF grows the cross-reference table of the PDF
// it writes by one entry for each new object; the C library grows such a block in place, but
// AddressSanitizer's realloc always moves it, so a book of many pages cost time quadratic in its
// objects there alone (a chapter of 0.1 s took a minute). Here a block grows to twice its size
// and the part not asked for stays poisoned, so that a read or write past the size asked for is
// still reported.
namespace sanitized {

struct alignas(16) Header {
    size_t size;     // asked for
    size_t capacity; // allocated after the header
};

inline Header* HeaderOf(void* p)
{
    return static_cast<Header*>(p) - 1;
}

inline void* Allocate(size_t size, size_t capacity)
{
    Header* h = static_cast<Header*>(malloc(sizeof(Header) + capacity));
    if (!h)
        return nullptr;
    h->size = size;
    h->capacity = capacity;
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(h + 1) + size, capacity - size);
    return h + 1;
}

inline void* Malloc(void*, size_t size)
{
    return Allocate(size, size);
}

inline void Free(void*, void* p)
{
    if (!p)
        return;
    Header* h = HeaderOf(p);
    ASAN_UNPOISON_MEMORY_REGION(p, h->capacity);
    free(h);
}

inline void* Realloc(void* user, void* p, size_t size)
{
    if (!p)
        return Malloc(user, size);
    Header* h = HeaderOf(p);
    if (size <= h->capacity) {
        ASAN_UNPOISON_MEMORY_REGION(p, size);
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + size, h->capacity - size);
        h->size = size;
        return p;
    }
    void* grown = Allocate(size, size > 2 * h->capacity ? size : 2 * h->capacity);
    if (!grown)
        return nullptr;
    memcpy(grown, p, h->size);
    Free(user, p);
    return grown;
}

inline const fz_alloc_context* Allocator()
{
    static const fz_alloc_context allocator = {nullptr, Malloc, Realloc, Free};
    return &allocator;
}

} // namespace sanitized
#endif

// A new context that keeps MuPDF's own warnings and errors off stderr (the converter reports
// failures in its own words); null when there is not enough memory for one.
inline fz_context* NewQuiet(size_t maxStore)
{
#ifdef BRINDLE_ADDRESS_SANITIZER
    fz_context* ctx = fz_new_context(sanitized::Allocator(), nullptr, maxStore);
#else
    fz_context* ctx = fz_new_context(nullptr, nullptr, maxStore);
#endif
    if (ctx) {
        fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
        fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
    }
    return ctx;
}

} // namespace mupdfcontext
