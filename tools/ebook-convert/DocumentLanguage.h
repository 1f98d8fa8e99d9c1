// The language and writing direction of a chapter, set where MuPDF's layout reads them.
#pragma once

#include <string>

namespace documentlanguage {

// True for the languages written right to left: Arabic, Hebrew, Persian, Urdu, Yiddish,
// Pashto, Sindhi, Central Kurdish, Divehi ("ar", "he-IL", "fa_IR", ...).
bool IsRightToLeft(const std::string& language);

// Returns `markup` with `lang` and `dir` on its <body> where the body has none. The language is
// the one on <html>, else `bookLanguage`. The direction is the one on <html> (which MuPDF does
// not read there), else right to left for a right-to-left language, else "auto": each paragraph
// then takes the direction of its first strong character, and a paragraph or block with its
// own `dir` keeps it. Markup without a <body> tag is returned unchanged.
std::string MarkDocumentLanguage(const std::string& markup, const std::string& bookLanguage);

} // namespace documentlanguage
