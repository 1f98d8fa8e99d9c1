// The passes over each chapter's markup that prepare its text for the layout.
#pragma once

#include "MobiBook.h"

namespace chaptertext {

// Sets the book's language and the writing direction on every chapter, and adds break
// opportunities where text could not otherwise wrap, so that every character lands inside the
// page's text area.
void PrepareChapters(mobibook::Book& book);

} // namespace chaptertext
