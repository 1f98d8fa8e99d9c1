// pass_times BOOK...: decodes each book and prints the processor time each markup pass takes
// over all its chapters and style sheets, beside the time of the decoding. What it prints is what
// passes.sh reports.
#include "MarkupPasses.h"
#include "MobiBook.h"

#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Processor time: the machine may be shared, and wall time would count the others' work.
double Now()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Seconds(double since) { return Now() - since; }

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        mobibook::Book book;
        std::string reason;
        double start = Now();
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
            start = Now();
            for (mobibook::BookFile& file : book.others)
                if (file.mediaType == "text/css")
                    file.data = pass.run(file.data, {book.others, book.language, file.name});
            printf("  sheets %-13s %8.4f s\n", pass.name, Seconds(start));
        }
        stylerules::SheetCache sheetRules;
        for (const markuppasses::Pass& pass : markuppasses::ChapterPasses()) {
            start = Now();
            for (mobibook::BookFile& chapter : book.chapters)
                chapter.data = pass.run(chapter.data, {book.others, book.language, chapter.name, &sheetRules});
            printf("  %-20s %8.4f s\n", pass.name, Seconds(start));
        }
    }
    return 0;
}
