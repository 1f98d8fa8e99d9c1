/*
 * Reads the simple rules of a chapter's style sheets and picks the one that applies to an element.
 * Read gathers rules from linked sheets (through SheetCache when given, which reads each sheet and
 * property once) and from <style> elements, each parsed by ReadSheet; Winner then matches them
 * against a start tag by element, class and pseudo-element. Value pulls a property's text out of
 * declarations and is used both to filter rules and by callers.
 */
#include "StyleRules.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace stylerules {

namespace {

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    // All whitespace or empty gives "", which callers treat as no selector or no value.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void ReadSheet(const std::string& css, const char* property, std::vector<Rule>& rules)
{
    // A sheet that never names the property anywhere, in any case, is skipped without parsing.
    if (strcasestr(css.c_str(), property) == nullptr)
        return;
    size_t at = 0;
    while (at < css.size()) {
        const size_t open = css.find('{', at);
        if (open == std::string::npos)
            return;
        const size_t close = css.find('}', open);
        if (close == std::string::npos)
            return;
        const std::string selectors = css.substr(at, open - at);
        const std::string declarations = css.substr(open + 1, close - open - 1);
        at = close + 1;
        // Restarting just past the outer '{' makes the block's first inner rule be read with its
        // own selector, and the @media prelude is dropped.
        if (declarations.find('{') != std::string::npos) { // an @media block: its rules are read
            at = open + 1;
            continue;
        }
        if (Value(declarations, property).empty())
            continue;
        // The `<=` lets the last selector after the final comma be read; the loop ends when `from`
        // passes the end.
        for (size_t from = 0; from <= selectors.size();) {
            size_t comma = selectors.find(',', from);
            comma = comma == std::string::npos ? selectors.size() : comma;
            std::string selector = Trimmed(selectors.substr(from, comma - from));
            from = comma + 1;
            std::string pseudo;
            const size_t colon = selector.find(':');
            if (colon != std::string::npos) {
                // Skipping every colon after the first reads `:before` and `::before` alike.
                pseudo = selector.substr(selector.find_first_not_of(':', colon));
                for (char& c : pseudo)
                    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
                if (pseudo != "before" && pseudo != "after")
                    continue;
                selector.erase(colon);
            }
            // Descendant, child, sibling, attribute, id, universal and other compound selectors
            // are left out, so only `name`, `.class` or `name.class` remain.
            if (selector.empty() || selector.find_first_of(" \t\r\n>+~:[#*@/()") != std::string::npos)
                continue;
            const size_t dot = selector.find('.');
            std::string element = selector.substr(0, dot);
            for (char& c : element)
                c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            const std::string cls = dot == std::string::npos ? std::string() : selector.substr(dot + 1);
            // Two classes (`a.b.c`) or a trailing dot (`p.`) are not read. Example: `P.Sc::Before`
            // gives element "p", class "Sc" (its case kept) and pseudo "before".
            if (cls.find('.') != std::string::npos || (dot != std::string::npos && cls.empty()))
                continue;
            rules.push_back({element, cls, pseudo, declarations});
        }
    }
}

bool HasClass(const std::string& classes, const std::string& cls)
{
    // The class must stand as a whole word. In "smallcaps sc", "sc" is found inside "smallcaps"
    // but is not preceded by a space there, and is accepted at index 10, where a space comes
    // before and the string ends after.
    for (size_t at = classes.find(cls); at != std::string::npos; at = classes.find(cls, at + 1)) {
        const bool starts = at == 0 || isspace(static_cast<unsigned char>(classes[at - 1]));
        const size_t end = at + cls.size();
        if (starts && (end == classes.size() || isspace(static_cast<unsigned char>(classes[end]))))
            return true;
    }
    return false;
}

} // namespace

