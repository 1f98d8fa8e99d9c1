#include "TableMarkup.h"

#include "MarkupTags.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tablemarkup {

namespace {

bool IsTablePart(const std::string& name)
{
    return name == "table" || name == "tr" || name == "td" || name == "th" || name == "tbody" || name == "thead"
        || name == "tfoot" || name == "caption";
}

// The value of attribute `name` in a start tag, or `missing` when the tag has none.
std::string Attribute(const std::string& tag, const char* name, const char* missing)
{
    size_t begin = 0, end = 0;
    return markuptags::FindAttribute(tag, name, begin, end) ? tag.substr(begin, end - begin) : std::string(missing);
}

// The start tag without "display: ..." in its style attribute; display:none stays.
std::string WithoutDisplay(const std::string& tag)
{
    size_t begin = 0, end = 0;
    if (!markuptags::FindAttribute(tag, "style", begin, end))
        return tag;
    std::string style = tag.substr(begin, end - begin);
    for (char& c : style)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const size_t at = style.find("display");
    if (at == std::string::npos)
        return tag;
    size_t stop = style.find(';', at);
    stop = stop == std::string::npos ? style.size() : stop + 1;
    if (style.find("none", at) < stop)
        return tag;
    return tag.substr(0, begin + at) + tag.substr(begin + stop);
}

// The tag renamed to `name`, attributes kept.
std::string Renamed(const std::string& tag, const markuptags::Tag& parsed, const char* name)
{
    const size_t nameAt = parsed.closing ? 2 : 1;
    return tag.substr(0, nameAt) + name + tag.substr(nameAt + parsed.name.size());
}

bool IsBlock(const std::string& name)
{
    static const char* const names[] = {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "dl", "dt",
                                        "dd", "blockquote", "pre", "center", "section", "article", "header",
                                        "footer", "aside", "nav", "figure", "figcaption", "address"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// The columns a cell spans at most: a wider span is read as this one.
constexpr int MostColumnsSpanned = 64;

// The columns (colspan) or rows (rowspan) the cell with start tag `tag` spans.
int Span(const std::string& tag, const char* name, int most)
{
    return std::clamp(atoi(Attribute(tag, name, "1").c_str()), 1, most);
}

// Which columns of the rows of a table cells spanning rows from above take. MuPDF 1.21 reads no
// colspan or rowspan: it puts each cell into the next column, so a row under a cell spanning
// two rows had its cells one column to the left, and the cells after a cell spanning two columns
// too. Empty cells stand in for the columns spanned.
struct SpannedRows {
    std::vector<int> below; // for each column: how many more rows a cell above takes it for

    // Starts a row: the columns taken in it.
    std::vector<bool> Row()
    {
        std::vector<bool> taken(below.size());
        for (size_t c = 0; c < below.size(); ++c)
            if (below[c] > 0) {
                taken[c] = true;
                --below[c];
            }
        return taken;
    }

    // A cell at `column` spanning `columns` and `rows`.
    void Cell(int column, int columns, int rows)
    {
        if (below.size() < static_cast<size_t>(column + columns))
            below.resize(column + columns);
        for (int c = column; c < column + columns; ++c)
            below[c] = std::max(below[c], rows - 1);
    }
};

struct Table {
    bool flat;            // inside another table: laid out as lines of its cell
    bool bordered;        // border attribute other than 0
    size_t startInOut;    // where its start tag begins in the output
    int openCells;        // its cells open at this point
    int columns = 1;      // the most cells of any of its rows, with the columns spanned
    int column = 0;       // the column of the current row that comes next
    bool content = false; // the content block of a cell is open
    std::string padding;  // of its cells
    std::string width;    // the width its style gives it, if any
    SpannedRows spans;    // the columns taken by cells spanning rows
    std::vector<bool> taken; // in the current row
    int owed = 0;         // empty cells owed after the open cell, for the columns it spans
};

// The columns of the table whose start tag ends at `from`: the most cells of a row, counting the
// columns and rows they span. Cells of tables inside it are not its own.
int Columns(const std::string& markup, size_t from)
{
    int depth = 1, most = 1, column = 0;
    SpannedRows spans;
    std::vector<bool> taken;
    markuptags::Tag tag;
    for (size_t pos = from; depth > 0 && markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.name == "table" && !tag.selfClosing) {
            depth += tag.closing ? -1 : 1;
        } else if (depth == 1 && !tag.closing && tag.name == "tr") {
            column = 0;
            taken = spans.Row();
        } else if (depth == 1 && !tag.closing && (tag.name == "td" || tag.name == "th")) {
            while (static_cast<size_t>(column) < taken.size() && taken[column])
                ++column;
            const std::string text = markup.substr(tag.begin, tag.end - tag.begin);
            const int columns = Span(text, "colspan", MostColumnsSpanned);
            spans.Cell(column, columns, Span(text, "rowspan", 1 << 16));
            column += columns;
            most = std::max(most, column);
        }
    }
    return most;
}

// The value of CSS property `name` in the style attribute of `tag`, or "" (a property whose name
// only ends so, such as border-width for width, does not count).
std::string StyleValue(const std::string& tag, const std::string& name)
{
    size_t begin = 0, end = 0;
    if (!markuptags::FindAttribute(tag, "style", begin, end))
        return {};
    std::string style = tag.substr(begin, end - begin);
    for (char& c : style)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (size_t at = style.find(name); at != std::string::npos; at = style.find(name, at + 1)) {
        const bool starts = at == 0 || style[at - 1] == ';' || isspace(static_cast<unsigned char>(style[at - 1]));
        size_t colon = at + name.size();
        while (colon < style.size() && isspace(static_cast<unsigned char>(style[colon])))
            ++colon;
        if (!starts || colon >= style.size() || style[colon] != ':')
            continue;
        const size_t stop = std::min(style.find(';', colon), style.size());
        std::string value = style.substr(colon + 1, stop - colon - 1);
        while (!value.empty() && isspace(static_cast<unsigned char>(value.back())))
            value.pop_back();
        while (!value.empty() && isspace(static_cast<unsigned char>(value.front())))
            value.erase(0, 1);
        return value.find_first_of("\"'<>") == std::string::npos ? value : std::string();
    }
    return {};
}

// The padding of a table's cells: its cellpadding attribute in pixels, or one pixel; never less
// than two pixels at the sides of a bordered table, so that no border touches a letter.
std::string CellPadding(const std::string& tableTag, bool bordered)
{
    const std::string given = Attribute(tableTag, "cellpadding", "");
    const int pixels = given.empty() || !isdigit(static_cast<unsigned char>(given[0])) ? 1 : atoi(given.c_str());
    const int sides = bordered ? std::max(pixels, 2) : pixels;
    return std::to_string(pixels) + "px " + std::to_string(sides) + "px";
}

// The block that holds a cell's content. MuPDF 1.21 places a cell's text at the cell's edge,
// ignoring its padding and drawing its border around the padding, outside the cell, over the
// text of the next; but it lays a block in a cell out across the whole table. So the content
// goes in a block that margins as wide as the other columns put in its own column, with the
// cell's padding.
std::string ContentStart(const Table& table, const std::string& cellPadding, int columns)
{
    const double share = 100.0 / table.columns;
    const int column = std::min(table.column, table.columns - 1);
    columns = std::min(columns, table.columns - column);
    char margins[96];
    snprintf(margins, sizeof margins, "margin:0 %.4g%% 0 %.4g%%;", share * (table.columns - column - columns),
             share * column);
    return std::string("<div style=\"") + margins + "padding:" + table.padding
         + (cellPadding.empty() ? "" : ";padding:" + cellPadding) + "\">";
}

// Closes the content block of the open cell, if any.
void EndContent(Table& table, std::string& out)
{
    if (table.content)
        out += "</div>";
    table.content = false;
}

// An empty cell standing in for a column a cell spans, its borders joined to that cell's.
std::string StandIn(const Table& table, const char* joined)
{
    return std::string("<td style=\"") + (table.bordered ? "border:1px solid;" : "") + "padding:0"
         + (table.bordered ? joined : "") + "\"></td>";
}

// The empty cells owed for the columns the open cell spans.
void PayOwed(Table& table, std::string& out)
{
    for (; table.owed > 0; --table.owed)
        out += StandIn(table, table.owed > 1 ? ";border-left-style:none;border-right-style:none" : ";border-left-style:none");
}

// Empty cells for the columns of the row that cells above take, up to the next free one, as far
// as `budget` allows.
void SkipTaken(Table& table, std::string& out, size_t& budget)
{
    for (; budget > 0 && static_cast<size_t>(table.column) < table.taken.size() && table.taken[table.column]; --budget) {
        const bool more = static_cast<size_t>(table.column) < table.spans.below.size()
                       && table.spans.below[table.column] > 0;
        out += StandIn(table, more ? ";border-top-style:none;border-bottom-style:none" : ";border-top-style:none");
        ++table.column;
    }
}

} // namespace

std::string Rewrite(const std::string& markup)
{
    std::vector<Table> tables;
    std::string out;
    size_t copied = 0;
    size_t captionInOut = std::string::npos; // where the open caption begins in the output
    size_t lineBreakAt = std::string::npos;  // where the output last ended with a line break
    bool changed = false;
    // The empty cells that stand in for spanned columns, most for the chapter.
    size_t standIns = markup.size() / 16 + 4096;
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        // Inside a cell of a table laid out as a table: blocks there are placed at the table's
        // left edge, so they become lines.
        const bool inCell = !tables.empty() && (tables.back().flat || tables.back().openCells > 0);
        const bool blockInCell = inCell && (IsBlock(tag.name) || (tables.back().flat && IsTablePart(tag.name)));
        if (!IsTablePart(tag.name) && !blockInCell)
            continue;
        out.append(markup, copied, tag.begin - copied);
        copied = tag.end;
        changed = true;
        std::string text = markup.substr(tag.begin, tag.end - tag.begin);
        if (tag.name == "table" && !tag.closing) {
            const std::string border = Attribute(text, "border", "0");
            const bool bordered = border.empty() || atoi(border.c_str()) > 0;
            const bool inner = !tables.empty();
            tables.push_back(Table{inner, bordered, out.size(), 0, 1, 0, false, {}, {}, {}, {}, 0});
            if (!inner) {
                tables.back().columns = Columns(markup, tag.end);
                tables.back().padding = CellPadding(text, bordered);
                tables.back().width = StyleValue(text, "width");
            }
            text = WithoutDisplay(text);
            if (bordered && !inner)
                text = markuptags::WithStyle(text, "border:" + std::to_string(border.empty() ? 1 : atoi(border.c_str()))
                                                       + "px solid");
            if (inner)
                text = Renamed(text, tag, "span");
        } else if (tag.name == "table" && tag.closing) {
            if (tables.empty())
                continue; // a stray end tag
            if (tables.back().flat)
                text = Renamed(text, tag, "span");
            EndContent(tables.back(), out);
            PayOwed(tables.back(), out);
            tables.pop_back();
        } else if (tag.name == "caption" && !tag.closing) {
            // Centred over its table: as wide as the table, when its style says how wide.
            const std::string width = tables.empty() || tables.back().width.empty() ? "" : ";width:" + tables.back().width;
            if (!tables.empty())
                EndContent(tables.back(), out);
            text = "<div style=\"text-align:center" + width + "\">";
            captionInOut = out.size();
        } else if (tag.name == "caption") {
            text = "</div>";
            if (captionInOut != std::string::npos && !tables.empty() && tables.back().startInOut < captionInOut) {
                // Move the caption, start to end, before its table.
                const std::string caption = out.substr(captionInOut) + text;
                out.erase(captionInOut);
                out.insert(tables.back().startInOut, caption);
                tables.back().startInOut += caption.size();
                text.clear();
            }
            captionInOut = std::string::npos;
        } else if (blockInCell) {
            // Blocks and the rows of an inner table end a line; its cells are separated by a space.
            const bool cell = tag.name == "td" || tag.name == "th";
            if (!tag.closing) {
                text = tag.selfClosing ? std::string() : Renamed(WithoutDisplay(text), tag, "span");
            } else if (cell) {
                text = "</span> ";
            } else {
                text = Renamed(text, tag, "span");
                if (lineBreakAt != out.size() + text.size()) {
                    text += "<br/>";
                    lineBreakAt = out.size() + text.size();
                }
            }
        } else if (tables.empty() && tag.name != "caption") {
            // A row or cell outside any table is a block of its own: laid out as a table part
            // without its table, it has nothing to be placed in.
            text = Renamed(WithoutDisplay(text), tag, "div");
        } else if (tag.name == "td" || tag.name == "th") {
            Table& table = tables.back();
            table.openCells = tag.closing ? 0 : 1; // an end tag left out closes the cell before
            EndContent(table, out);
            if (tag.closing) {
                out += text;
                PayOwed(table, out);
                continue;
            }
            PayOwed(table, out);
            SkipTaken(table, out, standIns);
            // The columns and rows the cell spans, as far as the chapter's budget of empty
            // cells allows.
            const int most = static_cast<int>(std::min<size_t>(MostColumnsSpanned, standIns + 1));
            const int columns = table.flat ? 1 : Span(text, "colspan", most);
            const int rows = table.flat ? 1 : Span(text, "rowspan", 1 << 16);
            standIns -= columns - 1;
            table.spans.Cell(table.column, columns, rows);
            // The cell's own padding goes to its content block; the cell keeps none.
            const std::string cellPadding = StyleValue(text, "padding");
            text = WithoutDisplay(text);
            std::string style = table.bordered ? "border:1px solid;padding:0" : "padding:0";
            if (table.bordered && columns > 1)
                style += ";border-right-style:none";
            if (table.bordered && rows > 1)
                style += ";border-bottom-style:none";
            text = markuptags::WithStyle(text, style);
            if (!tag.selfClosing) {
                text += ContentStart(table, cellPadding, columns);
                table.content = true;
            }
            table.column += columns;
            table.owed = columns - 1;
        } else {
            if (!tables.empty() && (tag.name == "tr" || tag.name == "thead" || tag.name == "tbody" || tag.name == "tfoot")) {
                Table& table = tables.back();
                EndContent(table, out);
                PayOwed(table, out);
                if (tag.name == "tr")
                    table.openCells = 0;
                if (tag.name == "tr" && !tag.closing) {
                    table.column = 0;
                    table.taken = table.spans.Row();
                }
            }
            if (!tag.closing)
                text = WithoutDisplay(text);
        }
        out += text;
    }
    if (!changed)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace tablemarkup
