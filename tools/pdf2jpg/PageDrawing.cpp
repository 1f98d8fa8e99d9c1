#include "PageDrawing.h"

#include "GreyPixels.h"

#include <cstddef>

namespace pagedrawing {
namespace {

// A device that only looks at the text shown: whether any of it is in a Type 3 font.
struct Type3Finder {
    fz_device base;
    bool* found;
};

void FindType3(fz_context* ctx, fz_device* dev, const fz_text* text)
{
    for (const fz_text_span* span = text->head; span; span = span->next)
        if (fz_font_t3_procs(ctx, span->font))
            *reinterpret_cast<Type3Finder*>(dev)->found = true;
}
void FillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix, fz_colorspace*, const float*, float,
              fz_color_params)
{
    FindType3(ctx, dev, text);
}
void StrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix,
                fz_colorspace*, const float*, float, fz_color_params)
{
    FindType3(ctx, dev, text);
}
void ClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix, fz_rect)
{
    FindType3(ctx, dev, text);
}
void ClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix, fz_rect)
{
    FindType3(ctx, dev, text);
}

// Whether `list` shows a glyph of a Type 3 font. Such a glyph, drawn in colour or large, is run
// from the font's own content in the document rather than from the display list.
bool ShowsType3(fz_context* ctx, fz_display_list* list)
{
    bool found = false;
    fz_device* finder = reinterpret_cast<fz_device*>(fz_new_derived_device(ctx, Type3Finder));
    reinterpret_cast<Type3Finder*>(finder)->found = &found;
    finder->fill_text = FillText;
    finder->stroke_text = StrokeText;
    finder->clip_text = ClipText;
    finder->clip_stroke_text = ClipStrokeText;
    fz_try(ctx)
    {
        fz_run_display_list(ctx, list, finder, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, finder);
    }
    fz_always(ctx) fz_drop_device(ctx, finder);
    fz_catch(ctx) fz_rethrow(ctx);
    return found;
}

// Draws `list` into `samples`: the pixels of `box` in `colourspace`, on white.
bool Draw(fz_context* ctx, fz_display_list* list, float zoom, fz_irect box, fz_colorspace* colourspace,
          unsigned char* samples, std::string& error)
{
    fz_pixmap* pix = nullptr;
    fz_device* draw = nullptr;
    bool drawn = false;
    fz_var(pix);
    fz_var(draw);
    fz_var(drawn);
    fz_try(ctx)
    {
        pix = fz_new_pixmap_with_bbox_and_data(ctx, colourspace, box, nullptr, 0, samples);
        fz_clear_pixmap_with_value(ctx, pix, 0xFF);
        draw = fz_new_draw_device(ctx, fz_scale(zoom, zoom), pix);
        fz_run_display_list(ctx, list, draw, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, draw);
        drawn = true;
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) error = fz_caught_message(ctx);
    return drawn;
}

} // namespace

fz_irect PixelBox(fz_rect bounds, float zoom)
{
    return fz_round_rect(fz_transform_rect(bounds, fz_scale(zoom, zoom)));
}

bool RecordPage(fz_context* ctx, fz_page* page, fz_rect bounds, RecordedPage& recorded, std::string& error)
{
    recorded = RecordedPage{};
    fz_display_list* list = nullptr;
    fz_device* recorder = nullptr;
    fz_device* test = nullptr;
    int isColour = 0;
    bool showsType3 = false;
    fz_var(list);
    fz_var(recorder);
    fz_var(test);
    fz_var(showsType3);
    fz_try(ctx)
    {
        list = fz_new_display_list(ctx, bounds);
        recorder = fz_new_list_device(ctx, list);
        // No exhaustive test of pictures and shadings: one in a colour space counts as colour at
        // once, and its pixels are judged in the RGB image, so no picture is decoded twice.
        test = fz_new_test_device(ctx, &isColour, 0.0f, 0, recorder);
        fz_run_page(ctx, page, test, fz_identity, nullptr);
        fz_close_device(ctx, test);
        fz_close_device(ctx, recorder);
        showsType3 = ShowsType3(ctx, list);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, test);
        fz_drop_device(ctx, recorder);
    }
    fz_catch(ctx)
    {
        fz_drop_display_list(ctx, list);
        error = fz_caught_message(ctx);
        return false;
    }
    recorded.list = list;
    recorded.colour = isColour != 0;
    recorded.showsType3 = showsType3;
    return true;
}

bool DrawRecorded(fz_context* ctx, const RecordedPage& recorded, float zoom, fz_irect box, PagePixels& pixels,
                  std::string& error)
{
    pixels.width = box.x1 - box.x0;
    pixels.height = box.y1 - box.y0;
    pixels.colour = recorded.colour || recorded.showsType3;
    const size_t count = static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height);
    // Room for the page in RGB even when it is drawn grey, so that the first colour page of a
    // book moves no memory: only the part a page writes is ever faulted in.
    pixels.samples = pixels.memory.Fit(3 * count);
    if (!pixels.samples) {
        error = "not enough memory";
        return false;
    }
    if (!Draw(ctx, recorded.list, zoom, box, pixels.colour ? fz_device_rgb(ctx) : fz_device_gray(ctx), pixels.samples,
              error))
        return false;
    if (pixels.colour && greypixels::IsGrey(pixels.samples, pixels.width, pixels.height)) {
        greypixels::KeepOneChannel(pixels.samples, count, pixels.samples);
        pixels.colour = false;
    }
    return true;
}

} // namespace pagedrawing
