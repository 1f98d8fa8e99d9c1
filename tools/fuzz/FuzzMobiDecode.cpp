// libFuzzer target: arbitrary bytes through the converter's MOBI decoding (libmobi loading,
// markup reconstruction, our page-break rewriting and file naming).
#include "MobiBook.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mobibook::Book book;
    std::string reason;
    const mobibook::Status status = mobibook::Decode(data, size, book, reason);
    if (status != mobibook::Status::Ok && reason.empty())
        __builtin_trap(); // every failure must come with a reason for the user
    if (status == mobibook::Status::Ok && book.chapters.empty())
        __builtin_trap();
    return 0;
}