std::string Value(const std::string& declarations, const char* property)
{
    const size_t n = strlen(property);
    for (const char* at = strcasestr(declarations.c_str(), property); at; at = strcasestr(at + 1, property)) {
        const size_t begin = size_t(at - declarations.c_str());
        // A letter, digit or '-' before the match makes it part of a longer name, so "width" does
        // not match inside "border-width".
        if (begin > 0 && (isalnum(static_cast<unsigned char>(declarations[begin - 1])) || declarations[begin - 1] == '-'))
            continue;
        size_t p = begin + n;
        while (p < declarations.size() && isspace(static_cast<unsigned char>(declarations[p])))
            ++p;
        if (p >= declarations.size() || declarations[p] != ':')
            continue;
        // The value ends at a ';' outside quotes.
        size_t end = p + 1;
        // A ';' inside a quoted string does not end the value, and a backslash in quotes skips the
        // next character.
        char quote = 0;
        for (; end < declarations.size(); ++end) {
            const char c = declarations[end];
            if (quote) {
                if (c == '\\')
                    ++end;
                else if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == ';') {
                break;
            }
        }
        // The first declaration of the property is returned. With "color: red; color: blue" the
        // result is "red".
        return Trimmed(declarations.substr(p + 1, end - p - 1));
    }
    return {};
}

const std::vector<Rule>& SheetCache::Rules(const mobibook::BookFile& sheet, const char* property)
{
    const auto key = std::make_pair(&sheet, std::string(property));
    auto found = rules_.find(key);
    if (found == rules_.end()) {
        // The entry is stored before the sheet is read, and ReadSheet appends into it. Because map
        // nodes do not move, the returned reference stays valid as more entries are added.
        found = rules_.emplace(key, std::vector<Rule>()).first;
        ReadSheet(sheet.data, property, found->second);
    }
    return found->second;
}

std::vector<Rule> Read(const std::string& markup, const std::vector<mobibook::BookFile>& files, const char* property,
                       SheetCache* cache)
{
    std::vector<Rule> rules;
    markuptags::ForEachTag(markup, "link", [&](size_t lt, size_t gt) {
        markuptags::Attribute href;
        if (!markuptags::FindAttribute(markup, lt, gt, "href", href))
            return;
        // With no '/', rfind gives npos and +1 wraps to 0, so the whole href is the name.
        const std::string name = href.value.substr(href.value.rfind('/') + 1);
        for (const mobibook::BookFile& f : files) {
            if (f.name != name || f.mediaType != "text/css")
                continue;
            if (cache) {
                const std::vector<Rule>& read = cache->Rules(f, property);
                rules.insert(rules.end(), read.begin(), read.end());
            } else {
                ReadSheet(f.data, property, rules);
            }
        }
    });
    // Rules of <style> elements are appended after those of all linked sheets, whatever their
    // order in the markup.
    markuptags::ForEachStyleElement(markup, [&](size_t begin, size_t end) {
        ReadSheet(markup.substr(begin, end - begin), property, rules);
    });
    return rules;
}

const Rule* Winner(const std::vector<Rule>& rules, const std::string& markup, const markuptags::Tag& tag,
                   const std::string& pseudo, const char* property)
{
    if (rules.empty())
        return nullptr;
    std::string classes;
    markuptags::Attribute attribute;
    if (markuptags::FindAttribute(markup, tag.begin, tag.end - 1, "class", attribute))
        classes = attribute.value;
    const Rule* winner = nullptr;
    int weight = -1;
    for (const Rule& rule : rules) {
        if (rule.pseudo != pseudo || (!rule.element.empty() && rule.element != tag.name)
            || (!rule.cls.empty() && !HasClass(classes, rule.cls)) || Value(rule.declarations, property).empty())
            continue;
        // Example: `p` weighs 1, `.sc` 2 and `p.sc` 3.
        const int w = (rule.cls.empty() ? 0 : 2) + (rule.element.empty() ? 0 : 1);
        // `>=` lets a later rule of equal weight replace an earlier one.
        if (w >= weight) {
            weight = w;
            winner = &rule;
        }
    }
    return winner;
}

bool ClosesParagraph(const std::string& name)
{
    static const char* const names[] = {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "table",
                                        "blockquote", "pre", "hr", "section", "article", "center", "address", "figure"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace stylerules
