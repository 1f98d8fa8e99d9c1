// Comic archives (CBZ, CBR, CB7: a ZIP, RAR or 7z archive of pictures): every picture a page
// of its own, in natural order of the member names (page2 before page10), as large as the page
// allows with its proportions kept.
#pragma once

#include "MobiBook.h"

#include <string>
#include <vector>

namespace comicbook {

mobibook::Status Decode(const std::string& bytes, mobibook::Book& book, std::string& reason);

// True when `a` comes before `b` in natural order: runs of digits compare as numbers, the rest
// without regard to case.
bool NaturalLess(const std::string& a, const std::string& b);

} // namespace comicbook
