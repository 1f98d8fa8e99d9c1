#include "BookLayout.h"

#include "CjkFont.h"
#include "InstalledFaces.h"

#include <gumbo.h>
#include <mupdf/fitz.h>

#include "ChapterPieces.h"
#include "LineBreaks.h"
#include "MuPdfContext.h"
#include "MarkupTags.h"
#include "PageSlices.h"
#include "PdfPages.h"
#include "StyleFeatures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <cstring>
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

// The chapters as MuPDF stories. MuPDF 1.21 cannot be trusted with page ends (see PageSlices.h),
// so each stretch of a story up to a page break is laid out in one area of unbounded height,
// recorded, and cut into pages by us. A story walks everything before its current position for
// every area it places, so a long chapter is handed over in pieces of bounded size (see
// ChapterPieces.h); a piece that does not start a new page continues where the one before ended.
struct StoryJob {
    const char* pdfPath;
    const std::vector<mobibook::BookFile>* others; // pictures, fonts, style sheets
    const std::vector<chapterpieces::Piece>* pieces;
    installedfaces::BookFaces* faces; // the faces of the installation, and the characters drawn as boxes
};

// The text area of every page.
constexpr fz_rect Area = {PageMargin, PageMargin, PageWidth - PageMargin, PageHeight - PageMargin};

// The area a stretch is laid out in: the width of the text area, and a height no chapter piece
// reaches, so that MuPDF meets no page end but the page breaks the book asks for.
constexpr fz_rect Endless = {PageMargin, 0, PageWidth - PageMargin, 1e7f};

// Stretches of a story in a row that draw nothing new while the story reports more to place:
// MuPDF 1.21 reports a page break again and again when nothing was placed since the one before,
// or draws the same text again and again. (A book that repeats the same page more often than
// this between its page breaks is taken for such a stall too: its page breaks are then dropped,
// and the warning line says so.)
constexpr int MaxIdleStretches = 64;

// The style sheet that turns the book's page breaks off, for a piece where MuPDF stalls at them.
const std::string NoBreakStyle = std::string(PageStyle)
    + "* { page-break-before: auto !important; page-break-after: auto !important; }\n";

// Where the next content goes: the open page, if any, and how far down it is filled.
struct Flow {
    pdfpages::PdfPages* pdf;
    float top = Area.y0;
    bool content = false; // the open page holds text or a picture
    float trailing = 0;   // of `top`, the space below the last thing drawn: a bottom margin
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
    bool breakAfter = false;   // a page break follows
    std::vector<fz_rect> lines; // under and through decorated text, which MuPDF does not draw
};

void DropStretches(fz_context* ctx, std::vector<Stretch>& stretches)
{
    for (Stretch& s : stretches)
        fz_drop_display_list(ctx, s.list);
    stretches.clear();
}

// Where a token that linebreaks::MarkTokens marked was placed: one rectangle for each word of
// it, from its baseline and size.
struct TokenPlace {
    size_t token;
    fz_rect rect;
};
using TokenPlaces = std::vector<TokenPlace>; // of one stretch

// A word of underlined or struck-through text as the layout placed it (see
// stylefeatures::MarkDecorations); the space before it may be counted in.
struct DecorationPlace {
    fz_rect rect;
    char kind; // 'u' underline, 's' line-through, 'b' both
};

// What the layout is asked where it placed: marked tokens, when looked for, decorated words, and
// tables and their rows (by their ids, see WithTablesNamed).
struct Asked {
    TokenPlaces* tokens;
    std::vector<DecorationPlace>* decorations;
    std::vector<pageslices::Span>* headings;
    const std::map<std::string, char>* tableParts; // id: 't' a table, 'r' a row
    std::vector<pageslices::Span>* tables;
    std::vector<pageslices::Span>* rows;
};

