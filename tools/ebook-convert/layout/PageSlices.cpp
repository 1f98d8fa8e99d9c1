#include "PageSlices.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <set>

namespace pageslices {

namespace {

// A rule no taller than this (a border, an underline, a horizontal line) is kept whole on one
// page; taller drawings (backgrounds, the sides of boxes) may be cut.
constexpr float RuleHeight = 3.0f;

// MuPDF's layout gives a line of text 0.8 em above its baseline and 0.2 em below.
constexpr float Ascent = 0.8f;
constexpr float Descent = 0.2f;

// ---- Measuring --------------------------------------------------------------------------

// A glyph a text check looks at: its baseline, the advance it covers, its size and the text
// object it was drawn with (the layout draws each block's text, and each colour of it, apart).
struct Glyph {
    float y;
    float x0;
    float x1;
    float size;
    int text;
};

struct MeasureDevice {
    fz_device super;
    Drawn* drawn;
    float left;
    float right;
    std::vector<Glyph>* glyphs;
    std::vector<fz_rect>* rules; // drawings narrow enough to be vertical rules
    int texts = 0;               // text objects drawn so far
};

// How far past a side of the text area a glyph may reach (a rounding, an italic's overhang).
constexpr float SideSlack = 2.0f;

// How far two glyphs of a line drawn with different text objects must overlap to count as one
// run into the other: a share of the narrower glyph, and a share of an em, both far more than
// any kerning. (Kerned glyphs of a word are drawn with one text object anyway.)
constexpr float OverlapShare = 0.4f;
constexpr float OverlapEm = 0.2f;

// Adds the strays of glyphs that run into the glyphs before them on their lines.
void FindOverlaps(std::vector<Glyph>& glyphs, Drawn& drawn)
{
    std::sort(glyphs.begin(), glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    const Glyph* reach = nullptr; // the glyph of the line so far that reaches furthest right
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        if (i == 0 || g.y != glyphs[i - 1].y) {
            reach = &g;
            continue;
        }
        const float overlap = reach->x1 - g.x0;
        const bool again = std::abs(g.x0 - reach->x0) < 0.01f && std::abs(g.x1 - reach->x1) < 0.01f;
        if (!again && g.text != reach->text && overlap > OverlapEm * std::min(g.size, reach->size)
            && overlap > OverlapShare * std::min(g.x1 - g.x0, reach->x1 - reach->x0))
            drawn.strays.push_back({g.x0 + 0.5f * std::min(overlap, g.x1 - g.x0), g.y, g.x0});
        if (g.x1 > reach->x1)
            reach = &g;
    }
}

// The widest drawing that counts as a vertical rule (a table cell's border), and how far a glyph
// may reach across one (a rounding, an italic's overhang) before it counts as drawn through it.
constexpr float RuleWidth = 3.0f;
constexpr float RuleSlack = 1.0f;

// Adds the strays of glyphs drawn through a vertical rule: a word wider than its table cell,
// drawn through the cell's border into the cell beside it, where that cell has no text on the
// line to overlap. (Running on into a cell without borders is left as it is: the word reads
// whole there.) A glyph is drawn through a rule when the rule lies inside it, or between it and
// the start of its word (the glyphs of its text drawn one against the other). `glyphs` are
// sorted by baseline; the rules that reach a baseline are kept by their left sides, so each
// glyph and rule is looked at a bounded number of times.
void FindRuleStrays(const std::vector<Glyph>& glyphs, std::vector<fz_rect> rules, Drawn& drawn)
{
    if (rules.empty())
        return;
    std::sort(rules.begin(), rules.end(), [](const fz_rect& a, const fz_rect& b) { return a.y0 < b.y0; });
    std::multiset<float> active; // the left sides of the rules that reach the baseline
    using Entry = std::pair<float, std::multiset<float>::iterator>; // by the bottom
    const auto later = [](const Entry& a, const Entry& b) { return a.first > b.first; };
    std::priority_queue<Entry, std::vector<Entry>, decltype(later)> ending(later);
    size_t next = 0;
    float wordStart = 0; // where the glyphs drawn one against the other up to this one start
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        const Glyph* before = i > 0 ? &glyphs[i - 1] : nullptr;
        const bool joined = before && before->y == g.y && before->text == g.text && g.x0 - before->x1 < RuleSlack
                            && g.x0 >= before->x0;
        wordStart = joined ? wordStart : g.x0;
        for (; next < rules.size() && rules[next].y0 <= g.y; ++next)
            ending.push({rules[next].y1, active.insert(rules[next].x0)});
        while (!ending.empty() && ending.top().first < g.y) {
            active.erase(ending.top().second);
            ending.pop();
        }
        const auto rule = active.upper_bound(wordStart + RuleSlack);
        if (rule != active.end() && *rule < g.x1 - RuleSlack)
            drawn.strays.push_back({0.5f * (g.x0 + g.x1), g.y, *rule});
    }
}

void Mark(fz_device* dev, fz_rect r)
{
    Drawn& d = *reinterpret_cast<MeasureDevice*>(dev)->drawn;
    if (fz_is_empty_rect(r) || fz_is_infinite_rect(r))
        return;
    d.anything = true;
    d.bottom = std::max(d.bottom, r.y1);
}

void MarkSpan(fz_device* dev, float y0, float y1, bool content)
{
    Drawn& d = *reinterpret_cast<MeasureDevice*>(dev)->drawn;
    d.spans.push_back({y0, y1, content});
    d.content = d.content || content;
}

// Adds a thing drawn and its place to the stretch's signature (FNV-1a).
void Sign(fz_device* dev, int64_t what, fz_point at)
{
    Drawn& d = *reinterpret_cast<MeasureDevice*>(dev)->drawn;
    for (const int64_t part : {what, int64_t(at.x * 64), int64_t(at.y * 64)})
        d.signature = (d.signature ^ static_cast<uint64_t>(part)) * 1099511628211ull;
}

// A character that draws nothing: a page of these alone is blank.
bool IsWhiteSpace(int ucs)
{
    return ucs == ' ' || ucs == '\t' || ucs == 0xA0 || ucs == 0x200B || ucs == 0x3000 || ucs == 0xFEFF
        || (ucs >= 0x2000 && ucs <= 0x200A);
}

void MarkText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    MeasureDevice& measure = *reinterpret_cast<MeasureDevice*>(dev);
    Mark(dev, fz_bound_text(ctx, text, nullptr, ctm));
    ++measure.texts;
    for (const fz_text_span* span = text->head; span; span = span->next) {
        const float size = fz_matrix_expansion(fz_concat(span->trm, ctm));
        for (int i = 0; i < span->len; ++i) {
            const fz_text_item& item = span->items[i];
            const fz_point at = fz_transform_point_xy(item.x, item.y, ctm);
            const bool white = IsWhiteSpace(item.ucs);
            MarkSpan(dev, at.y - Ascent * size, at.y + Descent * size, !white);
            Sign(dev, item.ucs, at);
            if (at.y < 0)
                ++measure.drawn->misplaced;
            if (white || item.gid < 0)
                continue;
            const float x1 = at.x + fz_advance_glyph(ctx, span->font, item.gid, span->wmode) * size;
            if (x1 <= at.x)
                continue; // a mark placed over the glyph before it
            const float middle = (at.x + x1) / 2;
            if (x1 > measure.right + SideSlack) {
                measure.drawn->strays.push_back({middle, at.y, measure.right});
                ++measure.drawn->outside;
            } else if (at.x < measure.left - SideSlack) {
                measure.drawn->strays.push_back({middle, at.y, WholeWidth});
                ++measure.drawn->outside;
            }
            measure.glyphs->push_back({at.y, at.x, x1, size, measure.texts});
        }
    }
}

