// The rules of a chapter's style sheets that the passes apply themselves, for styling MuPDF 1.21
// does not draw (text-transform, generated content). Only simple selectors are read: an element
// name, a class, or both (`h2`, `.sc`, `span.sc`), with `::before` or `::after` (or `:before`,
// `:after`); rules with any other selector are left to the layout, which ignores them too.
#pragma once

#include "MarkupTags.h"
#include "MobiBook.h"

#include <map>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

namespace stylerules {

struct Rule {
    std::string element;      // lower case; "" for any
    std::string cls;          // "" for any
    std::string pseudo;       // "", "before" or "after"
    std::string declarations; // the text between the braces
};

// The rules of the book's style sheets, read once for all its chapters: a book links the same
// sheets from every chapter, and a large one was read again for each. Valid while the files
// stay as they are.
class SheetCache {
public:
    const std::vector<Rule>& Rules(const mobibook::BookFile& sheet, const char* property);

private:
    std::map<std::pair<const mobibook::BookFile*, std::string>, std::vector<Rule>> rules_;
};

// The rules naming `property` of the sheets the markup links (among `files`, by name; through
// `cache` when given) and of its <style> elements, in the order the cascade reads them.
std::vector<Rule> Read(const std::string& markup, const std::vector<mobibook::BookFile>& files, const char* property,
                       SheetCache* cache = nullptr);

// The rule of `rules` for pseudo-element `pseudo` that applies to the element of start tag `tag`
// and weighs most (a class more than a name, a later rule more than an earlier); null for none.
const Rule* Winner(const std::vector<Rule>& rules, const std::string& markup, const markuptags::Tag& tag,
                   const std::string& pseudo, const char* property);

// The value of `property` in `declarations`, or "" when they do not set it.
std::string Value(const std::string& declarations, const char* property);

// True for the start tags that end a paragraph left open (<p>a<div>): a paragraph's style no
// longer applies after them.
bool ClosesParagraph(const std::string& name);

// Walks the text of the body of `markup` with the value of a style property each element has:
// `own(tag, inherited)` gives the value of the element of start tag `tag`, and
// `text(begin, end, value)` is called for each stretch of text between tags, [begin, end), with
// the value of its element (`none` outside any). The text of the head, style sheets and scripts
// is left out; an end tag closes the elements opened since its own start tag.
template <typename V, typename Own, typename Text>
void ForEachStyledText(const std::string& markup, V none, Own own, Text text)
{
    struct Open {
        std::string name;
        V value;
    };
    std::vector<Open> open;
    // How many elements of each name are open: an end tag that matches none is passed over at
    // once, rather than after a search of the whole list (stray end tags after thousands of
    // unclosed list items made the pass quadratic).
    std::unordered_map<std::string, size_t> opened;
    auto pop = [&] {
        --opened[open.back().name];
        open.pop_back();
    };
    auto current = [&] { return open.empty() ? none : open.back().value; };
    markuptags::Tag tag;
    size_t pos = 0;
    while (markuptags::NextTag(markup, pos, tag)) {
        text(pos, tag.begin, current());
        pos = tag.end;
        if (tag.name == "style" || tag.name == "script" || tag.name == "head") {
            if (!tag.closing && !tag.selfClosing) { // no text to style inside
                const std::string close = "</" + tag.name;
                size_t at = tag.end;
                while ((at = markup.find("</", at)) != std::string::npos
                       && !markuptags::StartsWithNoCase(markup, at, close.c_str()))
                    at += 2;
                pos = at == std::string::npos ? markup.size() : at;
            }
            continue;
        }
        if (tag.closing) {
            const auto count = opened.find(tag.name);
            if (count == opened.end() || count->second == 0)
                continue;
            while (open.back().name != tag.name)
                pop();
            pop();
            continue;
        }
        if (ClosesParagraph(tag.name))
            while (!open.empty() && open.back().name == "p")
                pop();
        if (tag.selfClosing || markuptags::IsVoidElement(tag.name))
            continue;
        const V value = own(tag, current());
        open.push_back({tag.name, value});
        ++opened[tag.name];
    }
    text(pos, markup.size(), current());
}

} // namespace stylerules
