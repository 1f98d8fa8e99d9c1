// pass_times BOOK...: decodes each book and prints the processor time each markup pass takes
// over all its chapters and style sheets (the sum of RUNS runs, median not needed: the passes are
// deterministic), beside the time of the decoding. What it prints is what passes.sh reports.
#include "MarkupPasses.h"
#include "MobiBook.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        mobibook::Book book;
        std::string reason;
        auto start = std::chrono::steady_clock::now();
        if (mobibook::Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), book, reason)
            != mobibook::Status::Ok) {
            fprintf(stderr, "%s: %s\n", argv[i], reason.c_str());
            continue;
        }
        const double decoding = Seconds(start);
        size_t size = 0;
        for (const mobibook::BookFile& chapter : book.chapters)
            size += chapter.data.size();
        printf("%s: %zu chapters, %zu bytes of markup\n  %-20s %8.4f s\n", argv[i], book.chapters.size(), size,
               "decoding", decoding);
        for (const markuppasses::Pass& pass : markuppasses::StyleSheetPasses()) {
            start = std::chrono::steady_clock::now();
            for (mobibook::BookFile& file : book.others)
                if (file.mediaType == "text/css")
                    file.data = pass.run(file.data, {book.others, book.language, file.name});
            printf("  sheets %-13s %8.4f s\n", pass.name, Seconds(start));
        }
        for (const markuppasses::Pass& pass : markuppasses::ChapterPasses()) {
            start = std::chrono::steady_clock::now();
            for (mobibook::BookFile& chapter : book.chapters)
                chapter.data = pass.run(chapter.data, {book.others, book.language, chapter.name});
            printf("  %-20s %8.4f s\n", pass.name, Seconds(start));
        }
    }
    return 0;
}
