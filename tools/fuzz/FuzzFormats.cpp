// libFuzzer target: arbitrary bytes through the decoders of the other book formats. The first
// byte picks the format (EPUB, FB2, .fb2.zip, text, comic, DOCX, ODT, HTML); the rest is the
// file. HTML is read as if from a folder that does not exist, so nothing beside it is read.
#include "AnyBook.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using bookformat::Format;
    static const Format formats[] = {Format::Epub, Format::Fb2, Format::Fb2Zip, Format::Text,
                                     Format::Comic, Format::Docx, Format::Odt, Format::Html};
    if (size < 1)
        return 0;
    const Format format = formats[data[0] % (sizeof formats / sizeof formats[0])];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    mobibook::Book book;
    std::string reason;
    std::vector<std::string> warnings;
    const mobibook::Status status =
        anybook::Decode(format, bytes, "/nonexistent-fuzz-folder/book.txt", book, reason, warnings);
    if (status != mobibook::Status::Ok && reason.empty())
        __builtin_trap(); // every failure must come with a reason for the user
    if (status == mobibook::Status::Ok && book.chapters.empty())
        __builtin_trap();
    return 0;
}
