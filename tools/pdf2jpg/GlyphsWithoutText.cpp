// The renderer draws glyphs by their ids and never extracts text, so the Unicode text of a
// font's glyphs is not read. MuPDF reads it with every font it loads: for the converter's fonts
// (Identity-H) it looks up every one of 65,536 codes in the font's ToUnicode map, and for a
// short book that was a twentieth of the renderer's time. The program is linked with
// --wrap=pdf_load_to_unicode, so MuPDF's font loading calls this instead and leaves the font
// without text; a glyph then carries the replacement character, which no drawing looks at.

#include <mupdf/pdf.h>

extern "C" void __wrap_pdf_load_to_unicode(fz_context*, pdf_document*, pdf_font_desc*, const char**, char*, pdf_obj*)
{
}