void CollectPlace(fz_context*, void* arg, const fz_story_element_position* position)
{
    const Asked& asked = *static_cast<Asked*>(arg);
    const fz_rect& r = position->rect;
    if (asked.headings && position->heading > 0 && (position->open_close & 1) && r.y1 > r.y0)
        asked.headings->push_back({r.y0, r.y1, false});
    if (!position->id || r.x1 <= r.x0)
        return;
    size_t token = 0;
    if (asked.tokens && linebreaks::TokenIndex(position->id, token)) {
        asked.tokens->push_back({token, r});
        return;
    }
    const size_t prefix = strlen(stylefeatures::DecorationElement);
    const char* id = position->id;
    if (asked.decorations && strncmp(id, stylefeatures::DecorationElement, prefix) == 0 && strlen(id) == prefix + 1)
        asked.decorations->push_back({r, id[prefix]});
    else if (asked.tableParts && position->open_close == 1) {
        const auto part = asked.tableParts->find(id);
        if (part != asked.tableParts->end())
            (part->second == 't' ? asked.tables : asked.rows)->push_back({r.y0, r.y1, false});
    }
}

// The prefix of the ids the layout gives the tables and rows that have none.
const char* const TablePartId = "brindle-table-part-";

// The markup with an id on every table and table row that has none, and the ids of all of them in
// `parts` ('t' a table, 'r' a row): where the layout placed each is asked by its id, so that a
// page ends between rows, and not between a table's top and its first row.
std::string WithTablesNamed(const std::string& markup, std::map<std::string, char>& parts)
{
    std::string out;
    size_t copied = 0;
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if ((tag.name != "tr" && tag.name != "table") || tag.closing)
            continue;
        const char kind = tag.name == "tr" ? 'r' : 't';
        size_t begin = 0, end = 0;
        if (markuptags::FindAttribute(markup.substr(tag.begin, tag.end - tag.begin), "id", begin, end)) {
            if (end > begin)
                parts.emplace(markup.substr(tag.begin + begin, end - begin), kind);
            continue;
        }
        const std::string id = TablePartId + std::to_string(parts.size());
        parts.emplace(id, kind);
        const size_t after = tag.begin + 1 + tag.name.size();
        out.append(markup, copied, after - copied);
        out += " id=\"" + id + "\"";
        copied = after;
    }
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

// Where the lines of decorated text go, in ems of its size: an underline below the baseline, a
// line-through at half the height of a small letter; both as thick as a sixteenth of an em. The
// line runs on across a gap narrower than JoinedGap between two decorated words of a line: the
// space between them.
constexpr float UnderlineDrop = 0.1f;
constexpr float StrikeRise = 0.28f;
constexpr float LineWeight = 1.0f / 16;
constexpr float JoinedGap = 0.4f;

float Middle(const fz_rect& r)
{
    return (r.y0 + r.y1) / 2;
}

// The lines to draw under and through the decorated words of a stretch, from where their glyphs
// are (`inked`, one for each of `placed`): MuPDF 1.21 draws none.
std::vector<fz_rect> DecorationLines(const std::vector<DecorationPlace>& placed, const std::vector<fz_rect>& inked)
{
    // Runs of decorated words along a line, joined across the spaces between them.
    std::vector<DecorationPlace> runs;
    for (size_t i = 0; i < placed.size() && i < inked.size(); ++i) {
        if (fz_is_empty_rect(inked[i]))
            continue; // a space the layout counted in with the word after it
        const fz_rect& ink = inked[i];
        const float em = ink.y1 - ink.y0;
        if (!runs.empty()) {
            DecorationPlace& last = runs.back();
            const float gap = ink.x0 - last.rect.x1;
            if (last.kind == placed[i].kind && std::abs(last.rect.y1 - ink.y1) < 0.01f && gap >= -0.5f
                && gap < JoinedGap * em) {
                last.rect.x1 = std::max(last.rect.x1, ink.x1);
                continue;
            }
        }
        runs.push_back({ink, placed[i].kind});
    }
    std::vector<fz_rect> lines;
    for (const DecorationPlace& run : runs) {
        const fz_rect& r = run.rect;
        const float em = r.y1 - r.y0;
        const float baseline = r.y0 + 0.8f * em;
        const float weight = std::max(0.5f, em * LineWeight);
        if (run.kind == 'u' || run.kind == 'b')
            lines.push_back({r.x0, baseline + em * UnderlineDrop, r.x1, baseline + em * UnderlineDrop + weight});
        if (run.kind == 's' || run.kind == 'b')
            lines.push_back({r.x0, baseline - em * StrikeRise - weight / 2, r.x1, baseline - em * StrikeRise + weight / 2});
    }
    std::sort(lines.begin(), lines.end(), [](const fz_rect& a, const fz_rect& b) { return Middle(a) < Middle(b); });
    return lines;
}

