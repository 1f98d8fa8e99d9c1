#include "PageDrawing.h"

#include "GreyPixels.h"

#include <cstddef>
#include <new>

namespace pagedrawing {
namespace {

// Reads `page` into a display list, setting `isColour` when anything drawn on it has a colour
// that is not grey. Null, with the reason, on failure. MuPDF errors arrive by longjmp, so this
// keeps to plain pointers.
fz_display_list* Record(fz_context* ctx, fz_page* page, int* isColour, std::string& error)
{
    fz_display_list* list = nullptr;
    fz_device* recorder = nullptr;
    fz_device* test = nullptr;
    fz_var(list);
    fz_var(recorder);
    fz_var(test);
    fz_try(ctx)
    {
        list = fz_new_display_list(ctx, fz_bound_page(ctx, page));
        recorder = fz_new_list_device(ctx, list);
        // No exhaustive test of pictures and shadings: one in a colour space counts as colour at
        // once, and its pixels are judged in the RGB image, so no picture is decoded twice.
        test = fz_new_test_device(ctx, isColour, 0.0f, 0, recorder);
        fz_run_page(ctx, page, test, fz_identity, nullptr);
        fz_close_device(ctx, test);
        fz_close_device(ctx, recorder);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, test);
        fz_drop_device(ctx, recorder);
    }
    fz_catch(ctx)
    {
        fz_drop_display_list(ctx, list);
        list = nullptr;
        error = fz_caught_message(ctx);
    }
    return list;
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

// Makes `buffer` hold at least `size` bytes. False when there is not enough memory.
bool Fit(std::vector<unsigned char>& buffer, size_t size)
{
    try {
        if (buffer.size() < size)
            buffer.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

fz_irect PixelBox(fz_rect bounds, float zoom)
{
    return fz_round_rect(fz_transform_rect(bounds, fz_scale(zoom, zoom)));
}

bool DrawPage(fz_context* ctx, fz_page* page, float zoom, fz_irect box, PagePixels& pixels, std::string& error)
{
    pixels.width = box.x1 - box.x0;
    pixels.height = box.y1 - box.y0;
    const size_t count = static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height);

    int isColour = 0;
    fz_display_list* list = Record(ctx, page, &isColour, error);
    if (!list)
        return false;
    bool drawn = false;
    pixels.colour = isColour != 0;
    if (!Fit(pixels.colour ? pixels.rgb : pixels.grey, pixels.colour ? 3 * count : count))
        error = "not enough memory";
    else if (!pixels.colour)
        drawn = Draw(ctx, list, zoom, box, fz_device_gray(ctx), pixels.grey.data(), error);
    else
        drawn = Draw(ctx, list, zoom, box, fz_device_rgb(ctx), pixels.rgb.data(), error);
    fz_drop_display_list(ctx, list);
    if (drawn && pixels.colour && greypixels::IsGrey(pixels.rgb.data(), pixels.width, pixels.height)) {
        if (!Fit(pixels.grey, count)) {
            error = "not enough memory";
            return false;
        }
        greypixels::KeepOneChannel(pixels.rgb.data(), count, pixels.grey.data());
        pixels.colour = false;
    }
    return drawn;
}

} // namespace pagedrawing
