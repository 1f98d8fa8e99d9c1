// A MuPDF context for one job of the converter.
#pragma once

#include <mupdf/fitz.h>

namespace mupdfcontext {

// A new context that keeps MuPDF's own warnings and errors off stderr (the converter reports
// failures in its own words); null when there is not enough memory for one.
inline fz_context* NewQuiet(size_t maxStore)
{
    fz_context* ctx = fz_new_context(nullptr, nullptr, maxStore);
    if (ctx) {
        fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
        fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
    }
    return ctx;
}

} // namespace mupdfcontext
