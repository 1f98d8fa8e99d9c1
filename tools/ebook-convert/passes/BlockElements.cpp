#include "BlockElements.h"

#include "MarkupTags.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace blockelements {

namespace {

const char* const SectioningStyle =
    "address, article, aside, center, details, dialog, figcaption, figure, footer, header, hgroup, main, nav,"
    " section, summary { display: block; }\n.x-brindle-block { display: block; }\n";

// Elements laid out as blocks, and the parts of tables and lists, which are never inline.
bool IsBlock(const std::string& name)
{
    static const std::string_view names[] = { // sorted
        "address", "article", "aside", "blockquote", "body", "caption", "center", "dd", "details", "dialog",
        "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3",
        "h4", "h5", "h6", "head", "header", "hgroup", "hr", "html", "legend", "li", "main", "menu", "nav",
        "ol", "p", "pre", "section", "summary", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "ul"};
    return std::binary_search(std::begin(names), std::end(names), std::string_view(name));
}

// Elements whose content is not laid out as text: they are never made blocks.
bool IsOpaque(const std::string& name)
{
    return name == "svg" || name == "math" || name == "object" || name == "select" || name == "ruby"
        || name == "script" || name == "style" || name == "title" || name == "textarea";
}

// True when a start tag `name` ends the open element `open` without its end tag, as an HTML parser
// reads the end tags HTML leaves out.
bool ImpliesEnd(const std::string& name, const std::string& open)
{
    if (open == "li")
        return name == "li";
    if (open == "dt" || open == "dd")
        return name == "dt" || name == "dd";
    if (open == "td" || open == "th")
        return name == "td" || name == "th" || name == "tr" || name == "tbody" || name == "thead" || name == "tfoot";
    if (open == "tr")
        return name == "tr" || name == "tbody" || name == "thead" || name == "tfoot";
    return false;
}

// A block start tag closes an open paragraph.
bool ClosesParagraph(const std::string& name)
{
    return IsBlock(name) && name != "li" && name != "dt" && name != "dd" && name != "td" && name != "th"
        && name != "tr" && name != "tbody" && name != "thead" && name != "tfoot" && name != "caption";
}

struct Open {
    std::string name;
    size_t begin; // its start tag
    size_t end;
    bool block;
    bool marked;
};

class Walk {
public:
    explicit Walk(const std::string& markup) : markup_(markup) {}

    // The start tags [begin, end) of the inline elements that hold a block, in order.
    std::vector<std::pair<size_t, size_t>> Run()
    {
        markuptags::Tag tag;
        for (size_t pos = 0; markuptags::NextTag(markup_, pos, tag); pos = tag.end) {
            if (tag.closing) {
                Close(tag.name);
                continue;
            }
            while (!open_.empty() && ImpliesEnd(tag.name, open_.back().name))
                Pop();
            if (ClosesParagraph(tag.name) && !blocks_.empty() && open_[blocks_.back()].name == "p")
                PopTo(blocks_.back());
            const bool block = IsBlock(tag.name);
            if (block)
                MarkInlineAncestors();
            if (tag.selfClosing)
                continue;
            if (IsOpaque(tag.name)) {
                // Its content is not text: skip it whole, to its end tag.
                const std::string close = "</" + tag.name;
                size_t at = tag.end;
                while ((at = markup_.find("</", at)) != std::string::npos
                       && !markuptags::StartsWithNoCase(markup_, at, close.c_str()))
                    at += 2;
                if (at == std::string::npos)
                    break;
                tag.end = at;
                continue;
            }
            if (block)
                blocks_.push_back(open_.size());
            open_.push_back({tag.name, tag.begin, tag.end, block, false});
            ++counts_[tag.name];
        }
        std::sort(marked_.begin(), marked_.end());
        return marked_;
    }

private:
    void Pop()
    {
        if (open_.back().block)
            blocks_.pop_back();
        --counts_[open_.back().name];
        open_.pop_back();
    }

    void PopTo(size_t index)
    {
        while (open_.size() > index)
            Pop();
    }

    // An end tag closes its element and every element opened inside it; a stray one nothing.
    void Close(const std::string& name)
    {
        const auto count = counts_.find(name);
        if (count == counts_.end() || count->second == 0)
            return;
        size_t match = open_.size();
        while (open_[match - 1].name != name)
            --match;
        PopTo(match - 1);
    }

    // Each element walked here is marked, and a walk stops at a marked one: linear in all.
    void MarkInlineAncestors()
    {
        for (size_t i = open_.size(); i-- > 0;) {
            Open& element = open_[i];
            if (element.block || element.marked)
                return;
            element.marked = true;
            marked_.emplace_back(element.begin, element.end);
        }
    }

    const std::string& markup_;
    std::vector<Open> open_;
    std::vector<size_t> blocks_; // where the blocks among open_ are
    std::unordered_map<std::string, int> counts_;
    std::vector<std::pair<size_t, size_t>> marked_;
};

} // namespace

std::string MarkBlocks(const std::string& markup)
{
    const std::vector<std::pair<size_t, size_t>> marked = Walk(markup).Run();
    std::string out;
    out.reserve(markup.size() + 32 * marked.size());
    size_t copied = 0;
    for (const auto& [begin, end] : marked) {
        out.append(markup, copied, begin - copied);
        out += markuptags::WithClass(markup.substr(begin, end - begin), BlockClass);
        copied = end;
    }
    out.append(markup, copied, std::string::npos);
    return markuptags::WithFirstStyle(out, SectioningStyle);
}

} // namespace blockelements
