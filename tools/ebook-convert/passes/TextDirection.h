// The writing direction of a chapter's paragraphs, set where MuPDF's layout reads it.
#pragma once

#include <string>

namespace textdirection {

// True for the languages written right to left: Arabic, Hebrew, Persian, Urdu, Yiddish,
// Pashto, Sindhi, Central Kurdish, Divehi ("ar", "he-IL", "fa_IR", ...).
bool IsRightToLeft(const std::string& language);

// Returns `markup` with a `dir` on its <body> where the body has none: the one on <html> (which
// MuPDF does not read there); else right to left when the language (on <html> or <body>, else
// `bookLanguage`) is written right to left; else "auto", with which each paragraph takes the
// direction of its first strong character. A paragraph or block with its own `dir` keeps it.
// Markup without a <body> tag is returned unchanged.
std::string MarkTextDirection(const std::string& markup, const std::string& bookLanguage);

} // namespace textdirection
