// markup_chain FILE...           runs each file through the chain (MarkupChain.h), as the
//                                fuzz target does, without libFuzzer; exit 0 when every file
//                                went through (or was refused with a reason).
// markup_chain --seeds DIR BOOK... writes the seeds of the fuzz target: every chapter of each
//                                book, decoded as the converter decodes it, in slices of at most
//                                SliceSize bytes cut before a tag, one file each.
#include "MarkupChain.h"
#include "MobiBook.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr size_t SliceSize = 16 * 1024;

bool ReadFile(const char* path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int WriteSeeds(const std::string& folder, int count, char** books)
{
    int written = 0;
    for (int i = 0; i < count; ++i) {
        std::string bytes, reason;
        mobibook::Book book;
        if (!ReadFile(books[i], bytes)
            || mobibook::Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), book, reason)
                   != mobibook::Status::Ok) {
            fprintf(stderr, "markup_chain: %s: %s\n", books[i], reason.empty() ? "cannot be read" : reason.c_str());
            continue;
        }
        for (const mobibook::BookFile& chapter : book.chapters) {
            for (size_t at = 0; at < chapter.data.size();) {
                size_t end = std::min(chapter.data.size(), at + SliceSize);
                const size_t tag = chapter.data.rfind('<', end);
                if (end < chapter.data.size() && tag != std::string::npos && tag > at)
                    end = tag;
                const std::string name = folder + "/seed-" + std::to_string(written++);
                std::ofstream(name, std::ios::binary).write(chapter.data.data() + at, std::streamsize(end - at));
                at = end;
            }
        }
    }
    printf("%d seeds\n", written);
    return written > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && strcmp(argv[1], "--seeds") == 0)
        return WriteSeeds(argv[2], argc - 3, argv + 3);
    if (argc < 2) {
        fprintf(stderr, "usage: markup_chain FILE... | markup_chain --seeds DIR BOOK...\n");
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        std::string bytes, reason;
        if (!ReadFile(argv[i], bytes)) {
            fprintf(stderr, "markup_chain: cannot read %s\n", argv[i]);
            ++failed;
            continue;
        }
        if (!markupchain::Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reason) && reason.empty()) {
            fprintf(stderr, "markup_chain: %s: refused without a reason\n", argv[i]);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
