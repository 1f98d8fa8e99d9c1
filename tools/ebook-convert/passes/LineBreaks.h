// Break opportunities in text that the layout could not otherwise wrap: Thai, Lao, Khmer and
// Myanmar, written without spaces between words, and runs of characters too long for a line.
#pragma once

#include <map>
#include <string>
#include <vector>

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

// ---- Tokens too wide for their box ------------------------------------------------------

// The character counts above are guesses made without the layout: a token that fits the page
// may still run past the edge of a narrow box (code in an indented box, a name in a table cell,
// a large heading). The layout finds those by marking every token, laying the markup out, and
// asking where each marked token was placed (see BookLayout.cpp); it then breaks only those.

// A token: a run of at least two characters of text with no break opportunity in it (no space,
// hyphen, zero-width space or soft hyphen, and no tag), as bytes [begin, end) of the markup.
struct Token {
    size_t begin;
    size_t end;
    size_t characters;
    bool preformatted; // inside a pre element
};

// The tokens of the body text of `markup` (head, scripts, style sheets and comments aside).
std::vector<Token> FindTokens(const std::string& markup);

// The element name and id prefix that MarkTokens wraps token N in (<bwtok id="bwtokN">): an
// unknown element, which lays out inline and no style sheet of a book selects.
extern const char* const TokenElement;

// `markup` with each of `tokens` wrapped in a TokenElement whose id carries its index.
std::string MarkTokens(const std::string& markup, const std::vector<Token>& tokens);

// The index of the token an id written by MarkTokens names; false for any other id.
bool TokenIndex(const char* id, size_t& index);

// `markup` with a break opportunity every `piece` characters inside each token of `pieces`
// (token index to characters per piece): a soft hyphen inside a word of Latin, Greek or
// Cyrillic letters outside preformatted text, a zero-width space anywhere else. No break goes
// before a mark or joiner, after a zero-width joiner or after a virama, so that a cluster or
// conjunct is drawn whole.
std::string BreakTokens(const std::string& markup, const std::vector<Token>& tokens,
                        const std::map<size_t, size_t>& pieces);

} // namespace linebreaks
