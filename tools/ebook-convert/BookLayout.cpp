#include "BookLayout.h"

#include "CjkFont.h"

#include <mupdf/fitz.h>

#include "ChapterPieces.h"
#include "MuPdfContext.h"
#include "MarkupTags.h"
#include "PageSlices.h"
#include "PdfPages.h"

#include <algorithm>
#include <map>
#include <set>
#include <strings.h>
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

// The chapters as MuPDF stories. MuPDF 1.21 cannot be trusted with page ends (see PageSlices.h),
// so each stretch of a story up to a page break is laid out in one area of unbounded height,
// recorded, and cut into pages by us. A story walks everything before its current position for
// every area it places, so a long chapter is handed over in pieces of bounded size (see
// ChapterPieces.h); a piece that does not start a new page continues where the one before ended.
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

// The text area of every page.
constexpr fz_rect Area = {PageMargin, PageMargin, PageWidth - PageMargin, PageHeight - PageMargin};

// The area a stretch is laid out in: the width of the text area, and a height no chapter piece
// reaches, so that MuPDF meets no page end but the page breaks the book asks for.
constexpr fz_rect Endless = {PageMargin, 0, PageWidth - PageMargin, 1e7f};

// Stretches of a story in a row that draw nothing while the story reports more to place: MuPDF
// 1.21 reports a page break again and again when nothing was placed since the one before.
constexpr int MaxIdleStretches = 64;

// The style sheet that turns the book's page breaks off, for a piece where MuPDF stalls at them.
const std::string NoBreakStyle = std::string(PageStyle)
    + "* { page-break-before: auto !important; page-break-after: auto !important; }\n";

// Where the next content goes: the open page, if any, and how far down it is filled.
struct Flow {
    pdfpages::PdfPages* pdf;
    float top = Area.y0;
    bool content = false; // the open page holds text or a picture
};

// Ends the open page; a page with neither text nor picture is left out.
void FinishPage(fz_context* ctx, Flow& flow)
{
    if (!flow.pdf->dev)
        return;
    if (flow.content)
        pdfpages::EndPage(ctx, *flow.pdf);
    else
        pdfpages::DiscardPage(ctx, *flow.pdf);
    flow.content = false;
}

// One stretch of a story: what it drew, and where its last block ends.
struct Stretch {
    fz_display_list* list = nullptr;
    pageslices::Drawn drawn;
    float end = 0;
    bool breakAfter = false; // a page break follows
};

void DropStretches(fz_context* ctx, std::vector<Stretch>& stretches)
{
    for (Stretch& s : stretches)
        fz_drop_display_list(ctx, s.list);
    stretches.clear();
}

// Lays the story of `markup` out, stretch by stretch up to each page break. Answers false when
// MuPDF stalls (places nothing, again and again) or draws characters outside the area instead
// of placing them; `misplaced` counts those characters.
bool PlaceStory(fz_context* ctx, const std::string& markup, const char* style, fz_archive* archive,
                std::vector<Stretch>& stretches, int& misplaced)
{
    fz_buffer* text = nullptr;
    fz_story* story = nullptr;
    fz_device* dev = nullptr;
    bool stalled = false;
    fz_var(text);
    fz_var(story);
    fz_var(dev);
    fz_var(stalled);
    fz_try(ctx)
    {
        text = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(markup.data()),
                                              markup.size());
        story = fz_new_story(ctx, text, style, FontSize, archive);
        int idle = 0;
        std::set<uint64_t> drawnBefore; // the signatures of the stretches drawn so far
        for (int more = 1; more && !stalled;) {
            fz_rect filled = fz_empty_rect;
            more = fz_place_story(ctx, story, Endless, &filled);
            stretches.push_back(Stretch{});
            Stretch& s = stretches.back();
            s.list = fz_new_display_list(ctx, fz_infinite_rect);
            dev = fz_new_list_device(ctx, s.list);
            fz_draw_story(ctx, story, dev, fz_identity);
            fz_close_device(ctx, dev);
            fz_drop_device(ctx, dev);
            dev = nullptr;
            s.drawn = pageslices::Measure(ctx, s.list);
            s.breakAfter = more != 0;
            // The end of the last block, with its bottom margin; what was drawn when MuPDF's
            // answer is beyond reason.
            s.end = filled.y1 < Endless.y1 ? std::max(filled.y1, s.drawn.bottom) : s.drawn.bottom;
            misplaced += s.drawn.misplaced;
            // Progress is judged by what was drawn: a stretch of backgrounds alone may be the
            // same boxes drawn again. Every stretch but the last ends at a page break, which
            // takes some markup, so a story has fewer stretches than bytes.
            // MuPDF may also draw the same text again and again at the area's top.
            const bool again = !drawnBefore.insert(s.drawn.signature).second;
            idle = more && (!s.drawn.content || again) ? idle + 1 : 0;
            stalled = idle > MaxIdleStretches || stretches.size() > markup.size() || s.drawn.misplaced > 0;
        }
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_story(ctx, story);
        fz_drop_buffer(ctx, text);
    }
    fz_catch(ctx)
    {
        DropStretches(ctx, stretches);
        fz_rethrow(ctx);
    }
    return !stalled;
}

