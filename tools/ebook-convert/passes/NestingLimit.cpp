#include "NestingLimit.h"

#include "MarkupTags.h"

#include <unordered_map>
#include <vector>

namespace nestinglimit {

namespace {

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

bool ImpliesEnd(const std::string& name, const std::string& open)
{
    if (open == "p")
        return IsOneOf(name, {"p", "div", "ul", "ol", "dl", "table", "blockquote", "pre", "h1", "h2", "h3", "h4",
                              "h5", "h6", "hr", "section", "article", "center", "address", "figure"});
    if (open == "li")
        return name == "li";
    if (open == "dt" || open == "dd")
        return name == "dt" || name == "dd";
    if (open == "td" || open == "th")
        return IsOneOf(name, {"td", "th", "tr", "tbody", "thead", "tfoot"});
    if (open == "tr")
        return IsOneOf(name, {"tr", "tbody", "thead", "tfoot"});
    if (open == "option")
        return name == "option";
    return false;
}

namespace {

const char* const NoIndent = "margin-left:0;margin-right:0;padding-left:0;padding-right:0;text-indent:0";

bool IsCellOrRow(const std::string& name)
{
    return name == "td" || name == "th" || name == "tr";
}

bool Indents(const std::string& name)
{
    return IsOneOf(name, {"ul", "ol", "dl", "dd", "blockquote", "menu", "dir", "figure"});
}

struct Open {
    std::string name;
    bool kept;
    bool indents; // kept, and one of the elements that indent
};

} // namespace

std::string Flatten(const std::string& markup)
{
    std::vector<Open> open;
    // How many elements of each name are open: a stray end tag is known as one at once, without
    // a walk down a deep stack for each.
    std::unordered_map<std::string, int> openNames;
    int depth = 0;   // elements kept and open
    int indents = 0; // of those, lists and quotations
    std::string out;
    size_t copied = 0;
    auto dropTag = [&](const markuptags::Tag& tag) {
        out.append(markup, copied, tag.begin - copied);
        copied = tag.end;
    };
    // A cell or row outside any table that the tag at `at` ends without its own end tag gets one
    // there: the table pass makes it a <div>, which neither the next cell nor (as <td> inside a
    // <p>) the end tag of its parent would end, and the blocks nested one in the next.
    auto endStrayCell = [&](const Open& element, size_t at) {
        const auto tables = openNames.find("table");
        if (!element.kept || !IsCellOrRow(element.name) || (tables != openNames.end() && tables->second > 0))
            return;
        out.append(markup, copied, at - copied);
        out += "</" + element.name + ">";
        copied = at;
    };
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.selfClosing)
            continue;
        if (!tag.closing) {
            while (!open.empty() && ImpliesEnd(tag.name, open.back().name)) {
                endStrayCell(open.back(), tag.begin);
                depth -= open.back().kept ? 1 : 0;
                indents -= open.back().indents ? 1 : 0;
                --openNames[open.back().name];
                open.pop_back();
            }
            const bool kept = depth < MaxDepth;
            if (!kept) {
                dropTag(tag);
            } else if (depth >= IndentDepth || indents >= IndentLevels) {
                dropTag(tag);
                out += markuptags::WithStyle(markup.substr(tag.begin, tag.end - tag.begin), NoIndent);
            }
            open.push_back({tag.name, kept, kept && Indents(tag.name)});
            ++openNames[tag.name];
            depth += kept ? 1 : 0;
            indents += open.back().indents ? 1 : 0;
            continue;
        }
        const auto named = openNames.find(tag.name);
        if (named == openNames.end() || named->second == 0)
            continue; // a stray end tag: the parser ignores it
        size_t match = open.size();
        while (open[match - 1].name != tag.name)
            --match;
        for (size_t i = open.size(); i-- > match;)
            endStrayCell(open[i], tag.begin);
        if (!open[match - 1].kept)
            dropTag(tag);
        for (size_t i = match - 1; i < open.size(); ++i) {
            depth -= open[i].kept ? 1 : 0;
            indents -= open[i].indents ? 1 : 0;
            --openNames[open[i].name];
        }
        open.resize(match - 1);
    }
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace nestinglimit