void MarkPath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm)
{
    const fz_rect r = fz_bound_path(ctx, path, stroke, ctm);
    Mark(dev, r);
    if (!fz_is_empty_rect(r) && r.y1 - r.y0 <= RuleHeight)
        MarkSpan(dev, r.y0, r.y1, false);
    if (!fz_is_empty_rect(r) && r.x1 - r.x0 <= RuleWidth && r.y1 - r.y0 > 2 * (r.x1 - r.x0))
        reinterpret_cast<MeasureDevice*>(dev)->rules->push_back(r);
}

void MarkImage(fz_device* dev, fz_image* image, fz_matrix ctm)
{
    const fz_rect r = fz_transform_rect(fz_unit_rect, ctm);
    Mark(dev, r);
    MarkSpan(dev, r.y0, r.y1, true);
    Sign(dev, static_cast<int64_t>(reinterpret_cast<uintptr_t>(image)), fz_make_point(r.x0, r.y0));
}

void MeasureFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_colorspace*,
                     const float*, float, fz_color_params)
{
    MarkPath(ctx, dev, path, nullptr, ctm);
}

void MeasureStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params)
{
    MarkPath(ctx, dev, path, stroke, ctm);
}

void MeasureFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*,
                     const float*, float, fz_color_params)
{
    MarkText(ctx, dev, text, ctm);
}

void MeasureStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                       fz_colorspace*, const float*, float, fz_color_params)
{
    MarkText(ctx, dev, text, ctm);
}

void MeasureClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect)
{
    MarkText(ctx, dev, text, ctm);
}

void MeasureClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                           fz_matrix ctm, fz_rect)
{
    MarkText(ctx, dev, text, ctm);
}

void MeasureShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float, fz_color_params)
{
    Mark(dev, fz_bound_shade(ctx, shade, ctm));
}

void MeasureImage(fz_context*, fz_device* dev, fz_image* image, fz_matrix ctm, float, fz_color_params)
{
    MarkImage(dev, image, ctm);
}

void MeasureImageMask(fz_context*, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace*, const float*,
                      float, fz_color_params)
{
    MarkImage(dev, image, ctm);
}

void MeasureClipImageMask(fz_context*, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect)
{
    MarkImage(dev, image, ctm);
}

// Sorts the spans and merges the overlapping ones.
void Merge(std::vector<Span>& spans)
{
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.y0 < b.y0; });
    size_t out = 0;
    for (const Span& s : spans) {
        if (out > 0 && s.y0 < spans[out - 1].y1) {
            spans[out - 1].y1 = std::max(spans[out - 1].y1, s.y1);
            spans[out - 1].content = spans[out - 1].content || s.content;
        } else {
            spans[out++] = s;
        }
    }
    spans.resize(out);
}

// ---- Drawing one band -------------------------------------------------------------------

struct SliceDevice {
    fz_device super;
    fz_device* target;
    float y0; // the band, in the target's coordinates
    float y1;
    float dy; // how far the stretch is moved down onto the page
    GlyphIndex* index;
};

SliceDevice* Slice(fz_device* dev)
{
    return reinterpret_cast<SliceDevice*>(dev);
}

bool InBand(fz_device* dev, fz_rect r)
{
    return r.y1 > Slice(dev)->y0 && r.y0 < Slice(dev)->y1;
}

// A text object with fewer glyphs than this is simply gone through for every page.
constexpr int IndexedGlyphs = 64;

// The glyphs of `text` (drawn with `ctm`, less the page's shift) sorted by baseline, taken once
// per text object of a stretch; null for a small text object.
const std::vector<GlyphPlace>* Indexed(fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    int count = 0;
    for (const fz_text_span* span = text->head; span && count < IndexedGlyphs; span = span->next)
        count += span->len;
    if (count < IndexedGlyphs)
        return nullptr;
    IndexedText& entry = (*Slice(dev)->index)[text];
    const fz_matrix& was = entry.ctm;
    if (!entry.glyphs.empty() && was.a == ctm.a && was.b == ctm.b && was.c == ctm.c && was.d == ctm.d
        && std::abs(was.e - ctm.e) < 0.01f && std::abs(was.f - ctm.f) < 0.01f)
        return &entry.glyphs;
    entry.ctm = ctm;
    entry.glyphs.clear();
    int order = 0;
    for (const fz_text_span* span = text->head; span; span = span->next)
        for (int i = 0; i < span->len; ++i)
            entry.glyphs.push_back({fz_transform_point_xy(span->items[i].x, span->items[i].y, ctm).y, order++, span, i});
    std::sort(entry.glyphs.begin(), entry.glyphs.end(),
              [](const GlyphPlace& a, const GlyphPlace& b) { return a.y < b.y; });
    return &entry.glyphs;
}

