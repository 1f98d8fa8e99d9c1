#include "ListNumbers.h"

#include "MarkupTags.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <vector>

namespace listnumbers {

namespace {

// An item MuPDF counts and draws nothing for: no mark, no height.
const char* const Skipped = "<li style=\"list-style-type:none;line-height:0;margin:0;padding:0;border:0\"></li>";

// Around a bullet list inside a numbered one: MuPDF counts the items inside an <ol> apart, and
// this one adds no room of its own.
const char* const CountApart = "<ol style=\"margin:0;padding:0;border:0;font-size:1em\">";
const char* const CountApartEnd = "</ol>";

// The type attribute as a browser reads it, before the book's own rules.
const char* const TypeStyle = "ol[type=\"a\"] { list-style-type: lower-alpha; }\n"
                              "ol[type=\"A\"] { list-style-type: upper-alpha; }\n"
                              "ol[type=\"i\"] { list-style-type: lower-roman; }\n"
                              "ol[type=\"I\"] { list-style-type: upper-roman; }\n"
                              "ol[type=\"1\"] { list-style-type: decimal; }\n"
                              "ul[type=\"disc\"] { list-style-type: disc; }\n"
                              "ul[type=\"circle\"] { list-style-type: circle; }\n"
                              "ul[type=\"square\"] { list-style-type: square; }\n";

// The empty items a chapter may be given in all, beyond one list's worth.
size_t ChapterBudget(const std::string& markup)
{
    return 4 * MostSkipped + markup.size() / 64;
}

bool IsBulletList(const std::string& name)
{
    return name == "ul" || name == "menu" || name == "dir";
}

bool IsList(const std::string& name)
{
    return name == "ol" || IsBulletList(name);
}

// An open list, or an open item.
struct Open {
    std::string name;
    int count = 0;        // of a numbered list: the number of its last item so far
    bool kept = true;     // its numbers are the book's so far
    bool wrapped = false; // a bullet list put inside CountApart
};

// The number an attribute of the start tag gives, when it gives one.
bool NumberAttribute(const std::string& markup, const markuptags::Tag& tag, const char* name, long& number)
{
    markuptags::Attribute found;
    if (!markuptags::FindAttribute(markup, tag.begin, tag.end, name, found))
        return false;
    const char* text = found.value.c_str();
    while (isspace(static_cast<unsigned char>(*text)))
        ++text;
    char* end = nullptr;
    errno = 0;
    number = strtol(text, &end, 10);
    return end != text && errno == 0;
}

bool HasAttribute(const std::string& markup, const markuptags::Tag& tag, const char* name)
{
    markuptags::Attribute found;
    return markuptags::FindAttribute(markup, tag.begin, tag.end, name, found, markuptags::Valueless::Found);
}

bool MayHaveLists(const std::string& markup)
{
    for (size_t lt = markup.find('<'); lt != std::string::npos; lt = markup.find('<', lt + 1))
        if (markuptags::StartsWithNoCase(markup, lt, "<ol") || markuptags::StartsWithNoCase(markup, lt, "<ul"))
            return true;
    return false;
}

// Where the innermost open list is in `open`, or -1.
int InnermostList(const std::vector<Open>& open)
{
    for (int i = static_cast<int>(open.size()) - 1; i >= 0; --i)
        if (IsList(open[i].name))
            return i;
    return -1;
}

} // namespace

std::string Rewrite(const std::string& markup, int* unkept)
{
    if (!MayHaveLists(markup))
        return markup;
    std::string out;
    out.reserve(markup.size() + 256);
    size_t copied = 0;
    std::vector<Open> open;
    std::map<std::string, int> opened; // how many of each name are open: a stray end tag is passed
                                       // over at once
    bool typed = false;
    int lost = 0; // lists not numbered as the book numbers them
    size_t budget = ChapterBudget(markup);
    // Adds `count` empty items at `at` of the markup (copying up to there), as the budget allows.
    auto skip = [&](size_t at, long count) {
        out.append(markup, copied, at - copied);
        copied = at;
        for (long i = 0; i < count; ++i)
            out += Skipped;
        budget -= static_cast<size_t>(count);
    };
    auto affordable = [&](long count) { return count > 0 && count <= MostSkipped && static_cast<size_t>(count) <= budget; };
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        const std::string& name = tag.name;
        if (!tag.closing && !tag.selfClosing && IsList(name)) {
            typed = typed || HasAttribute(markup, tag, "type");
            Open list{name};
            if (name == "ol") {
                long start = 1;
                if (NumberAttribute(markup, tag, "start", start) && affordable(start - 1)) {
                    skip(tag.end, start - 1);
                    list.count = static_cast<int>(start - 1);
                } else if (start != 1 || HasAttribute(markup, tag, "reversed")) {
                    list.kept = false;
                }
            } else if (opened["ol"] > 0) {
                out.append(markup, copied, tag.begin - copied);
                out += CountApart;
                copied = tag.begin;
                list.wrapped = true;
            }
            open.push_back(list);
            ++opened[name];
        } else if (!tag.closing && !tag.selfClosing && name == "li") {
            // An item ends the open item of its list, and whatever is open inside that.
            const int list = InnermostList(open);
            for (size_t i = list + 1; i < open.size(); ++i)
                --opened[open[i].name];
            open.resize(list + 1);
            if (list >= 0 && open[list].name == "ol") {
                long value = 0;
                int& count = open[list].count;
                const bool valued = NumberAttribute(markup, tag, "value", value);
                if (valued && value > count + 1 && affordable(value - count - 1)) {
                    skip(tag.begin, value - count - 1);
                    count = static_cast<int>(value);
                } else {
                    ++count;
                    open[list].kept = open[list].kept && (!valued || value == count);
                }
            }
            open.push_back({name});
            ++opened[name];
        } else if (tag.closing && (IsList(name) || name == "li")) {
            // An end tag closes its element and everything open inside it; one that matches no
            // open element (or an item outside its list) is passed over.
            if (name != "li" && opened[name] == 0)
                continue;
            int match = static_cast<int>(open.size()) - 1;
            while (match >= 0 && open[match].name != name && !(name == "li" && IsList(open[match].name)))
                --match;
            if (match < 0 || open[match].name != name)
                continue;
            const bool wrapped = open[match].wrapped;
            for (size_t i = match; i < open.size(); ++i) {
                --opened[open[i].name];
                lost += open[i].kept ? 0 : 1;
            }
            open.resize(match);
            if (wrapped) {
                // The wrapper ends with the list; when the list is closed by an element around
                // it instead, that end closes the wrapper too.
                out.append(markup, copied, tag.end - copied);
                out += CountApartEnd;
                copied = tag.end;
            }
        }
    }
    for (const Open& o : open)
        lost += o.kept ? 0 : 1;
    if (unkept)
        *unkept += lost;
    out.append(markup, copied, std::string::npos);
    return typed ? markuptags::WithFirstStyle(out, TypeStyle) : out;
}

} // namespace listnumbers
