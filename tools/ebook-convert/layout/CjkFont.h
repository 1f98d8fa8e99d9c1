// The faces for Han characters, kana, bopomofo and hangul, and the faces of last resort: every
// character that one of the converter's fonts can draw is drawn, and the PDF embeds the face.
#pragma once

#include <mupdf/fitz.h>

namespace installedfaces {
class BookFaces;
}

namespace cjkfont {

// Makes the layout of `ctx` draw Han, kana, bopomofo and hangul with Droid Sans Fallback
// whatever the language of the text. MuPDF's own choice depends on the language and is written
// as a font that is not embedded, in one Adobe character collection: characters that collection
// lacks (simplified Han under the Japanese one) would be lost.
//
// It also gives the layout its faces of last resort. MuPDF looks a character up in the element's
// font, then in one face for the script of the text around it, then in a few symbol faces; a
// character of another script (a katakana middle dot after Latin text, a tone mark after
// bopomofo, CJK angle brackets, box drawing, Extension A and B) ended as a .notdef box. The
// converter is linked with --wrap=fz_encode_character_with_fallback, so such a character is
// then looked up in LastResortFaces, in order; a supplementary ideograph (Extensions B to H) first
// in the faces of the installation that `book` makes for the book (InstalledFaces.h).
//
// With `book`, every character still drawn as a .notdef box is noted there, for a warning line.
// `book` is kept as the context's user pointer (fz_user_context), so it must outlive the layout.
void UseForLayout(fz_context* ctx, installedfaces::BookFaces* book = nullptr);

// The faces of last resort, by file name in the font pack, in the order they are tried.
extern const char* const LastResortFaces[];
extern const int LastResortCount;

} // namespace cjkfont
