#include "CssImports.h"

#include "MarkupTags.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace cssimports {

namespace {

const mobibook::BookFile* FindSheet(std::string url, const std::vector<mobibook::BookFile>& files)
{
    const size_t query = url.find_first_of("?#");
    if (query != std::string::npos)
        url.erase(query);
    std::string name;
    if (strncasecmp(url.c_str(), "kindle:flow:", 12) == 0) {
        // Flow N under whatever extension the decoding gave it (libmobi names a flow whose
        // kind it cannot tell ".dat"); only its being a style sheet counts.
        char flow[32];
        snprintf(flow, sizeof flow, "flow%05ld.", strtol(url.c_str() + 12, nullptr, 32));
        for (const mobibook::BookFile& f : files)
            if (f.name.rfind(flow, 0) == 0 && f.mediaType == "text/css")
                return &f;
        return nullptr;
    } else if (url.find(':') != std::string::npos) {
        return nullptr; // http:, file:, data: ... are outside the book
    } else {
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
    end = css.find(';', at);
    end = end == std::string::npos ? css.size() : end + 1;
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
        return close == std::string::npos || close > end ? std::string() : css.substr(p + 1, close - p - 1);
    }
    size_t stop = p;
    while (stop < end && css[stop] != ')' && css[stop] != ';' && !isspace(static_cast<unsigned char>(css[stop])))
        ++stop;
    return css.substr(p, stop - p);
}

// `included`: every sheet this resolution has already put in; a sheet goes in once, at its first
// import, so that sheets importing each other many times cost their size once, not a power of it.
std::string Resolve(const std::string& css, const std::vector<mobibook::BookFile>& files,
                    std::vector<const mobibook::BookFile*>& included, size_t depth)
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
        const mobibook::BookFile* sheet = depth < MaxImportDepth ? FindSheet(url, files) : nullptr;
        if (sheet && std::find(included.begin(), included.end(), sheet) == included.end()) {
            included.push_back(sheet);
            out += Resolve(sheet->data, files, included, depth + 1) + "\n";
        }
        copied = at = end;
    }
    if (copied == 0)
        return css;
    out.append(css, copied, std::string::npos);
    return out;
}

} // namespace

std::string ResolveImports(const std::string& css, const std::vector<mobibook::BookFile>& files,
                           const std::string& selfName)
{
    std::vector<const mobibook::BookFile*> included;
    for (const mobibook::BookFile& f : files)
        if (f.name == selfName)
            included.push_back(&f);
    return Resolve(css, files, included, 0);
}

std::string ResolveStyleElements(const std::string& markup, const std::vector<mobibook::BookFile>& files)
{
    if (strcasestr(markup.c_str(), "@import") == nullptr) // the passes before have taken NUL bytes out
        return markup;
    std::string out;
    size_t copied = 0;
    markuptags::ForEachStyleElement(markup, [&](size_t begin, size_t end) {
        const std::string_view content(markup.data() + begin, end - begin);
        if (content.find('@') == std::string_view::npos)
            return;
        out.append(markup, copied, begin - copied);
        out += ResolveImports(std::string(content), files);
        copied = end;
    });
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace cssimports
