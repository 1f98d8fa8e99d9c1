// Small pieces of markup that every decoder of a non-Mobipocket book writes the same way.
#pragma once

#include <string>

namespace bookmarkup {

// A whole XHTML document around `body` (markup), titled `title` (text).
std::string Document(const std::string& title, const std::string& body, const std::string& head = "");

// The markup with `lang` and `dir` set on its <html> element where that has none of its own,
// so that the direction and line breaking of every chapter follow the book's language.
std::string WithLanguage(const std::string& markup, const std::string& lang, const std::string& dir);

} // namespace bookmarkup
