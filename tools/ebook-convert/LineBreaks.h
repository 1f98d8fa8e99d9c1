// Break opportunities in text that the layout could not otherwise wrap: Thai, Lao, Khmer and
// Myanmar, written without spaces between words, and runs of characters too long for a line.
#pragma once

#include <string>

namespace linebreaks {

// Returns `markup` with a zero-width space at every word boundary of Thai, Lao, Khmer and
// Myanmar text (found with ICU's dictionary-based line breaker), and with a break opportunity
// every few characters in any run without one that is longer than a line surely holds (see
// Limits): a soft hyphen inside a word of letters, a zero-width space in other runs and in
// preformatted text; words joined by no-break spaces are broken between words first. Spaces,
// hyphens and block elements end a run; inline elements do not. A character reference is never
// broken. Tags, comments, the head,
// scripts and style sheets are copied unchanged.
std::string AddLineBreaks(const std::string& markup);

// How many characters a line surely holds, so that a run of characters without a break
// opportunity is broken only when it is longer: `word` for a word of letters, `run` for any
// other run (an address, a name in code). Lines of the 360-point text area hold about 60
// characters of 12-point text, 50 of preformatted (monospaced) text, and 30 at the size of the
// largest headings (h1 to h3).
struct Limits {
    size_t word;
    size_t run;
};
constexpr Limits RunningText{36, 30};
constexpr Limits Heading{30, 20};
constexpr Limits Preformatted{45, 45};

// A run too long for a line gets a break opportunity every RunPiece characters: at the largest
// heading size a piece of RunPiece characters still fits the line.
constexpr size_t RunPiece = 10;

} // namespace linebreaks
