/*
 * Decodes a single HTML file as a book: libxml2 reparses the markup into UTF-8 HTML, and that
 * becomes the book's one chapter. The files it references are read through a callback that accepts
 * only regular files inside the HTML's real folder. RealFolder resolves that folder once.
 * ReadBeside checks each requested path against it and adds the bytes read to a total shared
 * across one decode.
 */
#include "HtmlBook.h"

#include "BookFiles.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace htmlbook {

namespace {

// Bounds on what an HTML file may pull in from beside it.
constexpr size_t MaxFileSize = 64u << 20;
// A bound on the sum over every file read for one book, kept in Decode's `total`.
constexpr size_t MaxTotalSize = 512u << 20;

// The real path of the folder holding `path`, with a trailing slash, or empty when it cannot be
// resolved; a bare file name uses ".".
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
    if (folder.empty())
        return false;
    char* real = realpath((folder + path).c_str(), nullptr);
    if (!real)
        return false;
    const std::string resolved = real;
    free(real);
    // The trailing slash on `folder` makes this a test by whole path components: "/a/book/" does
    // not match "/a/bookish/x".
    if (resolved.compare(0, folder.size(), folder) != 0)
        return false;
    const int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    // Both bounds are checked before any byte is read; the file counts toward the total once it
    // passes them.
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

} // namespace

std::string NormalisedHtml(const std::string& bytes)
{
    // htmlReadMemory takes its length as an int.
    if (bytes.size() > INT_MAX)
        return "";
    htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "book.html", nullptr,
                                   HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    if (!doc)
        return "";
    // With the document encoding set to UTF-8, the dump writes UTF-8 whatever charset the file was
    // read in.
    xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    xmlChar* out = nullptr;
    int size = 0;
    // Format 0 writes the tree without added indentation.
    htmlDocDumpMemoryFormat(doc, &out, &size, 0);
    std::string html = out ? std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(size)) : "";
    xmlFree(out);
    xmlFreeDoc(doc);
    return html;
}

mobibook::Status Decode(const std::string& bytes, const std::string& path, mobibook::Book& book, std::string& reason)
{
    const std::string html = NormalisedHtml(bytes);
    // Without a body there is nothing to lay out.
    if (html.find("<body") == std::string::npos) {
        reason = "the HTML file holds no body";
        return mobibook::Status::Empty;
    }
    const std::string folder = RealFolder(path);
    size_t total = 0;
    bookfiles::BookFiles files(book, [&](const std::string& name, std::string& data) {
        return ReadBeside(folder, name, data, total);
    });
    // The chapter is named after the file name at the end of `path`.
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    files.AddChapters({{name, html}});
    const size_t titleAt = html.find("<title>");
    if (titleAt != std::string::npos)
        book.title = html.substr(titleAt + 7, html.find("</title>", titleAt) - titleAt - 7);
    return mobibook::Status::Ok;
}

} // namespace htmlbook