// The glyphs of `text` whose baselines lie inside the band, in their order.
std::vector<GlyphPlace> GlyphsInBand(fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    const SliceDevice& slice = *Slice(dev);
    fz_matrix unshifted = ctm;
    unshifted.f -= slice.dy;
    std::vector<GlyphPlace> inBand;
    if (const std::vector<GlyphPlace>* indexed = Indexed(dev, text, unshifted)) {
        const float y0 = slice.y0 - slice.dy, y1 = slice.y1 - slice.dy;
        auto g = std::lower_bound(indexed->begin(), indexed->end(), y0,
                                  [](const GlyphPlace& place, float y) { return place.y < y; });
        for (; g != indexed->end() && g->y < y1; ++g)
            inBand.push_back(*g);
        std::sort(inBand.begin(), inBand.end(),
                  [](const GlyphPlace& a, const GlyphPlace& b) { return a.order < b.order; });
        return inBand;
    }
    for (const fz_text_span* span = text->head; span; span = span->next)
        for (int i = 0; i < span->len; ++i) {
            const float y = fz_transform_point_xy(span->items[i].x, span->items[i].y, ctm).y;
            if (y >= slice.y0 && y < slice.y1)
                inBand.push_back({y, 0, span, i});
        }
    return inBand;
}

// The glyphs of `text` whose baselines lie inside the band, placed where `ctm` puts them (so
// that the page holds the glyphs' own positions, as a reader of the PDF expects); null when
// there are none.
fz_text* TextInBand(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    const std::vector<GlyphPlace> inBand = GlyphsInBand(dev, text, ctm);
    if (inBand.empty())
        return nullptr;
    fz_text* kept = fz_new_text(ctx);
    fz_try(ctx)
    {
        for (const GlyphPlace& g : inBand) {
            const fz_text_span* span = g.span;
            const fz_text_item& item = span->items[g.item];
            fz_matrix trm = span->trm;
            trm.e = item.x;
            trm.f = item.y;
            trm = fz_concat(trm, ctm);
            fz_show_glyph(ctx, kept, span->font, trm, item.gid, item.ucs, span->wmode, span->bidi_level,
                          static_cast<fz_bidi_direction>(span->markup_dir),
                          static_cast<fz_text_language>(span->language));
        }
    }
    fz_catch(ctx)
    {
        fz_drop_text(ctx, kept);
        fz_rethrow(ctx);
    }
    return kept;
}

void SliceFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    if (InBand(dev, fz_bound_path(ctx, path, nullptr, ctm)))
        fz_fill_path(ctx, Slice(dev)->target, path, evenOdd, ctm, cs, color, alpha, params);
}

void SliceStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                     fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    if (InBand(dev, fz_bound_path(ctx, path, stroke, ctm)))
        fz_stroke_path(ctx, Slice(dev)->target, path, stroke, ctm, cs, color, alpha, params);
}

void SliceClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_path(ctx, Slice(dev)->target, path, evenOdd, ctm, scissor);
}

void SliceClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                         fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_path(ctx, Slice(dev)->target, path, stroke, ctm, scissor);
}

void SliceFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                   const float* color, float alpha, fz_color_params params)
{
    fz_text* kept = TextInBand(ctx, dev, text, ctm);
    if (!kept)
        return;
    fz_try(ctx)
        fz_fill_text(ctx, Slice(dev)->target, kept, fz_identity, cs, color, alpha, params);
    fz_always(ctx)
        fz_drop_text(ctx, kept);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

void SliceStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                     fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    fz_text* kept = TextInBand(ctx, dev, text, ctm);
    if (!kept)
        return;
    fz_try(ctx)
        fz_stroke_text(ctx, Slice(dev)->target, kept, stroke, fz_identity, cs, color, alpha, params);
    fz_always(ctx)
        fz_drop_text(ctx, kept);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

// A clip by text must still be pushed when no glyph is kept, so that its pop matches: an empty
// rectangle clips everything away.
void SliceClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor)
{
    fz_text* kept = TextInBand(ctx, dev, text, ctm);
    fz_path* none = nullptr;
    fz_var(none);
    fz_try(ctx)
    {
        if (kept) {
            fz_clip_text(ctx, Slice(dev)->target, kept, fz_identity, scissor);
        } else {
            none = fz_new_path(ctx);
            fz_clip_path(ctx, Slice(dev)->target, none, 0, fz_identity, scissor);
        }
    }
    fz_always(ctx)
    {
        fz_drop_text(ctx, kept);
        fz_drop_path(ctx, none);
    }
    fz_catch(ctx)
        fz_rethrow(ctx);
}

void SliceClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                         fz_rect scissor)
{
    SliceClipText(ctx, dev, text, ctm, scissor);
}

void SliceIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    fz_text* kept = TextInBand(ctx, dev, text, ctm);
    if (!kept)
        return;
    fz_try(ctx)
        fz_ignore_text(ctx, Slice(dev)->target, kept, fz_identity);
    fz_always(ctx)
        fz_drop_text(ctx, kept);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

void SliceShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params)
{
    if (InBand(dev, fz_bound_shade(ctx, shade, ctm)))
        fz_fill_shade(ctx, Slice(dev)->target, shade, ctm, alpha, params);
}

void SliceImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params params)
{
    if (InBand(dev, fz_transform_rect(fz_unit_rect, ctm)))
        fz_fill_image(ctx, Slice(dev)->target, image, ctm, alpha, params);
}

void SliceImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                    const float* color, float alpha, fz_color_params params)
{
    if (InBand(dev, fz_transform_rect(fz_unit_rect, ctm)))
        fz_fill_image_mask(ctx, Slice(dev)->target, image, ctm, cs, color, alpha, params);
}

void SliceClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_image_mask(ctx, Slice(dev)->target, image, ctm, scissor);
}

void SlicePopClip(fz_context* ctx, fz_device* dev)
{
    fz_pop_clip(ctx, Slice(dev)->target);
}

void SliceBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
                    fz_color_params params)
{
    fz_begin_mask(ctx, Slice(dev)->target, area, luminosity, cs, bc, params);
}

void SliceEndMask(fz_context* ctx, fz_device* dev)
{
    fz_end_mask(ctx, Slice(dev)->target);
}

void SliceBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                     int blendmode, float alpha)
{
    fz_begin_group(ctx, Slice(dev)->target, area, cs, isolated, knockout, blendmode, alpha);
}

void SliceEndGroup(fz_context* ctx, fz_device* dev)
{
    fz_end_group(ctx, Slice(dev)->target);
}

int SliceBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep,
                   fz_matrix ctm, int id)
{
    return fz_begin_tile_id(ctx, Slice(dev)->target, area, view, xstep, ystep, ctm, id);
}

void SliceEndTile(fz_context* ctx, fz_device* dev)
{
    fz_end_tile(ctx, Slice(dev)->target);
}

// The part of each of `words` that the glyphs on its baseline cover.
void FindInk(std::vector<Glyph>& glyphs, const std::vector<fz_rect>& words, Drawn& drawn)
{
    std::sort(glyphs.begin(), glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    for (const fz_rect& word : words) {
        fz_rect ink = fz_empty_rect;
        // The glyphs of a line lie on one baseline, inside the word's band.
        auto g = std::lower_bound(glyphs.begin(), glyphs.end(), word.y0,
                                  [](const Glyph& a, float y) { return a.y < y; });
        for (; g != glyphs.end() && g->y <= word.y1; ++g) {
            const float middle = (g->x0 + g->x1) / 2;
            if (middle < word.x0 || middle > word.x1)
                continue;
            ink = fz_is_empty_rect(ink) ? fz_make_rect(g->x0, word.y0, g->x1, word.y1)
                                        : fz_make_rect(std::min(ink.x0, g->x0), word.y0, std::max(ink.x1, g->x1), word.y1);
        }
        drawn.inked.push_back(ink);
    }
}

} // namespace

