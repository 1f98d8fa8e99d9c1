// Bytes and character references of a chapter that the layout would misread. MuPDF reads the
// markup as a C string, so a NUL byte ended the chapter's text there; and it drops the rest of a
// paragraph after a numeric reference without digits ("&#;").
#pragma once

#include <string>

namespace characterreferences {

// The markup without NUL bytes (as an HTML parser reads text, it ignores them), with each
// numeric character reference that has no digits written out as the text it is ("&#;" becomes
// "&amp;#;", shown as "&#;", as a browser shows it), and each one that names no character
// (0, beyond U+10FFFF, a surrogate) made U+FFFD. Style sheets inside the markup are left alone.
std::string Clean(const std::string& markup);

} // namespace characterreferences
