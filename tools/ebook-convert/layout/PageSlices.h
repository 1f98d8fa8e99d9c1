// Cutting a laid-out stretch of a story into pages. MuPDF 1.21 places a story page by page badly:
// the rows of a table that runs past a page end are drawn at the page's corner, content after a
// large margin near a page end is dropped, and a page break with nothing placed before it is
// reported again and again. So each stretch of a story (up to a page break) is laid out on one
// page of unbounded height, recorded, and cut here into pages between lines of text, pictures
// and rules: nothing is ever placed past a page end by MuPDF itself. All functions raise MuPDF
// errors (fz_throw), so they are called inside fz_try.
#pragma once

#include <mupdf/fitz.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pageslices {

// A vertical range that a cut must not go through: a line of text, a picture or a rule (a
// border or an underline), in the coordinates of the recorded stretch.
struct Span {
    float y0;
    float y1;
    bool content; // text or a picture, as opposed to a rule or white space
};

// A glyph drawn where no text belongs: past a side of the text area, or over the glyph before it
// on its line (a word wider than its table cell runs into the next cell).
struct Stray {
    float x;     // a point inside the glyph, on its baseline
    float y;
    float limit; // where the room of the glyph's line ends: the area's right side, the border it
                 // is drawn through, or the start of the glyph run into; WholeWidth when the glyph
                 // lies past the left side
};
constexpr float WholeWidth = -1e30f;

// What a recorded stretch drew.
struct Drawn {
    std::vector<Span> spans; // sorted by y0, overlapping ranges merged
    float bottom = 0;        // the lowest point of anything drawn
    bool anything = false;   // anything at all, even a background
    bool content = false;    // any text (white space aside) or picture
    int misplaced = 0;       // glyphs drawn above the stretch's top: MuPDF left them unplaced
    uint64_t signature = 0;  // of the characters drawn and their places: equal for the same text
                             // drawn in the same places
    std::vector<Stray> strays;
    int outside = 0;         // glyphs past a side of the text area
    std::vector<fz_rect> inked; // for each of the words asked about: the part its glyphs cover
                                // on its baseline (white space aside), or an empty rectangle
    std::vector<Span> tables;   // the stretch's tables, and their rows, which a cut keeps whole
    std::vector<Span> rows;     // where they fit on a page (filled by the caller)
    std::vector<Span> headings; // the stretch's h1-h6 boxes, which a cut keeps with what follows
                                // them (filled by the caller)
};

// Sorts the tables, rows and headings a caller filled in by their tops, as Cut expects them.
void SortByTop(Drawn& drawn);

// Measures the recorded stretch `list`, whose text area runs from `left` to `right`; with
// `words` (places of words as the layout reports them, from a line's top to its bottom), tells
// which part of each is covered by glyphs.
Drawn Measure(fz_context* ctx, fz_display_list* list, float left, float right,
              const std::vector<fz_rect>* words = nullptr);

// Where the slice of a page that starts at `from` (stretch coordinates) and has `room` points
// must end: the top of the first span that does not fit, or `NoCut` when every span below
// `from` fits. Answers `from` when not even the first span fits. A table row that the cut would
// go through moves whole to the next page, as long as it starts in this slice and is no taller
// than `page` (the room of a whole page), and a table's first row takes the table's top (its
// border, its caption) with it; a taller row is cut between its lines. A heading is not left as
// the last thing on a page, apart from what it heads: the cut then moves up to the heading's
// first line, so that the heading starts the next page, unless the page would then hold nothing
// else.
constexpr float NoCut = 1e30f;
float Cut(const Drawn& drawn, float from, float room, float page);

// True when a span with text or a picture lies in [from, to).
bool HasContent(const Drawn& drawn, float from, float to);

// The glyphs of a stretch's larger text objects, sorted by baseline, so that a page drawn from
// the stretch goes through its own glyphs only, not through every glyph of a text object that
// runs over many pages. Filled as the pages are drawn; valid while the stretch's list lives.
struct GlyphPlace {
    float y;     // the baseline, in the stretch's coordinates
    int order;   // the glyph's place in its text object
    const fz_text_span* span;
    int item;
};
struct IndexedText {
    fz_matrix ctm; // the matrix the baselines were taken with, less the page's shift
    std::vector<GlyphPlace> glyphs;
};
using GlyphIndex = std::unordered_map<const fz_text*, IndexedText>;

// Draws the part of the stretch between `from` and `to` on `dev`, moved down by `dy`, clipped to
// that band (and to the page's width `pageWidth`). A glyph whose baseline lies outside the band
// is left out, so no character is drawn twice or hidden outside the page. `index` is the
// stretch's, kept from one page of it to the next.
void DrawSlice(fz_context* ctx, fz_display_list* list, fz_device* dev, float from, float to, float dy, float pageWidth,
               GlyphIndex& index);

} // namespace pageslices