// Lays one recorded stretch onto pages from the flow's position on, cut between lines.
void LayStretch(fz_context* ctx, Flow& flow, const Stretch& s)
{
    float from = Endless.y0;
    for (;;) {
        if (!flow.pdf->dev) {
            pdfpages::BeginPage(ctx, *flow.pdf, fz_make_rect(0, 0, PageWidth, PageHeight));
            flow.top = Area.y0;
        }
        const float room = Area.y1 - flow.top;
        float to = pageslices::Cut(s.drawn, from, room);
        if (to <= from) {
            // Not even the next line fits: on a new page, unless this one is new (then the
            // line, or picture, is taller than a page and is cut inside).
            if (flow.top > Area.y0) {
                FinishPage(ctx, flow);
                continue;
            }
            to = from + room;
        }
        const bool last = to == pageslices::NoCut;
        const float bandEnd = last ? from + room : to;
        pageslices::DrawSlice(ctx, s.list, flow.pdf->dev, from, bandEnd, flow.top - from, PageWidth);
        flow.content = flow.content || pageslices::HasContent(s.drawn, from, bandEnd);
        if (last) {
            flow.top += std::max(0.0f, s.end - from);
            return;
        }
        FinishPage(ctx, flow);
        from = to;
    }
}

// A picture taller than this (in points, once it fits the width) is given this height: MuPDF
// scales a picture down to the height of the area it is placed in, and a stretch's area has no
// end; it does not read max-height.
constexpr float TallestPicture = 500.0f;

// The heights, in points, of the book's pictures as the layout draws them (96 pixels to the inch)
// when they fit the width of the text area; only those taller than TallestPicture.
std::map<std::string, float> TallPictures(fz_context* ctx, const std::vector<mobibook::BookFile>& files)
{
    std::map<std::string, float> tall;
    for (const mobibook::BookFile& f : files) {
        if (f.mediaType.rfind("image/", 0) != 0)
            continue;
        fz_buffer* buffer = nullptr;
        fz_image* image = nullptr;
        fz_var(buffer);
        fz_var(image);
        fz_try(ctx)
        {
            buffer = fz_new_buffer_from_shared_data(ctx, reinterpret_cast<const unsigned char*>(f.data.data()),
                                                    f.data.size());
            image = fz_new_image_from_buffer(ctx, buffer);
            float w = image->w * 0.75f, h = image->h * 0.75f;
            const float width = Area.x1 - Area.x0;
            if (w > width) {
                h *= width / w;
                w = width;
            }
            if (h > TallestPicture)
                tall[f.name] = h;
        }
        fz_always(ctx)
        {
            fz_drop_image(ctx, image);
            fz_drop_buffer(ctx, buffer);
        }
        fz_catch(ctx)
        {
            // The layout leaves out what it cannot decode, as it always has.
        }
    }
    return tall;
}

// The markup with every picture taller than a page given the height that fits.
std::string WithTallPicturesFitted(const std::string& markup, const std::map<std::string, float>& tall)
{
    if (tall.empty())
        return markup;
    std::string out;
    size_t copied = 0;
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.name != "img" || tag.closing)
            continue;
        const std::string text = markup.substr(tag.begin, tag.end - tag.begin);
        size_t begin = 0, end = 0;
        if (!markuptags::FindAttribute(text, "src", begin, end) || tall.count(text.substr(begin, end - begin)) == 0)
            continue;
        out.append(markup, copied, tag.begin - copied);
        out += markuptags::WithStyle(text, "height:" + std::to_string(static_cast<int>(TallestPicture)) + "pt;width:auto");
        copied = tag.end;
    }
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

