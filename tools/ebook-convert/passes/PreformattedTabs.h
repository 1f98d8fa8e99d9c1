// Tabs in preformatted text. MuPDF 1.21 draws a tab as one space, so the columns of a table
// laid out with tabs ran together and code indented with tabs lost its indentation.
#pragma once

#include <string>

namespace preformattedtabs {

// How many columns apart the tab stops are, as in a terminal.
constexpr int TabWidth = 8;

// The markup with every tab inside <pre> (and the old <xmp>, <listing> and <plaintext>) written
// as the spaces up to the next tab stop. The columns are counted from the start of each line of
// the element's text: tags take none, a character reference one, and a character that takes no
// room of its own (a combining mark, a soft hyphen, a zero-width space or joiner) none.
std::string ExpandTabs(const std::string& markup);

} // namespace preformattedtabs
