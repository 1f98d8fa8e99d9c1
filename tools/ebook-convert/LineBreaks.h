// Break opportunities in text that the layout could not otherwise wrap: Thai, Lao, Khmer and
// Myanmar, written without spaces between words, and runs of characters too long for a line.
#pragma once

#include <string>

namespace linebreaks {

// Returns `markup` with a zero-width space at every word boundary of Thai, Lao, Khmer and
// Myanmar text (found with ICU's dictionary-based line breaker), and with a break opportunity
// every few characters in any run of more than RunLimit characters without one: a soft hyphen
// inside a word of letters, a zero-width space in other runs and in preformatted text. Spaces,
// hyphens and block elements end a run; inline elements do not. Tags, comments, the head,
// scripts and style sheets are copied unchanged.
std::string AddLineBreaks(const std::string& markup);

// A run without a break opportunity longer than RunLimit characters (WordLimit for a word of
// letters, which fits a line of running text and is better left whole) gets one every
// RunPiece characters: at the largest heading size a piece of RunPiece characters still fits
// the line.
constexpr size_t RunLimit = 20;
constexpr size_t WordLimit = 30;
constexpr size_t RunPiece = 10;

} // namespace linebreaks
