// Bytes and character references of a chapter that the layout would misread. MuPDF reads the
// markup as a C string, so a NUL byte ended the chapter's text there; and it decodes references
// twice, so that the text "&#;" (written "&#;" or "&amp;#;") lost the rest of its paragraph.
#pragma once

#include <string>

namespace characterreferences {

// The markup without NUL bytes (as an HTML parser reads text, it ignores them), with each
// numeric character reference that has no digits written out as the text it is ("&#;" is shown
// as "&#;", as a browser shows it), each one that names no character (0, beyond U+10FFFF, a
// surrogate) made U+FFFD, and an invisible word joiner (U+2060) after each ampersand of the text
// that is followed by a letter or '#': MuPDF 1.21 decodes the text a second time, and printed
// "&amp;lt;" as "<". Tags, style sheets and scripts keep their text, less its NUL bytes. An end
// tag without a name ("</>"), which an HTML parser ignores, is left out: MuPDF 1.21 crashed on
// it before an element it does not know ("</><n>").
std::string Clean(const std::string& markup);

} // namespace characterreferences
