/*
 * Gathers the files that a book's chapters refer to and renames them into one flat folder. Each
 * reference in link attributes, style attributes, <style> elements and style sheets goes through
 * Target, where Resolve turns it into a path inside the book. A chapter's path becomes a
 * "#fragment" link. Any other path is read once through the Reader and given a media type; CSS and
 * SVG files are rewritten in turn. The file is then stored in book.others and the reference
 * replaced by its flat name. Links to a chapter are recognised only after AddChapters has marked
 * its path.
 */
#include "BookFiles.h"

#include "MarkupTags.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace bookfiles {

namespace {

std::string PercentDecoded(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a '%' followed by two hex digits is decoded: "a%20b" gives "a b", while "50%"
        // stays.
        if (s[i] == '%' && i + 2 < s.size() && isxdigit(static_cast<unsigned char>(s[i + 1]))
            && isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string EntitiesDecoded(std::string s)
{
    // Only "&amp;" is decoded, and once: searching on from just after the '&' makes "&amp;amp;"
    // give "&amp;".
    for (size_t at = s.find("&amp;"); at != std::string::npos; at = s.find("&amp;", at + 1))
        s.replace(at, 5, "&");
    return s;
}

std::string Extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder, so "v1.2/readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return ext;
}

// CSS: every url(...) and every @import "..." of `css`, each passed to `map`.
template <typename Map>
std::string RewriteCssReferences(const std::string& css, Map map)
{
    std::string out;
    size_t pos = 0;
    while (pos < css.size()) {
        const size_t url = css.find("url(", pos);
        const size_t import = css.find("@import", pos);
        if (url == std::string::npos && import == std::string::npos)
            break;
        size_t at, begin;
        if (url != std::string::npos && (import == std::string::npos || url < import)) {
            at = url;
            begin = url + 4;
        } else {
            at = import;
            begin = import + 7;
        }
        while (begin < css.size() && isspace(static_cast<unsigned char>(css[begin])))
            ++begin;
        // For @import url(...), the text up to the url( is copied, and the next round handles the
        // url( itself.
        if (at == import && css.compare(begin, 4, "url(") == 0) { // @import url(...): the url does it
            out += css.substr(pos, begin - pos);
            pos = begin;
            continue;
        }
        char quote = 0;
        if (begin < css.size() && (css[begin] == '"' || css[begin] == '\''))
            quote = css[begin++];
        size_t end = begin;
        // A quoted reference runs to its closing quote; an unquoted one stops at ')' or
        // whitespace.
        while (end < css.size() && (quote ? css[end] != quote : (css[end] != ')' && !isspace(static_cast<unsigned char>(css[end])))))
            ++end;
        // An unterminated reference, or an @import with neither quotes nor url(, is left as it is.
        if (end >= css.size() || (at == import && !quote)) {
            out += css.substr(pos, begin - pos);
            pos = begin;
            continue;
        }
        // map receives the reference without quotes; the closing quote or ')' is copied with the
        // next stretch.
        out += css.substr(pos, begin - pos) + map(css.substr(begin, end - begin));
        pos = end;
    }
    return out + css.substr(pos);
}

const char* const LinkAttributes[] = {"src", "href", "xlink:href", "poster", "data"};

} // namespace

std::string Resolve(const std::string& base, const std::string& reference, std::string* fragment)
{
    // Leading and trailing whitespace, the fragment after '#' and the query after '?' are removed
    // before resolving.
    std::string ref = EntitiesDecoded(reference);
    while (!ref.empty() && isspace(static_cast<unsigned char>(ref.front())))
        ref.erase(0, 1);
    while (!ref.empty() && isspace(static_cast<unsigned char>(ref.back())))
        ref.pop_back();
    const size_t hash = ref.find('#');
    if (fragment)
        *fragment = hash == std::string::npos ? "" : ref.substr(hash + 1);
    ref = ref.substr(0, hash);
    const size_t query = ref.find('?');
    ref = ref.substr(0, query);
    // A scheme (http:, data:, file:) or an absolute path names nothing inside the book.
    const size_t colon = ref.find(':');
    // A colon before the first slash marks a scheme, as in "mailto:x", while "a/b:c" is still a
    // path. A reference that is only a fragment leaves ref empty and also gives "".
    if (ref.empty() || ref[0] == '/' || (colon != std::string::npos && ref.find('/') > colon))
        return "";
    const size_t slash = base.rfind('/');
    // The reference is percent-decoded and joined to the folder of `base`; the base itself is not
    // decoded.
    const std::string joined = (slash == std::string::npos ? "" : base.substr(0, slash + 1)) + PercentDecoded(ref);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string part = joined.substr(start, end - start);
        // Example: base "OEBPS/text/ch1.xhtml" with "../img/a%20b.png#x" gives fragment "x" and
        // path "OEBPS/img/a b.png"; empty and "." segments are dropped.
        if (part == "..") {
            if (parts.empty())
                return ""; // above the root of the book
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& part : parts)
        path += (path.empty() ? "" : "/") + part;
    return path;
}

std::string MediaType(const std::string& path, const std::string& data)
{
    // Leading bytes are checked first, so an image with a wrong extension still gets its real
    // type. A BMP needs both its leading bytes and the .bmp extension.
    if (data.compare(0, 3, "\xFF\xD8\xFF") == 0)
        return "image/jpeg";
    if (data.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0)
        return "image/png";
    if (data.compare(0, 4, "GIF8") == 0)
        return "image/gif";
    if (data.compare(0, 2, "BM") == 0 && Extension(path) == "bmp")
        return "image/bmp";
    const std::string ext = Extension(path);
    if (ext == "css")
        return "text/css";
    if (ext == "svg")
        return "image/svg+xml";
    if (ext == "ttf")
        return "font/ttf";
    if (ext == "otf")
        return "font/otf";
    if (ext == "woff")
        return "font/woff";
    // An empty type makes AddFile drop the file.
    return "";
}

// The Book is held by reference and must outlive this object; files are read only through `read`.
BookFiles::BookFiles(mobibook::Book& book, Reader read) : book_(book), read_(std::move(read)) {}

std::string BookFiles::FlatName(const std::string& path)
{
    const auto known = names_.find(path);
    if (known != names_.end())
        return known->second;
    // Example: the third name handed out, for "Images/cover 1.jpg", is "f0002-cover_1.jpg". The
    // number is how many names existed before this one.
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    for (char& c : base)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    // A leading number keeps names unique when two folders hold files of the same name.
    char prefix[16];
    snprintf(prefix, sizeof prefix, "f%04zu-", names_.size());
    const std::string name = prefix + base;
    names_[path] = name;
    return name;
}

std::string BookFiles::AddFile(const std::string& path)
{
    const auto known = loaded_.find(path);
    if (known != loaded_.end())
        return known->second;
    // The path is marked before reading, so a style sheet that imports itself, or a cycle of them,
    // gets "" instead of recursing. A file that fails stays "" and is not read again.
    loaded_[path] = "";
    std::string data;
    if (path.empty() || !read_(path, data))
        return "";
    const std::string type = MediaType(path, data);
    if (type.empty())
        return "";
    const std::string name = FlatName(path);
    // CSS and SVG are rewritten relative to their own path, which may load further files.
    if (type == "text/css")
        data = RewriteCss(data, path);
    else if (type == "image/svg+xml")
        data = RewriteMarkup(data, path);
    book_.others.push_back({name, type, std::move(data)});
    loaded_[path] = name;
    return name;
}

std::string BookFiles::Target(const std::string& reference, const std::string& base)
{
    std::string fragment;
    const std::string path = Resolve(base, reference, &fragment);
    if (path.empty())
        return reference;
    // A link to a chapter becomes a bare fragment: "#x", or "#" when it names none.
    if (chapters_.count(path))
        return fragment.empty() ? "#" : "#" + fragment;
    const std::string name = AddFile(path);
    // A reference that cannot be resolved or loaded is kept as written.
    return name.empty() ? reference : name;
}

std::string BookFiles::RewriteCss(const std::string& css, const std::string& base)
{
    return RewriteCssReferences(css, [&](const std::string& ref) { return Target(ref, base); });
}

std::string BookFiles::RewriteMarkup(const std::string& markup, const std::string& base)
{
    std::string out;
    size_t copied = 0;
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.closing)
            continue;
        // Attributes from last to first, so that the earlier positions stay valid.
        std::vector<std::pair<markuptags::Attribute, std::string>> edits;
        // Each attribute in LinkAttributes is looked up in this tag, and only values that change
        // become edits.
        for (const char* name : LinkAttributes) {
            markuptags::Attribute a;
            if (markuptags::FindAttribute(markup, tag.begin, tag.end, name, a)) {
                const std::string target = Target(a.value, base);
                if (target != a.value)
                    edits.push_back({a, target});
            }
        }
        markuptags::Attribute style;
        if (markuptags::FindAttribute(markup, tag.begin, tag.end, "style", style) && style.value.find("url(") != std::string::npos)
            edits.push_back({style, RewriteCss(style.value, base)});
        // Edits are sorted by position and spliced in forward from `copied`, each replacing the
        // text between valueBegin and valueEnd.
        std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first.valueBegin < b.first.valueBegin; });
        for (const auto& [a, target] : edits) {
            out += markup.substr(copied, a.valueBegin - copied) + target; // flat names hold no quote or ampersand
            copied = a.valueEnd;
        }
        if (tag.name == "style") {
            // The <style> content up to the first "</" is rewritten as CSS, and tag.end moves to
            // that "</" so the scan goes on with the end tag. Without one, the rest is copied
            // unchanged.
            const size_t close = markup.find("</", tag.end);
            if (close == std::string::npos)
                break;
            out += markup.substr(copied, tag.end - copied) + RewriteCss(markup.substr(tag.end, close - tag.end), base);
            copied = close;
            tag.end = close;
        }
    }
    return out + markup.substr(copied);
}

void BookFiles::AddChapters(const std::vector<std::pair<std::string, std::string>>& chapters)
{
    // All chapter paths are marked first, so links to later chapters also become fragments.
    for (const auto& chapter : chapters)
        chapters_[chapter.first] = true;
    for (const auto& [path, markup] : chapters)
        book_.chapters.push_back({FlatName(path), "application/xhtml+xml", RewriteMarkup(markup, path)});
}

} // namespace bookfiles
