#include "CjkFont.h"

#include <mupdf/ucdn.h>

// The face as MuPDF's library carries it among its resources.
extern "C" const unsigned char _binary_resources_fonts_droid_DroidSansFallbackFull_ttf_start;
extern "C" const unsigned char _binary_resources_fonts_droid_DroidSansFallbackFull_ttf_end;

namespace cjkfont {

namespace {

bool IsDroidScript(int script)
{
    return script == UCDN_SCRIPT_HAN || script == UCDN_SCRIPT_HIRAGANA || script == UCDN_SCRIPT_KATAKANA
           || script == UCDN_SCRIPT_BOPOMOFO;
}

// MuPDF asks once per script and language and keeps the answer; every answer for these
// scripts is the same face, so the PDF embeds it once.
fz_font* LoadFallback(fz_context* ctx, int script, int, int, int, int)
{
    if (!IsDroidScript(script))
        return nullptr;
    const unsigned char* data = &_binary_resources_fonts_droid_DroidSansFallbackFull_ttf_start;
    const size_t size = &_binary_resources_fonts_droid_DroidSansFallbackFull_ttf_end - data;
    fz_buffer* buffer = fz_new_buffer_from_shared_data(ctx, data, size);
    fz_font* font = nullptr;
    fz_var(font);
    fz_try(ctx) font = fz_new_font_from_buffer(ctx, "DroidSansFallbackFull", buffer, 0, 0);
    fz_always(ctx) fz_drop_buffer(ctx, buffer);
    fz_catch(ctx) fz_rethrow(ctx);
    return font;
}

} // namespace

void UseForLayout(fz_context* ctx)
{
    fz_install_load_system_font_funcs(ctx, nullptr, nullptr, LoadFallback);
}

} // namespace cjkfont
