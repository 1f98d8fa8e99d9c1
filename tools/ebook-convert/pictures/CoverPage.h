// The cover as page 1: a book with a cover picture (EXTH 201) opens with a page that shows it,
// as large as the page's text area allows with its proportions kept, unless the book's first
// chapter already shows that picture.
#pragma once

#include "MobiBook.h"

namespace coverpage {

// Adds the cover page in front of the book's chapters when the book asks for one.
void AddCoverPage(mobibook::Book& book);

} // namespace coverpage