Drawn Measure(fz_context* ctx, fz_display_list* list, float left, float right, const std::vector<fz_rect>* words)
{
    Drawn drawn;
    std::vector<Glyph> glyphs;
    std::vector<fz_rect> rules;
    MeasureDevice* dev = fz_new_derived_device(ctx, MeasureDevice);
    dev->drawn = &drawn;
    dev->left = left;
    dev->right = right;
    dev->glyphs = &glyphs;
    dev->rules = &rules;
    dev->super.fill_path = MeasureFillPath;
    dev->super.stroke_path = MeasureStrokePath;
    dev->super.fill_text = MeasureFillText;
    dev->super.stroke_text = MeasureStrokeText;
    dev->super.clip_text = MeasureClipText;
    dev->super.clip_stroke_text = MeasureClipStrokeText;
    dev->super.fill_shade = MeasureShade;
    dev->super.fill_image = MeasureImage;
    dev->super.fill_image_mask = MeasureImageMask;
    dev->super.clip_image_mask = MeasureClipImageMask;
    fz_try(ctx)
    {
        fz_run_display_list(ctx, list, &dev->super, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, &dev->super);
    }
    fz_always(ctx)
        fz_drop_device(ctx, &dev->super);
    fz_catch(ctx)
        fz_rethrow(ctx);
    Merge(drawn.spans);
    FindOverlaps(glyphs, drawn);
    FindRuleStrays(glyphs, std::move(rules), drawn);
    if (words)
        FindInk(glyphs, *words, drawn);
    return drawn;
}

namespace {

// How far above a table's top its border may be drawn.
constexpr float BorderGap = 1.0f;

// The spans, tables, rows and headings of `drawn` are sorted by their tops, and the spans do not
// overlap, so a cut looks only at what lies on its own page: a stretch of many pages is cut in
// time linear in its size.

bool TopBelow(const Span& s, float y)
{
    return s.y0 < y;
}

// Whether a row of `drawn` starts in [from, to).
bool RowStartsIn(const Drawn& drawn, float from, float to)
{
    auto row = std::lower_bound(drawn.rows.begin(), drawn.rows.end(), from, TopBelow);
    return row != drawn.rows.end() && row->y0 < to;
}

// The cut at `cut` moved up to the top of the table row it would go through, and of the row
// around that one, when the row starts below `from` and fits on a page; to the top of the table
// when that row is its first; then to the top of the span there (a border drawn across the
// row's edge).
float KeepRowsWhole(const Drawn& drawn, float from, float cut, float page)
{
    for (bool moved = true; moved;) {
        moved = false;
        // The rows and tables that start below `from` and above the cut.
        const auto rows = std::upper_bound(drawn.rows.begin(), drawn.rows.end(), from,
                                           [](float y, const Span& s) { return y < s.y0; });
        for (auto row = rows; row != drawn.rows.end() && row->y0 < cut; ++row)
            if (cut < row->y1 && row->y1 - row->y0 <= page) {
                cut = row->y0;
                moved = true;
            }
        const auto tables = std::upper_bound(drawn.tables.begin(), drawn.tables.end(), from,
                                             [](float y, const Span& s) { return y < s.y0; });
        for (auto table = tables; table != drawn.tables.end() && table->y0 <= cut; ++table) {
            if (cut >= table->y1 || RowStartsIn(drawn, table->y0, cut) || !RowStartsIn(drawn, cut, table->y1))
                continue;
            // The table's top, with the border drawn just above it: the first rule that reaches
            // that far (the spans' bottoms rise with their tops).
            float top = table->y0;
            auto s = std::lower_bound(drawn.spans.begin(), drawn.spans.end(), top - BorderGap,
                                      [](const Span& span, float y) { return span.y1 < y; });
            for (; s != drawn.spans.end() && s->y0 < top; ++s)
                if (!s->content && s->y0 > from) {
                    top = s->y0;
                    break;
                }
            if (top < cut) {
                cut = top;
                moved = true;
            }
        }
        // The span the cut would go through.
        auto s = std::upper_bound(drawn.spans.begin(), drawn.spans.end(), cut,
                                  [](float y, const Span& span) { return y < span.y1; });
        if (s != drawn.spans.end() && s->y0 < cut && s->y0 > from) {
            cut = s->y0;
            moved = true;
        }
    }
    return cut;
}

// The cut `to` of the page that starts at `from`, moved up to the first line of a heading that
// would otherwise end the page, as long as the page keeps something else.
float KeepHeadingsWithNext(const Drawn& drawn, float from, float to)
{
    if (to == NoCut || to <= from)
        return to;
    // Each move takes the cut up past a heading's top, so the headings of a page are moved
    // over at most once each.
    const auto first = std::lower_bound(drawn.headings.begin(), drawn.headings.end(), from, TopBelow);
    for (bool moved = true; moved;) {
        moved = false;
        for (auto heading = first; heading != drawn.headings.end() && heading->y0 < to; ++heading) {
            if (HasContent(drawn, std::min(heading->y1, to), to))
                continue;
            // The heading's first line: the first span that reaches below its top.
            auto line = std::upper_bound(drawn.spans.begin(), drawn.spans.end(), heading->y0,
                                         [](float y, const Span& s) { return y < s.y1; });
            if (line == drawn.spans.end() || line->y0 >= to || line->y0 <= from || !HasContent(drawn, from, line->y0))
                continue;
            to = line->y0;
            moved = true;
        }
    }
    return to;
}

void SortSpans(std::vector<Span>& spans)
{
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.y0 < b.y0; });
}

} // namespace