// Draws the lines of `lines` (sorted by their middles) that lie in the band [from, to) of a
// stretch on `dev`, moved down by `dy`, in black: the layout does not tell the colour of the text.
void DrawLines(fz_context* ctx, fz_device* dev, const std::vector<fz_rect>& lines, float from, float to, float dy)
{
    fz_path* path = nullptr;
    fz_var(path);
    fz_try(ctx)
    {
        auto first = std::lower_bound(lines.begin(), lines.end(), from,
                                      [](const fz_rect& line, float y) { return Middle(line) < y; });
        for (auto it = first; it != lines.end() && Middle(*it) < to; ++it) {
            const fz_rect& line = *it;
            if (!path)
                path = fz_new_path(ctx);
            fz_rectto(ctx, path, line.x0, line.y0 + dy, line.x1, line.y1 + dy);
        }
        const float black = 0;
        if (path)
            fz_fill_path(ctx, dev, path, 0, fz_identity, fz_device_gray(ctx), &black, 1, fz_default_color_params);
    }
    fz_always(ctx)
        fz_drop_path(ctx, path);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

// Whether the markup has an h1-h6 element (a start tag "<h1" to "<h6", in either case).
bool HasHeading(const std::string& markup)
{
    for (size_t at = markup.find('<'); at != std::string::npos && at + 2 < markup.size(); at = markup.find('<', at + 1))
        if ((markup[at + 1] == 'h' || markup[at + 1] == 'H') && markup[at + 2] >= '1' && markup[at + 2] <= '6')
            return true;
    return false;
}

// Lays the story of `markup` out, stretch by stretch up to each page break. Answers false when
// MuPDF stalls (places nothing, again and again) or draws characters outside the area instead
// of placing them; `misplaced` counts those characters. With `places`, where the marked tokens
// of each stretch were placed is added to it.
bool PlaceStory(fz_context* ctx, const std::string& markup, const char* style, fz_archive* archive,
                std::vector<Stretch>& stretches, int& misplaced, std::vector<TokenPlaces>* places = nullptr)
{
    fz_buffer* text = nullptr;
    fz_story* story = nullptr;
    fz_device* dev = nullptr;
    bool stalled = false;
    bool decorated = markup.find(stylefeatures::DecorationElement) != std::string::npos;
    bool headed = HasHeading(markup);
    std::vector<DecorationPlace> decorations; // of the stretch being placed
    std::vector<pageslices::Span> headings;   // of the stretch being placed
    std::vector<fz_rect> words;               // their places
    std::map<std::string, char> tableParts;
    const std::string named = markup.find("<tr") == std::string::npos ? markup : WithTablesNamed(markup, tableParts);
    std::vector<pageslices::Span> tables, rows; // of the stretch being placed
    fz_var(text);
    fz_var(story);
    fz_var(dev);
    fz_var(stalled);
    fz_var(decorated); // read inside fz_try: the compiler warns they might be clobbered
    fz_var(headed);
    fz_try(ctx)
    {
        text = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(named.data()),
                                              named.size());
        story = fz_new_story(ctx, text, style, FontSize, archive);
        int idle = 0;
        std::set<uint64_t> drawnBefore; // the signatures of the stretches drawn so far
        for (int more = 1; more && !stalled;) {
            fz_rect filled = fz_empty_rect;
            more = fz_place_story(ctx, story, Endless, &filled);
            decorations.clear();
            words.clear();
            headings.clear();
            tables.clear();
            rows.clear();
            if (places || decorated || headed || !tableParts.empty()) {
                Asked asked{places ? &places->emplace_back() : nullptr, decorated ? &decorations : nullptr,
                            headed ? &headings : nullptr, tableParts.empty() ? nullptr : &tableParts, &tables,
                            &rows};
                fz_story_positions(ctx, story, CollectPlace, &asked);
            }
            stretches.push_back(Stretch{});
            Stretch& s = stretches.back();
            s.list = fz_new_display_list(ctx, fz_infinite_rect);
            dev = fz_new_list_device(ctx, s.list);
            fz_draw_story(ctx, story, dev, fz_identity);
            fz_close_device(ctx, dev);
            fz_drop_device(ctx, dev);
            dev = nullptr;
            for (const DecorationPlace& d : decorations)
                words.push_back(d.rect);
            s.drawn = pageslices::Measure(ctx, s.list, Area.x0, Area.x1, decorated ? &words : nullptr);
            s.lines = DecorationLines(decorations, s.drawn.inked);
            s.drawn.headings = headings;
            s.drawn.tables = tables;
            s.drawn.rows = rows;
            pageslices::SortByTop(s.drawn);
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
    pageslices::GlyphIndex glyphs;
    float from = Endless.y0;
    for (;;) {
        if (!flow.pdf->dev) {
            pdfpages::BeginPage(ctx, *flow.pdf, fz_make_rect(0, 0, PageWidth, PageHeight));
            flow.top = Area.y0;
        }
        const float room = Area.y1 - flow.top;
        float to = pageslices::Cut(s.drawn, from, room, Area.y1 - Area.y0);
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
        pageslices::DrawSlice(ctx, s.list, flow.pdf->dev, from, bandEnd, flow.top - from, PageWidth, glyphs);
        DrawLines(ctx, flow.pdf->dev, s.lines, from, bandEnd, flow.top - from);
        flow.content = flow.content || pageslices::HasContent(s.drawn, from, bandEnd);
        if (last) {
            flow.top += std::max(0.0f, s.end - from);
            flow.trailing = std::max(0.0f, s.end - std::max(from, s.drawn.bottom));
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

// The places, in `markup`, just after the start tags of the headings that do not start with
// text, as MuPDF's own HTML parser reads the markup. The tree is walked with a list of its own
// rather than by recursion: the parser may nest deeper than the markup's tags show.
std::vector<size_t> HeadingsWithoutTextFirst(const GumboNode* root, const char* markup, size_t size)
{
    std::vector<size_t> places;
    std::vector<const GumboNode*> pending = {root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboElement& element = node->v.element;
        const bool heading = element.tag >= GUMBO_TAG_H1 && element.tag <= GUMBO_TAG_H6;
        if (heading && element.original_tag.length > 0 && element.original_tag.data >= markup
            && element.original_tag.data + element.original_tag.length <= markup + size) {
            const GumboNode* first = nullptr;
            for (unsigned int k = 0; k < element.children.length && !first; ++k) {
                const auto* child = static_cast<const GumboNode*>(element.children.data[k]);
                if (child->type != GUMBO_NODE_COMMENT && child->type != GUMBO_NODE_WHITESPACE)
                    first = child;
            }
            if (!first || first->type != GUMBO_NODE_TEXT)
                places.push_back(static_cast<size_t>(element.original_tag.data + element.original_tag.length - markup));
        }
        for (unsigned int k = 0; k < element.children.length; ++k)
            pending.push_back(static_cast<const GumboNode*>(element.children.data[k]));
    }
    std::sort(places.begin(), places.end());
    return places;
}

// The markup with a zero-width space at the start of every heading that does not start with
// text: one that is empty, holds only white space, starts with an element, or is closed at
// once by the next heading. MuPDF 1.21 crashes when it is asked where the boxes of a story were
// placed (for headings, decorated text and tokens that stray) and a heading of the story has no
// line of text first. The headings are found by the parser MuPDF itself reads the markup with,
// so that a tag only that parser takes for a heading (`<h2//>`) is not missed. The space draws
// nothing.
std::string WithEmptyHeadingsFilled(const std::string& markup)
{
    if (!HasHeading(markup))
        return markup;
    GumboOutput* tree = gumbo_parse_with_options(&kGumboDefaultOptions, markup.data(), markup.size());
    if (!tree)
        return markup;
    const std::vector<size_t> places = HeadingsWithoutTextFirst(tree->root, markup.data(), markup.size());
    gumbo_destroy_output(&kGumboDefaultOptions, tree);
    std::string out;
    size_t copied = 0;
    for (size_t place : places) {
        out.append(markup, copied, place - copied);
        out += "&#8203;";
        copied = place;
    }
    out.append(markup, copied, std::string::npos);
    return out;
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

// The ways a piece is laid out, tried in turn: as it is; with a leading line; without its page
// breaks.
constexpr int Attempts = 3;

std::string AsAttempted(const std::string& markup, int attempt)
{
    if (attempt == 0)
        return markup;
    return WithLeadingLine(attempt == 1 ? markup : WithoutInlineBreaks(markup));
}

// Lays the piece out the first way MuPDF neither stalls at nor draws outside the area; answers
// the way, and throws when none does. With `from`, only that way and those after it are tried.
int PlacePiece(fz_context* ctx, const std::string& markup, fz_archive* archive, std::vector<Stretch>& stretches,
               int& misplaced, std::vector<TokenPlaces>* places = nullptr, int from = 0)
{
    for (int attempt = from; attempt < Attempts; ++attempt) {
        DropStretches(ctx, stretches);
        if (places)
            places->clear();
        int lost = 0;
        const char* style = attempt == 2 ? NoBreakStyle.c_str() : PageStyle;
        const bool placed = PlaceStory(ctx, AsAttempted(markup, attempt), style, archive, stretches, lost, places);
        if (attempt == 2 && !placed)
            fz_throw(ctx, FZ_ERROR_GENERIC, "some content does not fit on a page");
        if ((placed && lost == 0) || attempt == 2) {
            misplaced += lost;
            return attempt;
        }
    }
    return Attempts - 1;
}

bool HasStrays(const std::vector<Stretch>& stretches)
{
    for (const Stretch& s : stretches)
        if (!s.drawn.strays.empty())
            return true;
    return false;
}

// Keeps a broken piece of a token a little narrower than its room: the glyphs of a proportional
// font differ in width, and a soft hyphen adds one.
constexpr float PieceShare = 0.9f;

// The tokens placed where their glyphs stray (past a side of the text area, or into the next
// cell), each with the characters per piece that keeps it inside its room: the width of its
// line in its box. A token that starts inside another straying one on its line is the one run
// into, and is left as it is, unless it is too wide itself: its word reaches past where the
// next token of its line starts, or past the area's right side. So a row of cells that are all
// too narrow has every cell broken at once.
std::map<size_t, size_t> StrayingTokens(const std::vector<Stretch>& stretches, const std::vector<TokenPlaces>& places,
                                        const std::vector<linebreaks::Token>& tokens)
{
    std::map<size_t, size_t> pieces;
    for (size_t i = 0; i < stretches.size() && i < places.size(); ++i) {
        const TokenPlaces& placed = places[i];
        const size_t n = placed.size();
        // The places line by line (by the bottom of their line), each line from the left.
        std::vector<size_t> order(n);
        std::iota(order.begin(), order.end(), size_t{0});
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const fz_rect& ra = placed[a].rect;
            const fz_rect& rb = placed[b].rect;
            return ra.y1 != rb.y1 ? ra.y1 < rb.y1 : ra.x0 < rb.x0;
        });
        float tallest = 0;
        for (const TokenPlace& p : placed)
            tallest = std::max(tallest, p.rect.y1 - p.rect.y0);
        std::vector<float> room(n, std::numeric_limits<float>::infinity());
        std::vector<float> reach(n, 0); // how far right the word of the token reaches
        // The place just left of place j on its line with nothing between them, where the layout
        // may not break the line (a heading's last word and the link mark written against it, in
        // another size: their lines are matched by the glyph's baseline, not by their bottoms).
        std::vector<size_t> byRight(n); // the places by where they end on the right
        std::iota(byRight.begin(), byRight.end(), size_t{0});
        std::sort(byRight.begin(), byRight.end(),
                  [&](size_t a, size_t b) { return placed[a].rect.x1 < placed[b].rect.x1; });
        auto gluedTo = [&](size_t j, float baseline) {
            const fz_rect& r = placed[j].rect;
            auto k = std::lower_bound(byRight.begin(), byRight.end(), r.x0 - 1.0f,
                                      [&](size_t p, float x) { return placed[p].rect.x1 < x; });
            for (; k != byRight.end() && placed[*k].rect.x1 < r.x0 + 1.0f; ++k) {
                const fz_rect& o = placed[*k].rect;
                if (placed[*k].token != placed[j].token && o.x0 < r.x0 && baseline >= o.y0 && baseline <= o.y1)
                    return *k;
            }
            return n;
        };
        auto stray = [&](size_t j, const pageslices::Stray& s) {
            const float right = placed[j].rect.x1;
            // A token with no room for a character and the hyphen after it (one that starts at the
            // limit, or a large one just before it) comes down to the next line only when the
            // token it is glued to is broken: that one takes its glyphs.
            for (size_t steps = 0; j < n && steps < n; ++steps) {
                const fz_rect& r = placed[j].rect;
                const float width = s.limit == pageslices::WholeWidth ? Area.x1 - Area.x0 : s.limit - r.x0;
                const size_t token = placed[j].token;
                const size_t characters = token < tokens.size() ? std::max<size_t>(1, tokens[token].characters) : 1;
                const size_t glued = width < 2 * (r.x1 - r.x0) / characters ? gluedTo(j, s.y) : n;
                if (glued == n && width > 0.5f) {
                    room[j] = std::min(room[j], width);
                    reach[j] = std::max({reach[j], r.x1, right, s.x});
                    return;
                }
                j = glued;
            }
        };
        for (const pageslices::Stray& s : stretches[i].drawn.strays) {
            // The token the glyph belongs to; or, for a glyph of no token (one character, or a
            // link's mark written against a heading's last word), the token its word begins
            // with: the nearest to its left on its line, within a line's height. Only places
            // whose line reaches down to the glyph's baseline, and starts above it, can hold it.
            size_t left = n;
            bool inside = false;
            auto at = std::lower_bound(order.begin(), order.end(), s.y,
                                       [&](size_t k, float y) { return placed[k].rect.y1 < y; });
            for (; at != order.end() && placed[*at].rect.y1 <= s.y + tallest; ++at) {
                const size_t j = *at;
                const fz_rect& r = placed[j].rect;
                if (s.y < r.y0 || s.y > r.y1 || s.x < r.x0)
                    continue;
                if (s.x <= r.x1) {
                    stray(j, s);
                    inside = true;
                } else if (s.x - r.x1 < r.y1 - r.y0 && (left == n || r.x1 > placed[left].rect.x1)) {
                    left = j;
                }
            }
            if (!inside && left < n)
                stray(left, s);
        }
        // A word the layout placed past the right side by less than the glyphs' slack: in the last
        // column of a table too wide for the page it still runs through the cell's border. A
        // token's word is its last place (a place before it is the space it follows).
        std::map<size_t, size_t> words;
        for (size_t j = 0; j < n; ++j)
            words[placed[j].token] = j;
        for (const auto& [token, j] : words) {
            const fz_rect& r = placed[j].rect;
            if (r.x1 > Area.x1 + 0.5f && Area.x1 - r.x0 > 0.5f) {
                room[j] = std::min(room[j], Area.x1 - r.x0);
                reach[j] = std::max(reach[j], r.x1);
            }
        }
        for (size_t at = 0; at < n; ++at) {
            const size_t j = order[at];
            if (std::isinf(room[j]))
                continue;
            const fz_rect& r = placed[j].rect;
            auto sameLine = [&](size_t k) { return std::abs(placed[k].rect.y1 - r.y1) < 0.5f; };
            bool runInto = false;
            for (size_t back = at; back-- > 0 && sameLine(order[back]) && !runInto;) {
                const fz_rect& o = placed[order[back]].rect;
                runInto = !std::isinf(room[order[back]]) && o.x0 < r.x0 - 0.5f && r.x0 < o.x1;
            }
            if (runInto) {
                const float next = at + 1 < n && sameLine(order[at + 1]) ? placed[order[at + 1]].rect.x0 : Area.x1;
                runInto = r.x1 <= next + 0.5f;
            }
            const size_t token = placed[j].token;
            if (runInto || token >= tokens.size())
                continue;
            const float share = std::min(1.0f, room[j] / (reach[j] - r.x0));
            const size_t characters = tokens[token].characters;
            const size_t piece = std::max<size_t>(1, static_cast<size_t>(characters * share * PieceShare));
            if (piece >= characters)
                continue;
            const auto known = pieces.find(token);
            pieces[token] = known == pieces.end() ? piece : std::min(known->second, piece);
        }
    }
    return pieces;
}

// How many times a piece is laid out again with its straying tokens broken: each time breaks
// the pieces that still stray.
constexpr int BreakRounds = 3;

// Lays one piece out and onto pages. MuPDF 1.21 stalls at some page breaks, or draws content
// outside the area instead of placing them; the piece is then laid out again with a leading
// line, and, failing that, without its page breaks: a lost page break costs less than lost text.
// A token too wide for its box (a name in code indented deep, a long word in a narrow cell or a
// large heading) runs past its edge: such tokens are found, broken where they do not fit, and
// the piece is laid out again. `outside` counts the glyphs left past a side of the text area.
void LayPiece(fz_context* ctx, Flow& flow, const std::string& markup, fz_archive* archive, int& misplaced,
              int& outside, int& unbroken)
{
    // Everything with a destructor lives outside fz_try, which MuPDF leaves by longjmp.
    std::vector<Stretch> stretches;
    std::vector<Stretch> probe;
    std::string text = markup;
    std::vector<linebreaks::Token> tokens;
    std::vector<TokenPlaces> places;
    std::map<size_t, size_t> pieces;
    fz_try(ctx)
    {
        int lost = 0;
        const int attempt = PlacePiece(ctx, text, archive, stretches, lost);
        if (attempt == Attempts - 1)
            ++unbroken;
        for (int round = 0; round < BreakRounds && HasStrays(stretches); ++round) {
            tokens = linebreaks::FindTokens(text);
            int probeLost = 0;
            PlacePiece(ctx, linebreaks::MarkTokens(text, tokens), archive, probe, probeLost, &places, attempt);
            pieces = StrayingTokens(probe, places, tokens);
            DropStretches(ctx, probe);
            if (pieces.empty())
                break;
            text = linebreaks::BreakTokens(text, tokens, pieces);
            lost = 0;
            PlacePiece(ctx, text, archive, stretches, lost, nullptr, attempt);
        }
        misplaced += lost;
        for (const Stretch& s : stretches) {
            outside += s.drawn.outside;
            LayStretch(ctx, flow, s);
            if (s.breakAfter)
                FinishPage(ctx, flow);
        }
    }
    fz_always(ctx)
    {
        DropStretches(ctx, stretches);
        DropStretches(ctx, probe);
    }
    fz_catch(ctx)
        fz_rethrow(ctx);
}

bool RunStories(const StoryJob& job, std::string& reason, int& misplaced, int& outside, int& unbroken)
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
        for (const chapterpieces::Piece& piece : *job.pieces)
            job.faces->AddText(piece.markup);
        cjkfont::UseForLayout(ctx, job.faces);
        fz_set_use_document_css(ctx, 1);
        archive = fz_new_tree_archive(ctx, nullptr);
        for (const mobibook::BookFile& f : *job.others)
            fz_tree_archive_add_data(ctx, archive, f.name.c_str(), f.data.data(), f.data.size());
        pdfpages::Open(ctx, pdf);
        Flow flow{&pdf};
        const std::map<std::string, float> tall = TallPictures(ctx, *job.others);
        for (const chapterpieces::Piece& piece : *job.pieces) {
            if (piece.newPage)
                FinishPage(ctx, flow);
            else if (flow.pdf->dev)
                // A piece that goes on where the one before ended lays out its own top margin;
                // in one story that margin would have collapsed with the bottom margin before it,
                // so the bottom margin is taken back rather than added to it.
                flow.top = std::max(Area.y0, flow.top - flow.trailing);
            LayPiece(ctx, flow, WithEmptyHeadingsFilled(WithTallPicturesFitted(piece.markup, tall)), archive, misplaced, outside, unbroken);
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
        job.faces->Drop(ctx);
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
                  std::vector<std::string>& warnings, const char* fontFolder)
{
    const std::vector<chapterpieces::Piece> pieces = chapterpieces::BookPieces(PreparedChapters(book), &warnings);
    installedfaces::BookFaces faces(fontFolder ? fontFolder : installedfaces::DefaultFolder);
    int misplaced = 0;
    int outside = 0;
    int unbroken = 0;
    const bool ok = RunStories(StoryJob{pdfPath, &book.others, &pieces, &faces}, reason, misplaced, outside,
                               unbroken);
    if (unbroken > 0)
        warnings.push_back("the page breaks of " + std::to_string(unbroken)
                           + (unbroken == 1 ? " part" : " parts") + " of the book could not be kept: the text runs on");
    if (misplaced > 0)
        warnings.push_back(std::to_string(misplaced) + " characters could not be placed on a page and are left out");
    if (outside > 0)
        warnings.push_back(std::to_string(outside) + " characters run past the side of the page and may be cut");
    for (const std::string& line : faces.Warnings())
        warnings.push_back(line);
    return ok;
}

} // namespace booklayout
