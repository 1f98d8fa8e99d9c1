/*
 * Replaces CSS @import rules with the text of the style sheets they name, looked up among the
 * book's files. Resolve scans a sheet for @import rules, takes each URL from ImportUrl, finds the
 * sheet with FindSheet and inlines it recursively. It keeps the chain of sheets being resolved to
 * stop cycles and bound depth. ResolveStyleElements does the same for the content of each <style>
 * element in markup.
 */
#include "CssImports.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace cssimports {

namespace {

// Imports nest no deeper than this.
constexpr size_t MaxImportDepth = 8;

// Matches by file name alone among files whose media type is text/css; the first match wins.
const mobibook::BookFile* FindSheet(std::string url, const std::vector<mobibook::BookFile>& files)
{
    const size_t query = url.find_first_of("?#");
    if (query != std::string::npos)
        url.erase(query);
    std::string name;
    if (strncasecmp(url.c_str(), "kindle:flow:", 12) == 0) {
        char flow[32];
        // The flow number is read in base 32: "kindle:flow:000A?mime=text/css" becomes "000A",
        // which gives 10 and the name "flow00010.css".
        snprintf(flow, sizeof flow, "flow%05ld.css", strtol(url.c_str() + 12, nullptr, 32));
        name = flow;
    } else if (url.find(':') != std::string::npos) {
        return nullptr; // http:, file:, data: ... are outside the book
    } else {
        // Keeps only the last path segment: "../styles/main.css" looks up "main.css".
        const size_t slash = url.rfind('/');
        name = slash == std::string::npos ? url : url.substr(slash + 1);
    }
    for (const mobibook::BookFile& f : files)
        if (f.name == name && f.mediaType == "text/css")
            return &f;
    return nullptr;
}

// The URL of an @import rule starting at `at` ("@import url(x) media;" or "@import 'x';"), and
// where the rule ends (after its semicolon).
std::string ImportUrl(const std::string& css, size_t at, size_t& end)
{
    // A rule without a semicolon runs to the end of the sheet.
    end = css.find(';', at);
    end = end == std::string::npos ? css.size() : end + 1;
    // Skips the seven characters of "@import".
    size_t p = at + 7;
    while (p < end && isspace(static_cast<unsigned char>(css[p])))
        ++p;
    if (strncasecmp(css.c_str() + p, "url(", 4) == 0) {
        p += 4;
        while (p < end && isspace(static_cast<unsigned char>(css[p])))
            ++p;
    }
    if (p < end && (css[p] == '"' || css[p] == '\'')) {
        const size_t close = css.find(css[p], p + 1);
        // An unclosed quote, or one closed past the rule's end, yields an empty URL.
        return close == std::string::npos || close > end ? std::string() : css.substr(p + 1, close - p - 1);
    }
    size_t stop = p;
    // Example: "@import url(a.css) screen;" stops at ')' and gives "a.css".
    while (stop < end && css[stop] != ')' && css[stop] != ';' && !isspace(static_cast<unsigned char>(css[stop])))
        ++stop;
    return css.substr(p, stop - p);
}

// `chain`: the sheets being resolved, the one `css` comes from last.
std::string Resolve(const std::string& css, const std::vector<mobibook::BookFile>& files,
                    std::vector<const mobibook::BookFile*>& chain)
{
    std::string out;
    size_t copied = 0;
    for (size_t at = 0; (at = css.find('@', at)) != std::string::npos;) {
        if (strncasecmp(css.c_str() + at, "@import", 7) != 0) {
            ++at;
            continue;
        }
        size_t end = 0;
        const std::string url = ImportUrl(css, at, end);
        out.append(css, copied, at - copied);
        // With MaxImportDepth sheets already in the chain, or for a sheet not found or already in
        // the chain, the rule is dropped with nothing in its place.
        const mobibook::BookFile* sheet = chain.size() < MaxImportDepth ? FindSheet(url, files) : nullptr;
        if (sheet && std::find(chain.begin(), chain.end(), sheet) == chain.end()) {
            chain.push_back(sheet);
            // Each inlined sheet is followed by a newline.
            out += Resolve(sheet->data, files, chain) + "\n";
            chain.pop_back();
        }
        copied = at = end;
    }
    // A sheet without any @import rule is returned as it is.
    if (copied == 0)
        return css;
    out.append(css, copied, std::string::npos);
    return out;
}

} // namespace

std::string ResolveImports(const std::string& css, const std::vector<mobibook::BookFile>& files)
{
    std::vector<const mobibook::BookFile*> chain;
    return Resolve(css, files, chain);
}

std::string ResolveStyleElements(const std::string& markup, const std::vector<mobibook::BookFile>& files)
{
    std::string out;
    size_t copied = 0;
    for (size_t at = 0; (at = markup.find("@import", at)) != std::string::npos;) {
        // Only inside a <style> element: from its start tag to "</style".
        const size_t open = markup.rfind("<style", at);
        const size_t close = open == std::string::npos ? std::string::npos : markup.find("</style", open);
        // Skips an @import that is not inside a style element, or that lies in an element already
        // resolved, which starts before `copied`.
        if (open == std::string::npos || close < at || close == std::string::npos || open < copied) {
            at += 7;
            continue;
        }
        const size_t content = markup.find('>', open) + 1;
        out.append(markup, copied, content - copied);
        // The element's whole content is resolved at once; the scan then goes on from its end tag.
        out += ResolveImports(markup.substr(content, close - content), files);
        copied = at = close;
    }
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace cssimports