// The piece's markup with a line that draws nothing before its content: MuPDF 1.21 stalls at a
// page break that comes before anything placed (a body that opens with white space or an empty
// element, then a block with page-break-before), and draws what follows at the page's corner.
std::string WithLeadingLine(const std::string& markup)
{
    size_t begin = 0, end = 0;
    if (!markuptags::FindBody(markup, begin, end))
        return markup;
    std::string out = markup;
    out.insert(begin, "<div style=\"margin:0;padding:0;border:0;line-height:0;font-size:1px\">&#160;</div>");
    return out;
}

// The markup without the page breaks of its style attributes (the user style sheet cannot
// outweigh those): "break-" becomes "braak-", a property no one reads.
std::string WithoutInlineBreaks(const std::string& markup)
{
    std::string out = markup;
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.closing)
            continue;
        size_t begin = 0, end = 0;
        const std::string text = markup.substr(tag.begin, tag.end - tag.begin);
        if (!markuptags::FindAttribute(text, "style", begin, end))
            continue;
        for (size_t i = begin; i + 6 <= end; ++i)
            if (strncasecmp(text.c_str() + i, "break-", 6) == 0)
                out[tag.begin + i + 2] = 'a';
    }
    return out;
}

// Lays one piece out and onto pages. MuPDF 1.21 stalls at some page breaks, or draws content
// outside the area instead of placing it; the piece is then laid out again with a leading line,
// and, failing that, without its page breaks: a lost page break costs less than lost text.
void LayPiece(fz_context* ctx, Flow& flow, const std::string& markup, fz_archive* archive, int& misplaced)
{
    std::vector<Stretch> stretches;
    fz_try(ctx)
    {
        int lost = 0;
        bool placed = PlaceStory(ctx, markup, PageStyle, archive, stretches, lost) && lost == 0;
        if (!placed) {
            DropStretches(ctx, stretches);
            lost = 0;
            placed = PlaceStory(ctx, WithLeadingLine(markup), PageStyle, archive, stretches, lost) && lost == 0;
        }
        if (!placed) {
            DropStretches(ctx, stretches);
            lost = 0;
            if (!PlaceStory(ctx, WithLeadingLine(WithoutInlineBreaks(markup)), NoBreakStyle.c_str(), archive,
                            stretches, lost))
                fz_throw(ctx, FZ_ERROR_GENERIC, "some content does not fit on a page");
        }
        misplaced += lost;
        for (const Stretch& s : stretches) {
            LayStretch(ctx, flow, s);
            if (s.breakAfter)
                FinishPage(ctx, flow);
        }
    }
    fz_always(ctx)
        DropStretches(ctx, stretches);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

bool RunStories(const StoryJob& job, std::string& reason, int& misplaced)
{
    fz_context* ctx = mupdfcontext::NewQuiet(FZ_STORE_DEFAULT);
    if (!ctx) {
        reason = "not enough memory to start the layout";
        return false;
    }

    fz_archive* archive = nullptr;
    pdfpages::PdfPages pdf;
    bool ok = false;
    bool empty = false;
    char message[256] = "";

    fz_var(archive);
    fz_var(pdf);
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
        Flow flow{&pdf};
        const std::map<std::string, float> tall = TallPictures(ctx, *job.others);
        for (const chapterpieces::Piece& piece : *job.pieces) {
            if (piece.newPage)
                FinishPage(ctx, flow);
            LayPiece(ctx, flow, WithTallPicturesFitted(piece.markup, tall), archive, misplaced);
        }
        FinishPage(ctx, flow);
        empty = pdf.pages == 0;
        if (!empty) {
            pdfpages::Save(ctx, pdf, job.pdfPath);
            ok = true;
        }
    }
    fz_always(ctx)
    {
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

bool WriteBookPdf(const mobibook::Book& book, const char* pdfPath, std::string& reason,
                  std::vector<std::string>& warnings)
{
    const std::vector<chapterpieces::Piece> pieces = chapterpieces::BookPieces(PreparedChapters(book), &warnings);
    const std::vector<mobibook::BookFile> sheets; // resolved in place by the markup passes
    int misplaced = 0;
    const bool ok = RunStories(StoryJob{pdfPath, &book.others, &sheets, &pieces}, reason, misplaced);
    if (misplaced > 0)
        warnings.push_back(std::to_string(misplaced) + " characters could not be placed on a page and are left out");
    return ok;
}

bool WriteDocumentPdf(const std::string& inputPath, const char* pdfPath, std::string& reason)
{
    return RunDocument(inputPath.c_str(), pdfPath, reason);
}

} // namespace booklayout
