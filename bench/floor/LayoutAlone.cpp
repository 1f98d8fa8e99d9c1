// layout_alone BOOK.mobi OUTPUT.pdf
//
// The converter without its markup passes, picture fitting and cover page: the book decoded,
// its chapters cut into pieces and laid out by MuPDF's story layout into a compressed PDF the
// way the converter lays them out. bench/floor/run.sh compares the converter's time with this
// one's: the difference is what the passes cost. It links the converter's own decoding, piece
// cutting, page writing and page style, and repeats only the short loop that places stories.
#include "BookLayout.h"
#include "ChapterPieces.h"
#include "CjkFont.h"
#include "MobiBook.h"
#include "MuPdfContext.h"
#include "PdfPages.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using booklayout::FontSize;
using booklayout::PageHeight;
using booklayout::PageMargin;
using booklayout::PageWidth;

// Places every piece's story page after page, as the converter does. Plain pointers only
// inside the fz_try: MuPDF reports errors by longjmp.
bool LayOut(const std::vector<chapterpieces::Piece>& pieces, const std::vector<mobibook::BookFile>& files,
            const char* output, std::string& reason)
{
    fz_context* ctx = mupdfcontext::NewQuiet(FZ_STORE_DEFAULT);
    if (!ctx)
        return false;
    const fz_rect page = {0, 0, PageWidth, PageHeight};
    const fz_rect area = {PageMargin, PageMargin, PageWidth - PageMargin, PageHeight - PageMargin};
    fz_archive* archive = nullptr;
    pdfpages::PdfPages pdf;
    fz_buffer* text = nullptr;
    fz_story* story = nullptr;
    bool ok = false;
    fz_var(archive);
    fz_var(text);
    fz_var(story);
    fz_var(ok);
    fz_try(ctx)
    {
        cjkfont::UseForLayout(ctx);
        fz_set_use_document_css(ctx, 1);
        archive = fz_new_tree_archive(ctx, nullptr);
        for (const mobibook::BookFile& f : files)
            fz_tree_archive_add_data(ctx, archive, f.name.c_str(), f.data.data(), f.data.size());
        pdfpages::Open(ctx, pdf);
        float top = area.y0;
        for (const chapterpieces::Piece& piece : pieces) {
            if (pdf.dev && (piece.newPage || area.y1 - top < 2 * FontSize))
                pdfpages::EndPage(ctx, pdf);
            text = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(piece.markup.data()),
                                                  piece.markup.size());
            story = fz_new_story(ctx, text, booklayout::PageStyle, FontSize, archive);
            for (int more = 1, blank = 0; more && blank < 3;) {
                if (!pdf.dev) {
                    pdfpages::BeginPage(ctx, pdf, page);
                    top = area.y0;
                }
                fz_rect where = area;
                where.y0 = top;
                fz_rect filled = fz_empty_rect;
                more = fz_place_story(ctx, story, where, &filled);
                fz_draw_story(ctx, story, pdf.dev, fz_identity);
                blank = more && top == area.y0 && filled.y1 <= where.y0 ? blank + 1 : 0;
                if (more)
                    pdfpages::EndPage(ctx, pdf);
                else if (filled.y1 > top)
                    top = filled.y1;
            }
            fz_drop_story(ctx, story);
            story = nullptr;
            fz_drop_buffer(ctx, text);
            text = nullptr;
        }
        if (pdf.dev)
            pdfpages::EndPage(ctx, pdf);
        pdfpages::Save(ctx, pdf, output);
        ok = true;
    }
    fz_always(ctx)
    {
        fz_drop_story(ctx, story);
        fz_drop_buffer(ctx, text);
        pdfpages::Drop(ctx, pdf);
        fz_drop_archive(ctx, archive);
    }
    fz_catch(ctx) reason = fz_caught_message(ctx);
    fz_drop_context(ctx);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: layout_alone BOOK.mobi OUTPUT.pdf\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    mobibook::Book book;
    std::string reason;
    if (mobibook::Decode(bytes.data(), bytes.size(), book, reason) != mobibook::Status::Ok) {
        fprintf(stderr, "layout_alone: %s\n", reason.c_str());
        return 1;
    }
    std::vector<std::string> chapters;
    for (const mobibook::BookFile& chapter : book.chapters)
        chapters.push_back(chapter.data);
    if (!LayOut(chapterpieces::BookPieces(chapters), book.others, argv[2], reason)) {
        fprintf(stderr, "layout_alone: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
