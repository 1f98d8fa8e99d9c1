// Small pieces of markup that every decoder of a non-Mobipocket book writes the same way.
#pragma once

#include "MobiBook.h"

#include <string>
#include <vector>

namespace bookmarkup {

// A whole XHTML document around `body` (markup), titled `title` (text).
std::string Document(const std::string& title, const std::string& body, const std::string& head = "");

// The markup with `lang` and `dir` set on its <html> element where that has none of its own,
// so that the direction and line breaking of every chapter follow the book's language.
std::string WithLanguage(const std::string& markup, const std::string& lang, const std::string& dir);

// Adds a word processor document to `book` as chapter `name` holding `body`, then, when there are
// any, its notes as a chapter of their own after it; both in the book's language, with `head`.
void AddDocumentChapters(mobibook::Book& book, const std::string& name, const std::string& body,
                         const std::vector<std::string>& notes, const std::string& head);

} // namespace bookmarkup
