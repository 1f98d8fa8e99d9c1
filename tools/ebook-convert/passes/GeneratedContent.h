// Generated content, which MuPDF 1.21 does not draw: the text of `content` in ::before and
// ::after rules (a "Note: " before each note, brackets around references) written into the
// markup.
#pragma once

#include "MobiBook.h"
#include "StyleRules.h"

#include <string>
#include <vector>

namespace generatedcontent {

// The markup with the strings of the `content` of each ::before (::after) rule that applies to
// an element written just after its start tag (before its end tag), for rules of <style>
// elements and linked style sheets with simple selectors (see StyleRules.h). `open-quote` and
// `close-quote` give curly quotes; counters, attributes and pictures are left out. A <q> that no
// rule gives content has curly quotation marks around it, as in a browser (single ones inside
// double ones).
std::string Apply(const std::string& markup, const std::vector<mobibook::BookFile>& files,
                  stylerules::SheetCache* sheets = nullptr);

} // namespace generatedcontent
