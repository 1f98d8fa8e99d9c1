// The rules of a book's style sheets that can style nothing in it. MuPDF matches every rule of a
// sheet against every element of every piece of markup it lays out, and parses the sheet again for
// each piece: a 6 MB sheet of classes the book never uses cost its size times the book's. A rule
// whose every selector names a class, an id or an element that appears nowhere in the book's
// markup is left out of the sheet, once for the book, after the chapters' own passes (which add
// classes and elements of their own).
#pragma once

#include <string>
#include <unordered_set>

namespace unusedstylerules {

// The names the markup of a book uses, as MuPDF compares them with a selector's: element names
// (kept in lower case, and compared so, since the HTML parser writes them so and an XHTML chapter
// may not), and the words of class attributes and the ids, in their own case, with character
// references written out. A class or id value holding a reference that is not written out leaves
// its kind unknown, and no rule is left out for naming one.
struct BookNames {
    std::unordered_set<std::string> elements;
    std::unordered_set<std::string> classes;
    std::unordered_set<std::string> ids;
    bool classesKnown = true;
    bool idsKnown = true;
};

// Adds the names of one chapter's markup to `names`.
void AddNames(const std::string& markup, BookNames& names);

// Whether the selector (one of a comma list: `div.note > p`, `#x`, `a:hover`) might match an
// element of a book that uses `names`: false only when one of its compound parts names a class,
// an id or an element the book does not have. A part that is not understood (escaped
// characters, namespaces, a syntax MuPDF reads some other way) might match.
bool MightMatch(const std::string& selector, const BookNames& names);

// The sheet without the rules whose every selector cannot match (see MightMatch). At-rules
// (@font-face, @page, @media blocks), comments and every kept rule stay as they are, in their
// order. From the first thing the layout's CSS parser would read differently from its rules
// (stray characters, nested braces in a rule, a string or comment that does not end), the rest of
// the sheet is kept as it is.
std::string LeaveOutUnusedRules(const std::string& css, const BookNames& names);

} // namespace unusedstylerules
