// Drawing one page of a PDF into pixels: greyscale when the page has no colour, RGB otherwise.
#pragma once

#include "PixelMemory.h"

#include <mupdf/fitz.h>

#include <string>

namespace pagedrawing {

// The image of one page, in memory that stays with the worker from page to page, so that a
// book's pages reuse the same memory instead of each faulting in a new image.
struct PagePixels {
    pixelmemory::PixelMemory memory;
    unsigned char* samples = nullptr; // in `memory`: RGB when `colour`, one byte a pixel otherwise
    int width = 0;
    int height = 0;
    bool colour = false;
};

// The whole pixels of `bounds` (a page's box in points) drawn at `zoom` pixels per point.
fz_irect PixelBox(fz_rect bounds, float zoom);

// A page read once into a display list, with what drawing it needs to know.
struct RecordedPage {
    fz_display_list* list = nullptr;
    bool colour = false;   // something drawn on it has a colour that is not grey
    // It shows glyphs of a Type 3 font. Such a glyph is a little drawing of its own, which may
    // set its own colours whatever the text's colour says, and which may be drawn from the
    // document itself rather than from the list.
    bool showsType3 = false;
};

// Reads `page`, whose bounds are `bounds`, into a display list, with MuPDF's test device
// watching whether anything drawn has a colour. The document must not be in use by another
// thread. False, with the reason, on failure; the list is the caller's to drop.
bool RecordPage(fz_context* ctx, fz_page* page, fz_rect bounds, RecordedPage& recorded, std::string& error);

// Draws a recorded page at `zoom` into `pixels`, `box` being its page's PixelBox. A page is grey
// when every pixel of its RGB image would be a shade of grey: a page without colour is drawn
// straight into one byte a pixel, never in RGB; a page with Type 3 glyphs is drawn in RGB. What
// the test device calls colour (or a Type 3 glyph could colour) but leaves no
// coloured pixel (colour covered up, clipped away or too faint for 8 bits) is found in the RGB
// pixels and kept grey after all. False, with the reason, on failure.
bool DrawRecorded(fz_context* ctx, const RecordedPage& recorded, float zoom, fz_irect box, PagePixels& pixels,
                  std::string& error);

} // namespace pagedrawing
