#include "BookLayout.h"

#include "CjkFont.h"

#include <mupdf/fitz.h>

#include "ChapterPieces.h"
#include "MuPdfContext.h"
#include "PdfPages.h"

#include <string>
#include <vector>

namespace booklayout {

// Margins are ours whatever the book's own @page rule says (Kindle books often ask for
// almost none); everything else of the book's styling is kept.
const char* const PageStyle =
    "@page { margin: 36pt 36pt 36pt 36pt !important; }\n"
    "img { max-width: 100%; }\n"
    // The built-in faces by name: MuPDF then finds them among the faces already loaded, where
    // a generic family (serif, monospace) is looked up again for every element.
    "body { font-family: \"Charis SIL\", serif; }\n"
    "pre, code, tt, kbd, samp { font-family: Courier, monospace; }\n"
    // Preformatted text keeps its line breaks and spaces, and wraps at the margin.
    "pre { white-space: pre-wrap !important; }\n"
    // Tables stay tables whatever display the book's style sheets give their parts: MuPDF
    // places the cells of a table shown as a block in a pile at its corner. (Inline styles
    // weigh more than these; the markup passes take display out of those.)
    "table { display: table !important; }\n"
    "tr { display: table-row !important; }\n"
    "td, th { display: table-cell !important; }\n"
    "thead { display: table-header-group !important; }\n"
    "tbody { display: table-row-group !important; }\n"
    "tfoot { display: table-footer-group !important; }\n"
    // The presentational attributes of Mobipocket 6 markup.
    "[align=center] { text-align: center; }\n"
    "[align=right] { text-align: right; }\n"
    "[align=justify] { text-align: justify; }\n"
    "font[size=\"1\"] { font-size: 0.63em; }\n"
    "font[size=\"2\"] { font-size: 0.82em; }\n"
    "font[size=\"4\"] { font-size: 1.13em; }\n"
    "font[size=\"5\"] { font-size: 1.5em; }\n"
    "font[size=\"6\"] { font-size: 2em; }\n"
    "font[size=\"7\"] { font-size: 2.5em; }\n";

namespace {

// A document that MuPDF opens and lays out itself, written page by page. Plain pointers only:
// MuPDF reports errors by longjmp.
bool RunDocument(const char* inputPath, const char* pdfPath, std::string& reason)
{
    fz_context* ctx = mupdfcontext::NewQuiet(FZ_STORE_DEFAULT);
    if (!ctx) {
        reason = "not enough memory to start the layout";
        return false;
    }

    fz_document* doc = nullptr;
    fz_document_writer* writer = nullptr;
    int pages = -1;
    bool ok = false;
    char message[256] = "";

    fz_var(doc);
    fz_var(writer);
    fz_var(pages);
    fz_var(ok);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        cjkfont::UseForLayout(ctx);
        fz_set_user_css(ctx, PageStyle);
        fz_set_use_document_css(ctx, 1);
        doc = fz_open_document(ctx, inputPath);
        if (fz_needs_password(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the document is password-protected");
        if (fz_is_document_reflowable(ctx, doc))
            fz_layout_document(ctx, doc, PageWidth, PageHeight, FontSize);
        pages = fz_count_pages(ctx, doc);
        if (pages > 0) {
            writer = fz_new_pdf_writer(ctx, pdfPath, "compress");
            fz_write_document(ctx, writer, doc);
            fz_close_document_writer(ctx, writer);
            ok = true;
        }
    }
    fz_always(ctx)
    {
        fz_drop_document_writer(ctx, writer);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    {
        fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
    }
    fz_drop_context(ctx);

    if (!ok)
        reason = message[0] ? std::string("layout failed: ") + message
                            : std::string("the book has no pages to write");
    return ok;
}

// The chapters as MuPDF stories, laid out one page area at a time into the PDF writer. A story
// walks everything before its current position for every page it places, so a long chapter is
// handed over in pieces of bounded size (see ChapterPieces.h); a piece that does not start a new
// page continues on the page where the one before it ended.
struct StoryJob {
    const char* pdfPath;
    const std::vector<mobibook::BookFile>* others; // pictures, fonts, style sheets
    const std::vector<mobibook::BookFile>* sheets; // style sheets with imports resolved, in place of theirs
    const std::vector<chapterpieces::Piece>* pieces;
};

bool IsReplaced(const mobibook::BookFile& file, const std::vector<mobibook::BookFile>& sheets)
{
    for (const mobibook::BookFile& sheet : sheets)
        if (sheet.name == file.name)
            return true;
    return false;
}

bool RunStories(const StoryJob& job, std::string& reason)
{
    fz_context* ctx = mupdfcontext::NewQuiet(FZ_STORE_DEFAULT);
    if (!ctx) {
        reason = "not enough memory to start the layout";
        return false;
    }

    const fz_rect page = {0, 0, PageWidth, PageHeight};
    const fz_rect area = {PageMargin, PageMargin, PageWidth - PageMargin, PageHeight - PageMargin};
    fz_archive* archive = nullptr;
    pdfpages::PdfPages pdf;
    fz_buffer* text = nullptr;
    fz_story* story = nullptr;
    bool ok = false;
    bool empty = false;
    char message[256] = "";

    fz_var(archive);
    fz_var(pdf);
    fz_var(text);
    fz_var(story);
    fz_var(ok);
    fz_var(empty);
    fz_try(ctx)
    {
        cjkfont::UseForLayout(ctx);
        fz_set_use_document_css(ctx, 1);
        archive = fz_new_tree_archive(ctx, nullptr);
        for (const mobibook::BookFile& f : *job.others)
            if (!IsReplaced(f, *job.sheets))
                fz_tree_archive_add_data(ctx, archive, f.name.c_str(), f.data.data(), f.data.size());
        for (const mobibook::BookFile& f : *job.sheets)
            fz_tree_archive_add_data(ctx, archive, f.name.c_str(), f.data.data(), f.data.size());
        pdfpages::Open(ctx, pdf);
        float top = area.y0;
        for (const chapterpieces::Piece& piece : *job.pieces) {
            // A piece continues on the page only where a line fits: MuPDF lays a story out
            // without page ends in an area of no height, and the clip to the area hides it.
            if (pdf.dev && (piece.newPage || area.y1 - top < 2 * FontSize))
                pdfpages::EndPage(ctx, pdf);
            text = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(piece.markup.data()),
                                                  piece.markup.size());
            story = fz_new_story(ctx, text, PageStyle, FontSize, archive);
            int emptyPages = 0;
            for (int more = 1; more;) {
                if (!pdf.dev) {
                    pdfpages::BeginPage(ctx, pdf, page);
                    top = area.y0;
                }
                fz_rect where = area;
                where.y0 = top;
                fz_rect filled = fz_empty_rect;
                more = fz_place_story(ctx, story, where, &filled);
                fz_draw_story(ctx, story, pdf.dev, fz_identity);
                // Content that does not fit even on an empty page would never be placed.
                emptyPages = more && top == area.y0 && filled.y1 <= where.y0 ? emptyPages + 1 : 0;
                if (emptyPages > 2)
                    fz_throw(ctx, FZ_ERROR_GENERIC, "some content does not fit on a page");
                if (more)
                    pdfpages::EndPage(ctx, pdf);
                else
                    top = filled.y1 > top ? filled.y1 : top;
            }
            fz_drop_story(ctx, story);
            story = nullptr;
            fz_drop_buffer(ctx, text);
            text = nullptr;
        }
        if (pdf.dev)
            pdfpages::EndPage(ctx, pdf);
        empty = pdf.pages == 0;
        if (!empty) {
            pdfpages::Save(ctx, pdf, job.pdfPath);
            ok = true;
        }
    }
    fz_always(ctx)
    {
        fz_drop_story(ctx, story);
        fz_drop_buffer(ctx, text);
        pdfpages::Drop(ctx, pdf);
        fz_drop_archive(ctx, archive);
    }
    fz_catch(ctx)
    {
        fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
    }
    fz_drop_context(ctx);

    if (!ok)
        reason = empty ? std::string("the book has no pages to write") : std::string("layout failed: ") + message;
    return ok;
}

// The chapters in reading order; the markup passes (MarkupPasses.h) have prepared them.
std::vector<std::string> PreparedChapters(const mobibook::Book& book)
{
    std::vector<std::string> chapters;
    for (const mobibook::BookFile& chapter : book.chapters)
        chapters.push_back(chapter.data);
    return chapters;
}

} // namespace

bool WriteBookPdf(const mobibook::Book& book, const char* pdfPath, std::string& reason)
{
    const std::vector<chapterpieces::Piece> pieces = chapterpieces::BookPieces(PreparedChapters(book));
    const std::vector<mobibook::BookFile> sheets; // resolved in place by the markup passes
    return RunStories(StoryJob{pdfPath, &book.others, &sheets, &pieces}, reason);
}

bool WriteDocumentPdf(const std::string& inputPath, const char* pdfPath, std::string& reason)
{
    return RunDocument(inputPath.c_str(), pdfPath, reason);
}

} // namespace booklayout
