// Numbered lists numbered as the book numbers them. MuPDF 1.21 numbers the items of an <ol> from 1
// whatever its start attribute or an item's value attribute says, reads no type attribute, and
// counts the items of a bullet list nested in a numbered one with the numbered one's own: after an
// item with a two-item bullet list inside, the next item was numbered 4, not 2.
#pragma once

#include <string>

namespace listnumbers {

// The empty items put before a list's items to number them on, most for one list.
constexpr int MostSkipped = 1000;

// The markup with:
// - a numbered list that starts later (start="5") given empty items of no height before its
//   first, which MuPDF counts and draws nothing for; an item with a value past the count given as
//   many before it as it skips (at most MostSkipped for a list, and a bounded number for the
//   chapter; a list that counts down or starts below 1 keeps MuPDF's numbers);
// - a bullet list (ul, menu, dir) inside a numbered list wrapped in an <ol> of no margin, padding
//   or border, which MuPDF counts apart;
// - when a list has a type attribute, a style sheet first in the head that reads it (a, A, i, I;
//   disc, circle, square), which the book's own rules come after.
// `unkept`, when given, is added the number of lists whose numbers stay MuPDF's, in part or whole.
std::string Rewrite(const std::string& markup, int* unkept = nullptr);

} // namespace listnumbers
