// The face for Han characters and kana: one font that covers them whatever the language of the
// text, and that the PDF writer embeds.
#pragma once

#include <mupdf/fitz.h>

namespace cjkfont {

// Makes the layout of `ctx` draw Han, kana and bopomofo with the built-in Droid Sans Fallback
// face whatever the language of the text. MuPDF's own choice depends on the language and is
// written as a font that is not embedded, in one Adobe character collection: characters that
// collection lacks (simplified Han under the Japanese one) would be lost. Hangul, which Droid
// Sans Fallback lacks, keeps MuPDF's choice: the Korean collection holds every syllable, and the
// page renderer draws it with the Source Han Serif face built into MuPDF.
void UseForLayout(fz_context* ctx);

} // namespace cjkfont
