// Elements that a browser lays out as blocks and MuPDF 1.21 as inline: the sectioning elements
// of HTML5 and <center>, which its default style sheet lacks, and any element it does not know
// (a dictionary's <idx:entry>, <mbp:frameset>). Inline, the text after a block inside such an
// element was placed in front of that block: every pronunciation of a dictionary piled up at its
// start, each headword printed with the entry before.
#pragma once

#include <string>

namespace blockelements {

// The markup with a style sheet first in its head that makes the sectioning elements blocks,
// and with each inline or unknown element that holds a block (a paragraph, a heading, a div, ...)
// given the class BlockClass, which that style sheet makes a block. The book's own rules come
// after and may still say otherwise.
std::string MarkBlocks(const std::string& markup);

constexpr const char* BlockClass = "x-brindle-block";

} // namespace blockelements
