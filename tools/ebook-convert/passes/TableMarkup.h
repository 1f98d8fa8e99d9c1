// Rewriting tables into the markup that MuPDF lays out as tables. MuPDF 1.21 loses or misplaces
// the cells of some tables: a table styled display:block puts its rows outside any table (the
// cells pile up in a corner), a table inside a table cell is drawn at the page's corner, the
// border attribute, colspan and rowspan are ignored, and the caption comes after the rows.
#pragma once

#include <string>

namespace tablemarkup {

// The markup with its tables rewritten:
// - the display property is taken out of the inline style of table elements (unless it hides
//   them), so that a table is laid out as a table;
// - a table with a border attribute other than 0 gets that border, and its cells one of 1px,
//   as CSS borders;
// - a cell spanning columns or rows (colspan, rowspan), which MuPDF does not read, gets empty
//   cells standing in for the columns it spans after it and in the rows below it, so that the
//   cells after it and below it stay in their columns, and the width of its columns for its text;
// - a caption becomes a centred block just before its table;
// - a table inside another table becomes plain blocks (a row per block, the cells one after the
//   other), so that its text stays in reading order.
std::string Rewrite(const std::string& markup);

} // namespace tablemarkup
