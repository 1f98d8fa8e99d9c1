// Cells that span rows or columns. MuPDF 1.21 ignores rowspan and colspan: the cells of each row
// below a cell that spans it move left into the columns that cell holds, and so do the cells
// after one that spans columns, so a table reads with its cells under the wrong headings.
#pragma once

#include <string>

namespace rowspans {

// The markup with an empty cell, in the style of the spanning cell, in each column a cell spans
// beyond its own: after it in its row, and in each row below it reaches down into, where its
// columns are. Every cell then stays in its column; a spanning cell's text stays in its first. A span ends with its row group (thead, tbody, tfoot) or table, as in HTML; one
// of rowspan="0" reaches the group's end.
std::string FillSpannedCells(const std::string& markup);

} // namespace rowspans
