// Bounding how deeply a chapter's elements nest. MuPDF builds and lays out its boxes
// recursively, and thousands of nested lists, tables or spans overflow the stack; no real book
// needs more than a few dozen levels.
#pragma once

#include <string>

namespace nestinglimit {

constexpr int MaxDepth = 48;

// Below this depth, or inside this many lists and quotations, an element keeps no indentation of
// its own (side margins and padding, text indent): every level of a list or quotation indents,
// and a few dozen levels would push the text past the right edge of the page.
constexpr int IndentDepth = 16;
constexpr int IndentLevels = 6;

// True when a start tag `name` ends the open element `open` without its end tag, as an HTML
// parser reads it (<li> ends an open <li>, <tr> an open <td>, a block an open <p>, ...).
bool ImpliesEnd(const std::string& name, const std::string& open);

// The markup with every element deeper than MaxDepth flattened: its start and end tags are left
// out and its content stays where it was, inside the deepest element kept. End tags that HTML
// leaves out (</p>, </li>, </td>, ...) are taken as implied, as an HTML parser does. Elements
// deeper than that lose their side margins and padding (see IndentDepth).
//
// A cell or row outside any table, which the table pass makes a block of its own (a <div>), gets
// its end tag written out where the next cell or row, or the end tag of an element around it,
// ends it: a <div> ends neither the one before nor a <p> around it, and 8,000 stray cells became
// 8,000 nested blocks.
std::string Flatten(const std::string& markup);

} // namespace nestinglimit
