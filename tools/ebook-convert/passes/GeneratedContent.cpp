/*
 * Writes the text of ::before and ::after content into a chapter's body. Apply leaves the markup
 * untouched when it has no <q> and neither it nor any style sheet of the book holds the words
 * before or after. Otherwise it reads the content rules through stylerules and walks the body's
 * tags with a stack of open elements, each holding its pending ::after text. Each ::before text
 * goes just after its start tag, and each ::after text just before the matching end tag.
 * ContentText turns a CSS content value into escaped markup text, and a <q> that no rule wins gets
 * quotes by its nesting depth.
 */
#include "GeneratedContent.h"

#include "MarkupTags.h"
#include "StyleRules.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace generatedcontent {

namespace {

// Characters that markup would read as tags or references are escaped, the rest of ASCII is
// written as its byte, and anything above it as a hexadecimal reference: 0xE9 becomes "&#xE9;".
void AppendEscaped(uint32_t c, std::string& out)
{
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c < 0x80) out += static_cast<char>(c);
    else out += "&#x" + [&] { char hex[16]; snprintf(hex, sizeof hex, "%X", c); return std::string(hex); }() + ";";
}

// The markup text of a `content` value: its strings (CSS escapes read) and quotes, in order.
std::string ContentText(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size();) {
        const char c = value[i];
        if (c == '"' || c == '\'') {
            // The string ends at the next quote of the same kind; one that is never closed runs to
            // the end of the value.
            for (++i; i < value.size() && value[i] != c; ++i) {
                if (value[i] != '\\') {
                    const unsigned char b = static_cast<unsigned char>(value[i]);
                    if (b < 0x80)
                        AppendEscaped(b, out);
                    else
                        out += value[i]; // UTF-8 as it is
                    continue;
                }
                // A CSS escape takes up to six hex digits after the backslash; a code of zero, a
                // surrogate or one beyond U+10FFFF writes nothing.
                size_t end = i + 1;
                while (end < value.size() && end < i + 7 && isxdigit(static_cast<unsigned char>(value[end])))
                    ++end;
                if (end > i + 1) {
                    const unsigned long code = strtoul(value.substr(i + 1, end - i - 1).c_str(), nullptr, 16);
                    if (code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
                        AppendEscaped(static_cast<uint32_t>(code), out);
                    // One space after the digits ends the escape and is swallowed: for "\2014 x" i
                    // stops on the space and the loop's ++i steps past it, so "x" follows the dash
                    // directly; otherwise i stops on the last digit.
                    i = end < value.size() && value[end] == ' ' ? end : end - 1;
                } else if (i + 1 < value.size() && value[i + 1] != '\n') {
                    // Any other escaped character stands for itself; a backslash before a newline
                    // is a line continuation and writes nothing.
                    AppendEscaped(static_cast<unsigned char>(value[++i]), out);
                }
            }
            // Steps past the closing quote.
            ++i;
        } else if (strncasecmp(value.c_str() + i, "open-quote", 10) == 0) {
            // Both quote keywords give double quotes whatever the nesting, unlike the default
            // quotes of Quote.
            out += "&#x201C;";
            i += 10;
        } else if (strncasecmp(value.c_str() + i, "close-quote", 11) == 0) {
            out += "&#x201D;";
            i += 11;
        } else {
            ++i; // counters, attr(), url(), none, normal: nothing written
        }
    }
    return out;
}

// What a browser's own style sheet gives a <q> that the book's rules leave alone: quotation marks
// around it, single ones inside double ones.
std::string Quote(const char* pseudo, int depth)
{
    const bool before = strcmp(pseudo, "before") == 0;
    // depth is the number of <q> elements open around this one: 0 for the outermost gives double
    // quotes, 1 single ones, 2 double again.
    if (depth % 2 == 0)
        return before ? "&#x201C;" : "&#x201D;";
    return before ? "&#x2018;" : "&#x2019;";
}

// The generated text of the element `tag` (inside `quotes` <q> elements) for `pseudo`.
std::string Generated(const std::vector<stylerules::Rule>& rules, const std::string& markup, const markuptags::Tag& tag,
                      const char* pseudo, int quotes)
{
    // A winning rule replaces the default quotes of a <q>, so "content: none", which ContentText
    // makes empty, leaves a <q> with no marks at all.
    const stylerules::Rule* rule = rules.empty() ? nullptr : stylerules::Winner(rules, markup, tag, pseudo, "content");
    if (!rule)
        return tag.name == "q" ? Quote(pseudo, quotes) : std::string();
    return ContentText(stylerules::Value(rule->declarations, "content"));
}

bool HasQuotations(const std::string& markup)
{
    for (size_t lt = markup.find('<'); lt != std::string::npos; lt = markup.find('<', lt + 1))
        if (markuptags::TagName(markup, lt) == "q")
            return true;
    return false;
}

} // namespace

std::string Apply(const std::string& markup, const std::vector<mobibook::BookFile>& files, stylerules::SheetCache* sheets)
{
    const bool quotations = HasQuotations(markup);
    // Without a <q> and without the words before or after in the markup or in any sheet, no rule
    // can give content, and Read is never called.
    if (!quotations && markup.find("before") == std::string::npos && markup.find("after") == std::string::npos) {
        bool linked = false;
        for (const mobibook::BookFile& f : files)
            linked = linked || (f.mediaType == "text/css" && (f.data.find("before") != std::string::npos || f.data.find("after") != std::string::npos));
        if (!linked)
            return markup;
    }
    const std::vector<stylerules::Rule> rules = stylerules::Read(markup, files, "content", sheets);
    // With no content rules, only the default quotes of <q> elements are left to write.
    if (rules.empty() && !quotations)
        return markup;
    int quotes = 0; // <q> elements open
    struct Open {
        std::string name;
        std::string after;
    };
    std::vector<Open> open;
    std::string out;
    size_t copied = 0;
    markuptags::Tag tag;
    bool inBody = false;
    // Only tags inside <body> count; the body tags themselves and everything in the head are
    // passed over.
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.name == "body")
            inBody = !tag.closing;
        if (!inBody || tag.name == "body")
            continue;
        if (tag.closing) {
            // The nearest open element of the same name is the one closed; an end tag that matches
            // nothing open is ignored.
            size_t match = open.size();
            while (match > 0 && open[match - 1].name != tag.name)
                --match;
            if (match == 0)
                continue;
            if (!open[match - 1].after.empty()) {
                out.append(markup, copied, tag.begin - copied);
                out += open[match - 1].after;
                copied = tag.begin;
            }
            // Elements still open inside the closed one are popped with it; their ::after text is
            // never written, and any <q> among them stops counting toward the depth.
            for (size_t i = match - 1; i < open.size(); ++i)
                quotes -= open[i].name == "q" ? 1 : 0;
            open.resize(match - 1);
            continue;
        }
        // A self-closing tag has no end tag to put ::after before, and gets no generated text at
        // all.
        if (tag.selfClosing)
            continue;
        // Both texts are taken at the depth outside this element, so a <q> is quoted at its own
        // level; the depth rises only afterwards.
        const std::string before = Generated(rules, markup, tag, "before", quotes);
        open.push_back({tag.name, Generated(rules, markup, tag, "after", quotes)});
        quotes += tag.name == "q" ? 1 : 0;
        if (!before.empty()) {
            out.append(markup, copied, tag.end - copied);
            out += before;
            copied = tag.end;
        }
    }
    // Nothing was inserted: the markup is returned itself rather than a copy.
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace generatedcontent
