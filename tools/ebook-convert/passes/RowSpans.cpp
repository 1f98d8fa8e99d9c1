#include "RowSpans.h"

#include "MarkupTags.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <strings.h>
#include <vector>

namespace rowspans {

namespace {

// HTML's own bounds on spans, and the columns of a table that are kept track of.
constexpr long MaxColumnSpan = 1000;
constexpr long MaxRowSpan = 65534;
constexpr size_t MaxColumns = 1000;

// The longest style attribute an empty cell copies from the cell it stands in for: a book's
// huge attribute is not copied into every row.
constexpr size_t MaxCopiedStyle = 256;

// A column of the open row group: how many more rows a cell above reaches into, and the empty
// cell that takes its place in them.
struct Column {
    long rows = 0;
    std::string cell;
};

struct Table {
    std::vector<Column> columns;
    size_t column = 0; // of the open row, where its next cell goes
    bool rowOpen = false;
    std::string spannedAcross; // the empty cells for the columns the last cell spans after its own
};

long Number(const std::string& markup, const markuptags::Tag& tag, const char* name, long none)
{
    markuptags::Attribute found;
    if (!markuptags::FindAttribute(markup, tag.begin, tag.end, name, found))
        return none;
    return std::strtol(found.value.c_str(), nullptr, 10);
}

} // namespace

std::string FillSpannedCells(const std::string& markup)
{
    bool any = false;
    for (size_t at = markup.find_first_of("rR"); at != std::string::npos && !any; at = markup.find_first_of("rR", at + 1))
        any = strncasecmp(markup.c_str() + at, "rowspan", 7) == 0;
    for (size_t at = markup.find_first_of("cC"); at != std::string::npos && !any; at = markup.find_first_of("cC", at + 1))
        any = strncasecmp(markup.c_str() + at, "colspan", 7) == 0;
    if (!any)
        return markup;

    std::string out;
    size_t copied = 0;
    std::vector<Table> tables;
    // The cells put in add at most as much as the markup holds: a table of cells spanning
    // hundreds of columns or thousands of rows each keeps its columns only up to there.
    size_t added = 0;
    bool full = false;
    auto insert = [&](size_t at, const std::string& text) {
        if (text.empty())
            return;
        if (added + text.size() > markup.size()) {
            full = true;
            return;
        }
        added += text.size();
        out.append(markup, copied, at - copied);
        out += text;
        copied = at;
    };
    // The cells spanned from above that come before the open row's next cell; at the row's end,
    // all the rest, with plain empty cells in the gaps before them.
    auto spanned = [&](Table& t, bool rowEnd) {
        std::string cells = t.spannedAcross;
        t.spannedAcross.clear();
        size_t last = t.column;
        if (rowEnd)
            for (size_t c = t.column; c < t.columns.size(); ++c)
                if (t.columns[c].rows > 0)
                    last = c + 1;
        while (t.column < t.columns.size() && (t.columns[t.column].rows > 0 || t.column < last)
               && added + cells.size() <= markup.size()) {
            Column& c = t.columns[t.column++];
            if (c.rows > 0) {
                cells += c.cell;
                --c.rows;
            } else {
                cells += "<td></td>";
            }
        }
        return cells;
    };
    auto endRow = [&](size_t at) {
        Table& t = tables.back();
        if (t.rowOpen)
            insert(at, spanned(t, true));
        t.rowOpen = false;
        t.column = 0;
        t.spannedAcross.clear();
    };

    markuptags::Tag tag;
    for (size_t pos = 0; !full && markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        const std::string& name = tag.name;
        if (name == "table") {
            if (!tag.closing) {
                tables.emplace_back();
            } else if (!tables.empty()) {
                endRow(tag.begin);
                tables.pop_back();
            }
            continue;
        }
        if (tables.empty())
            continue;
        Table& t = tables.back();
        if (name == "thead" || name == "tbody" || name == "tfoot") {
            endRow(tag.begin);
            t.columns.clear();
        } else if (name == "tr") {
            endRow(tag.begin);
            t.rowOpen = !tag.closing;
        } else if ((name == "td" || name == "th") && !tag.closing) {
            t.rowOpen = true;
            insert(tag.begin, spanned(t, false));
            if (t.column >= MaxColumns)
                continue;
            const size_t span = std::min(static_cast<size_t>(std::clamp(Number(markup, tag, "colspan", 1), 1L, MaxColumnSpan)),
                                         MaxColumns - t.column);
            long rows = std::min(Number(markup, tag, "rowspan", 1), MaxRowSpan);
            if (rows == 0)
                rows = MaxRowSpan;
            rows = std::max(rows, 1L);
            std::string cell = "<" + name;
            markuptags::Attribute style;
            if (markuptags::FindAttribute(markup, tag.begin, tag.end, "style", style) && style.end - style.start <= MaxCopiedStyle)
                cell += markup.substr(style.start, style.end - style.start);
            cell += "></" + name + ">";
            if (t.columns.size() < t.column + span)
                t.columns.resize(t.column + span);
            for (size_t c = t.column; c < t.column + span; ++c)
                t.columns[c] = {rows - 1, rows > 1 ? cell : std::string()};
            t.column += span;
            for (size_t c = 1; c < span; ++c)
                t.spannedAcross += cell;
        }
    }
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace rowspans
