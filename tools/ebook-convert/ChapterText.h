// The passes over each chapter's markup that prepare its text for the layout.
#pragma once

#include "MobiBook.h"

namespace chaptertext {

// Sets the writing direction of every chapter from its markup and the book's language, adds
// break opportunities where text could not otherwise wrap, and lets text that the style sheets
// keep on one line wrap: every character lands inside the page's text area.
void PrepareChapters(mobibook::Book& book);

} // namespace chaptertext
