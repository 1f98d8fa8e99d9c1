#include "CjkFont.h"

#include "FontPack.h"
#include "InstalledFaces.h"

#include <mupdf/ucdn.h>

namespace cjkfont {

const char* const LastResortFaces[] = {
    // Ideographic punctuation, kana marks and fullwidth forms amid other scripts ("A・B ー C").
    "DroidSansFallback.ttf",
    // Latin, Greek, Cyrillic and spacing modifier letters amid other scripts (the tone marks
    // ˊ ˋ after bopomofo).
    "NotoSerif-Regular.otf",
    // The CJK angle and white square brackets 〈 〉 〚 〛, which Droid Sans Fallback lacks.
    "NotoSansYi-Regular.otf",
    // Box drawing and block elements, in a face of 340 KB that a PDF embeds whole rather than
    // Unifont's 5 MB (and that suits the code listings they mostly stand in).
    "DejaVuSansMono.ttf",
    // Every other character of the Basic Multilingual Plane: CJK Extension A, ...
    "unifont.otf",
    // Beyond it: historic scripts, symbols (and 303 characters of CJK Extension B, for a book laid
    // out without the faces of the installation, which come first for those).
    "unifont_upper.otf",
};
const int LastResortCount = sizeof LastResortFaces / sizeof LastResortFaces[0];

namespace {

const char* const CjkFace = "DroidSansFallback.ttf";

// MuPDF keeps the fallback face of each script in its context, for scripts up to 255; the faces
// of last resort take script numbers that Unicode does not use, so MuPDF keeps and drops them
// with the context like the others.
constexpr int LastResortScript = 240;
static_assert(UCDN_LAST_SCRIPT + 5 < LastResortScript, "script numbers MuPDF uses itself");

bool IsCjkScript(int script)
{
    return script == UCDN_SCRIPT_HAN || script == UCDN_SCRIPT_HIRAGANA || script == UCDN_SCRIPT_KATAKANA
           || script == UCDN_SCRIPT_BOPOMOFO || script == UCDN_SCRIPT_HANGUL;
}

fz_font* FaceFromPack(fz_context* ctx, const char* file)
{
    int size = 0;
    const unsigned char* data = fontpack::Font(file, &size);
    return data ? fz_new_font_from_memory(ctx, nullptr, data, size, 0, 0) : nullptr;
}

// MuPDF asks once per script (and language, for Han) and keeps the answer. Every answer for the
// CJK scripts is the same face, so the PDF embeds it once.
fz_font* LoadFallback(fz_context* ctx, int script, int, int, int, int)
{
    if (IsCjkScript(script))
        return FaceFromPack(ctx, CjkFace);
    const int lastResort = script - LastResortScript;
    if (lastResort >= 0 && lastResort < LastResortCount)
        return FaceFromPack(ctx, LastResortFaces[lastResort]);
    return nullptr;
}

// Characters that are never drawn: controls, format characters (joiners, marks of direction),
// private use (meaningful only with the book's own font) and unassigned code points. A face of
// last resort would draw a visible picture of their code.
bool IsDrawable(int unicode)
{
    switch (ucdn_get_general_category(static_cast<uint32_t>(unicode))) {
    case UCDN_GENERAL_CATEGORY_CC:
    case UCDN_GENERAL_CATEGORY_CF:
    case UCDN_GENERAL_CATEGORY_CO:
    case UCDN_GENERAL_CATEGORY_CN:
    case UCDN_GENERAL_CATEGORY_CS:
        return false;
    default:
        return true;
    }
}

// Whether a character without a glyph shows as a box: controls and format characters are left
// out by the shaping (HarfBuzz hides them), a private-use or unassigned one is a visible box.
bool ShowsAsBox(int unicode)
{
    switch (ucdn_get_general_category(static_cast<uint32_t>(unicode))) {
    case UCDN_GENERAL_CATEGORY_CC:
    case UCDN_GENERAL_CATEGORY_CF:
    case UCDN_GENERAL_CATEGORY_CS:
        return false;
    default:
        return true;
    }
}

} // namespace

void UseForLayout(fz_context* ctx, installedfaces::BookFaces* book)
{
    fz_install_load_system_font_funcs(ctx, nullptr, nullptr, LoadFallback);
    fz_set_user_context(ctx, book);
}

} // namespace cjkfont

// MuPDF's own lookup first; when it finds nothing, the faces of last resort. (The faces come
// from the hook above, so a context that did not ask for them gets none.)
extern "C" int __real_fz_encode_character_with_fallback(fz_context* ctx, fz_font* font, int unicode, int script,
                                                         int language, fz_font** out);

extern "C" int __wrap_fz_encode_character_with_fallback(fz_context* ctx, fz_font* font, int unicode, int script,
                                                         int language, fz_font** out)
{
    const int glyph = __real_fz_encode_character_with_fallback(ctx, font, unicode, script, language, out);
    if (glyph > 0)
        return glyph;
    auto* book = static_cast<installedfaces::BookFaces*>(fz_user_context(ctx));
    if (!cjkfont::IsDrawable(unicode)) {
        if (book && cjkfont::ShowsAsBox(unicode))
            book->NoteBox(unicode);
        return glyph;
    }
    if (book && installedfaces::IsSupplementaryIdeograph(unicode)) {
        const int found = book->Encode(ctx, unicode, out);
        if (found > 0)
            return found;
    }
    for (int i = 0; i < cjkfont::LastResortCount; ++i) {
        fz_font* face = fz_load_fallback_font(ctx, cjkfont::LastResortScript + i, FZ_LANG_UNSET, 1, 0, 0);
        const int found = face ? fz_encode_character(ctx, face, unicode) : 0;
        if (found > 0) {
            *out = face;
            return found;
        }
    }
    if (book)
        book->NoteBox(unicode);
    return glyph;
}
