// The text of a PalmDOC book (type TEXtREAd, no Mobipocket header). Mobipocket-era books often
// hold HTML there, laid out like Mobipocket 6 markup, with their pictures in the records that
// follow the text, referenced as <img src="BMP" recindex="00001"> (1: the first of those records).
#pragma once

#include <string>
#include <vector>

namespace mobibook {

// True when the text is HTML markup rather than plain text: it opens with <html> or a document
// type, or holds at least three tags of HTML elements.
bool LooksLikeMarkup(const std::string& text);

// Points every <img recindex="N"> of `markup` at names[N - 1] (its src attribute replaced); a
// picture without a name (no such record, or not a picture) loses its src and is not drawn.
std::string LinkRecordPictures(const std::string& markup, const std::vector<std::string>& names);

} // namespace mobibook
