#include "TableMarkup.h"

#include "MarkupTags.h"

#include <cctype>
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

struct Table {
    bool flat;            // inside another table: laid out as lines of its cell
    bool bordered;        // border attribute other than 0
    size_t startInOut;    // where its start tag begins in the output
    int openCells;        // its cells open at this point
};

} // namespace

std::string Rewrite(const std::string& markup)
{
    std::vector<Table> tables;
    std::string out;
    size_t copied = 0;
    size_t captionInOut = std::string::npos; // where the open caption begins in the output
    size_t lineBreakAt = std::string::npos;  // where the output last ended with a line break
    bool changed = false;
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
            tables.push_back({inner, bordered, out.size(), 0});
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
            tables.pop_back();
        } else if (tag.name == "caption" && !tag.closing) {
            text = "<div style=\"text-align:center\">";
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
        } else if ((tag.name == "td" || tag.name == "th") && !tables.empty()) {
            tables.back().openCells = tag.closing ? 0 : 1; // an end tag left out closes the cell before
            if (!tag.closing) {
                text = WithoutDisplay(text);
                if (tables.back().bordered)
                    text = markuptags::WithStyle(text, "border:1px solid;padding:1px 3px");
            }
        } else {
            if (tag.name == "tr" && !tables.empty())
                tables.back().openCells = 0;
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
