// text-transform, which MuPDF 1.21 does not apply: the text itself is written in capitals (or
// small letters, or with each word capitalised) where the book's style asks for it.
#pragma once

#include "MobiBook.h"
#include "StyleRules.h"

#include <string>
#include <vector>

namespace texttransform {

// The markup with the text of each element whose style says `text-transform: uppercase`,
// `lowercase` or `capitalize` (in its style attribute, or in a rule of a <style> element or of a
// style sheet the markup links, whose selector is an element name, a class or both: `h2`, `.sc`,
// `span.sc`) transformed, inherited as CSS inherits it. Character references and tags are left
// as they are. Rules with other selectors are not read.
std::string Apply(const std::string& markup, const std::vector<mobibook::BookFile>& files,
                  stylerules::SheetCache* sheets = nullptr);

} // namespace texttransform