float Cut(const Drawn& drawn, float from, float room, float page)
{
    // The first span that reaches below `from`.
    auto it = std::upper_bound(drawn.spans.begin(), drawn.spans.end(), from,
                               [](float y, const Span& s) { return y < s.y1; });
    for (; it != drawn.spans.end(); ++it)
        if (it->y1 > from + room)
            return KeepHeadingsWithNext(drawn, from, KeepRowsWhole(drawn, from, std::max(it->y0, from), page));
    return NoCut;
}

void SortByTop(Drawn& drawn)
{
    SortSpans(drawn.tables);
    SortSpans(drawn.rows);
    SortSpans(drawn.headings);
}

bool HasContent(const Drawn& drawn, float from, float to)
{
    auto it = std::upper_bound(drawn.spans.begin(), drawn.spans.end(), from,
                               [](float y, const Span& s) { return y < s.y1; });
    for (; it != drawn.spans.end() && it->y0 < to; ++it)
        if (it->content)
            return true;
    return false;
}


void DrawSlice(fz_context* ctx, fz_display_list* list, fz_device* dev, float from, float to, float dy, float pageWidth,
               GlyphIndex& index)
{
    const fz_rect band = {0, from + dy, pageWidth, to + dy};
    SliceDevice* slice = fz_new_derived_device(ctx, SliceDevice);
    slice->target = dev;
    slice->y0 = band.y0;
    slice->y1 = band.y1;
    slice->dy = dy;
    slice->index = &index;
    slice->super.fill_path = SliceFillPath;
    slice->super.stroke_path = SliceStrokePath;
    slice->super.clip_path = SliceClipPath;
    slice->super.clip_stroke_path = SliceClipStrokePath;
    slice->super.fill_text = SliceFillText;
    slice->super.stroke_text = SliceStrokeText;
    slice->super.clip_text = SliceClipText;
    slice->super.clip_stroke_text = SliceClipStrokeText;
    slice->super.ignore_text = SliceIgnoreText;
    slice->super.fill_shade = SliceShade;
    slice->super.fill_image = SliceImage;
    slice->super.fill_image_mask = SliceImageMask;
    slice->super.clip_image_mask = SliceClipImageMask;
    slice->super.pop_clip = SlicePopClip;
    slice->super.begin_mask = SliceBeginMask;
    slice->super.end_mask = SliceEndMask;
    slice->super.begin_group = SliceBeginGroup;
    slice->super.end_group = SliceEndGroup;
    slice->super.begin_tile = SliceBeginTile;
    slice->super.end_tile = SliceEndTile;
    fz_path* clip = nullptr;
    fz_var(clip);
    fz_try(ctx)
    {
        clip = fz_new_path(ctx);
        fz_rectto(ctx, clip, band.x0, band.y0, band.x1, band.y1);
        fz_clip_path(ctx, dev, clip, 0, fz_identity, band);
        fz_run_display_list(ctx, list, &slice->super, fz_translate(0, dy), band, nullptr);
        fz_pop_clip(ctx, dev);
        fz_close_device(ctx, &slice->super);
    }
    fz_always(ctx)
    {
        fz_drop_path(ctx, clip);
        fz_drop_device(ctx, &slice->super);
    }
    fz_catch(ctx)
        fz_rethrow(ctx);
}

} // namespace pageslices
