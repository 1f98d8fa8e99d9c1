// A small writer of Mobipocket 6 books: one HTML text, its pictures, title, author and
// language. Used for the installation's sample books and for test fixtures.
#pragma once

#include <string>
#include <vector>

namespace mobiwrite {

struct MobiBookSource {
    std::string title;
    std::string author;
    std::string language = "en";      // as in EXTH 524: "en", "de", "fr", ...
    std::string html;                 // UTF-8; pictures as <img recindex="00001"> (1 = first picture)
    std::vector<std::string> pictures; // JPEG, GIF or PNG bytes, in recindex order
    bool compress = true;             // PalmDOC compression of the text records
    int cover = -1;                   // index into `pictures` of the cover (EXTH 201), -1: none
    bool palmDoc = false;             // a PalmDOC book (type TEXtREAd): no MOBI header, no EXTH,
                                      // the text in Windows-1252
};

// The bytes of a Mobipocket 6 file holding `book`, or of a PalmDOC file (`palmDoc`): record 0
// then holds the PalmDOC header only, and the pictures follow the text records, numbered from
// the first record after the text as Mobipocket-era readers number them.
std::string WriteMobi(const MobiBookSource& book);

// Replaces every <img src="NAME"> of `html` by <img recindex="NNNNN">, numbering pictures in the
// order they first appear; `names` receives the picture names in that order.
std::string NumberPictures(const std::string& html, std::vector<std::string>& names);

// PalmDOC (LZ77) compression of one text record of at most 4096 bytes.
std::string PalmDocCompress(const std::string& text);

} // namespace mobiwrite
