/*
 * Reads a single HTML file as a one-chapter book. NormalisedHtml brings the bytes to UTF-8 with
 * lower-case names. Decode wraps a bare fragment in a document and gives the chapter to BookFiles
 * with a reader that opens only regular files beneath the HTML's real folder. That reader counts
 * bytes against a per-file and a total cap. The title comes from the first <title>.
 */
#include "HtmlBook.h"

#include "BookFiles.h"
#include "BookMarkup.h"
#include "MarkupTags.h"
#include "TextBook.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace htmlbook {

namespace {

// Bounds on what an HTML file may pull in from beside it.
constexpr size_t MaxFileSize = 64u << 20;
// 64 MiB for one file and 512 MiB for everything a book pulls in.
constexpr size_t MaxTotalSize = 512u << 20;

// The canonical folder of `path` with a trailing slash, or "" when it cannot be resolved; a bare
// file name means the current folder.
std::string RealFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char* real = realpath(folder.c_str(), nullptr);
    if (!real)
        return "";
    std::string out = std::string(real) + "/";
    free(real);
    return out;
}

// A file beside the HTML: only a regular file whose real path lies inside the HTML's folder.
bool ReadBeside(const std::string& folder, const std::string& path, std::string& data, size_t& total)
{
    // An unresolved folder refuses every file.
    if (folder.empty())
        return false;
    char* real = realpath((folder + path).c_str(), nullptr);
    if (!real)
        return false;
    const std::string resolved = real;
    free(real);
    // realpath has already followed any links, and the folder ends in '/', so "/a/b/" cannot match
    // "/a/bc"; O_NOFOLLOW then refuses a link put in place after the check.
    if (resolved.compare(0, folder.size(), folder) != 0)
        return false;
    const int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= MaxFileSize
              && total + static_cast<size_t>(st.st_size) <= MaxTotalSize;
    if (ok) {
        data.resize(static_cast<size_t>(st.st_size));
        ok = pread(fd, data.data(), data.size(), 0) == static_cast<ssize_t>(data.size());
        total += data.size();
    }
    close(fd);
    return ok;
}

// The character set the markup declares (<meta charset>, <meta http-equiv ... charset=>, or
// the XML declaration's encoding), "" when none.
std::string DeclaredCharset(const std::string& head)
{
    // All "charset" matches are tried before any "encoding". A match counts only when an '=' lies
    // between the key and the value, so the word in ordinary text is passed over. Example: <meta
    // charset="iso-8859-2"> gives "iso-8859-2".
    for (const char* key : {"charset", "encoding"}) {
        for (size_t at = 0; at < head.size(); ++at) {
            if (strncasecmp(head.c_str() + at, key, strlen(key)) != 0)
                continue;
            size_t p = at + strlen(key);
            while (p < head.size() && (isspace(static_cast<unsigned char>(head[p])) || head[p] == '=' || head[p] == '"' || head[p] == '\''))
                ++p;
            size_t end = p;
            while (end < head.size() && (isalnum(static_cast<unsigned char>(head[end])) || head[end] == '-' || head[end] == '_' || head[end] == ':'))
                ++end;
            if (end > p && head.find('=', at) < p)
                return head.substr(p, end - p);
        }
    }
    return "";
}

} // namespace

std::string NormalisedHtml(const std::string& bytes)
{
    std::string html, encoding;
    // Only the first 4096 bytes are searched for a declaration.
    const std::string declared = DeclaredCharset(bytes.substr(0, 4096));
    const bool unicodeMark = bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0
                             || bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // A byte order mark, a declared UTF form, no declaration or a failed conversion all fall back
    // to textbook's own detection.
    if (unicodeMark || declared.empty() || strncasecmp(declared.c_str(), "utf", 3) == 0
        || !textbook::ConvertToUtf8(bytes, declared.c_str(), html))
        textbook::ToUtf8(bytes, html, encoding);
    return markuptags::LowerCaseNames(markuptags::DeclareUtf8(html));
}

mobibook::Status Decode(const std::string& bytes, const std::string& path, mobibook::Book& book, std::string& reason)
{
    std::string html = NormalisedHtml(bytes);
    if (html.find_first_not_of(" \t\r\n") == std::string::npos) {
        reason = "the book holds no text";
        return mobibook::Status::Empty;
    }
    if (html.find("<body") == std::string::npos) // a fragment: the body of a document of ours
        html = bookmarkup::Document("", html);
    const std::string folder = RealFolder(path);
    size_t total = 0;
    bookfiles::BookFiles files(book, [&](const std::string& name, std::string& data) {
        return ReadBeside(folder, name, data, total);
    });
    // The chapter is named after the file's base name.
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    files.AddChapters({{name, html}});
    // Looked for after names were lower-cased; the title text is taken as written, entities and
    // all.
    const size_t titleAt = html.find("<title>");
    const size_t titleEnd = titleAt == std::string::npos ? titleAt : html.find("</title>", titleAt);
    if (titleEnd != std::string::npos)
        book.title = html.substr(titleAt + 7, titleEnd - titleAt - 7);
    return mobibook::Status::Ok;
}

} // namespace htmlbook
