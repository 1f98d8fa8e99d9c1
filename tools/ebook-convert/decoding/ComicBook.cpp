/*
 * Decodes a comic archive (ZIP, RAR, RAR5 or 7z, possibly inside a compressed wrapper) into a book
 * of one picture per page. Decode reads each regular, visible member into memory within fixed
 * bounds and keeps those whose detected media type is a raster image. It then sorts them with
 * NaturalLess and emits, for each one, the picture as a book file plus an XHTML chapter that
 * centres it. The chapter scales the picture to fit the text area with its proportions kept.
 */
#include "ComicBook.h"

#include "BookFiles.h"
#include "BookLayout.h"
#include "BookXml.h"
#include "PictureReduce.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace comicbook {

namespace {

// A single member larger than this is skipped rather than read.
constexpr size_t MaxPictureSize = 64u << 20;
// Cap on the sum of all member bytes read from one archive; members that would pass it are
// skipped.
constexpr size_t MaxTotalSize = 1024u << 20;
// At most this many members are read; later ones are skipped.
constexpr size_t MaxPictures = 20000;

// A member kept as a page: its path in the archive (used to sort and as the chapter title), its
// bytes and its detected media type.
struct Page {
    std::string member;
    std::string data;
    std::string mediaType;
};

// True for members under the "__MACOSX/" folder, for names starting with a dot, and for any path
// with a component starting with a dot (such as "a/.thumb.jpg").
bool IsHidden(const std::string& name)
{
    return name.rfind("__MACOSX/", 0) == 0 || name[0] == '.' || name.find("/.") != std::string::npos;
}

} // namespace

// Walks both strings together, comparing digit runs by numeric value and other characters
// case-insensitively. For example, "page2" and "page10" reach the runs "2" and "10"; the shorter
// run is the smaller number, so "page2" comes first.
bool NaturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isdigit(static_cast<unsigned char>(a[i])) && isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && isdigit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && isdigit(static_cast<unsigned char>(b[je])))
                ++je;
            std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            // Leading zeros are dropped but one digit always stays: "007" becomes "7" and "000"
            // becomes "0". Runs of equal value then compare by length first, then as text.
            na.erase(0, std::min(na.find_first_not_of('0'), na.size() - 1));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size() - 1));
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ie;
            j = je;
            continue;
        }
        const int ca = tolower(static_cast<unsigned char>(a[i])), cb = tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    // One string is used up here. The one with less left over comes first, and on a tie the raw
    // strings break it, so "page007" and "page7" still get a strict order for std::sort.
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

mobibook::Status Decode(const std::string& bytes, mobibook::Book& book, std::string& reason)
{
    struct archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_7zip(a);
    // Filters let the formats above be read when they are wrapped in a compressed stream.
    archive_read_support_filter_all(a);
    std::vector<Page> pages;
    size_t total = 0;
    // A failure to open is treated like damage found later: no headers are read and the result
    // falls to the checks after the loop.
    bool damaged = archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK;
    struct archive_entry* entry = nullptr;
    while (!damaged) {
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        // Warnings still yield a usable header; any other failure ends reading but keeps the pages
        // already read.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            damaged = true;
            break;
        }
        const char* name = archive_entry_pathname(entry);
        // Only regular files with a name count; folders, links and hidden members are passed over
        // without reading their data.
        if (!name || archive_entry_filetype(entry) != AE_IFREG || IsHidden(name))
            continue;
        if (archive_entry_is_encrypted(entry)) {
            reason = "the comic archive is protected by a password";
            archive_read_free(a);
            return mobibook::Status::Protected;
        }
        const la_int64_t size = archive_entry_size(entry);
        // The size comes from the header. Members of unknown or zero size, members over a bound
        // and members past the count limit are not read; the next header call moves past their
        // data.
        if (size <= 0 || static_cast<size_t>(size) > MaxPictureSize || total + static_cast<size_t>(size) > MaxTotalSize
            || pages.size() >= MaxPictures) {
            continue; // not a picture a page needs (an empty member, a film), or past the bounds
        }
        Page page{name, std::string(static_cast<size_t>(size), '\0'), ""};
        // The buffer was sized from the header, so a short read means the archive does not match
        // its own header.
        if (archive_read_data(a, page.data.data(), page.data.size()) != size) {
            damaged = true;
            break;
        }
        total += page.data.size();
        page.mediaType = bookfiles::MediaType(page.member, page.data);
        // Only image types other than SVG become pages; anything else read is counted against the
        // total but dropped.
        if (page.mediaType.rfind("image/", 0) == 0 && page.mediaType != "image/svg+xml")
            pages.push_back(std::move(page));
    }
    archive_read_free(a);
    // Damage is only an error when it left no pages; otherwise the pages read before it make the
    // book.
    if (damaged && pages.empty()) {
        reason = "the comic archive is damaged";
        return mobibook::Status::Damaged;
    }
    if (pages.empty()) {
        reason = "the comic archive holds no pictures";
        return mobibook::Status::Empty;
    }
    std::sort(pages.begin(), pages.end(), [](const Page& x, const Page& y) { return NaturalLess(x.member, y.member); });

    // The text area, less a little height for the line the picture stands on.
    const float width = booklayout::PageWidth - 2 * booklayout::PageMargin;
    // Two points are taken off the height for the line the picture sits on.
    const float height = booklayout::PageHeight - 2 * booklayout::PageMargin - 2;
    for (size_t i = 0; i < pages.size(); ++i) {
        // Copied because the page's data is moved into the book below while the name is still
        // needed for the title.
        const std::string member = pages[i].member;
        // The extension is the media subtype: "image/jpeg" gives "jpg" and "image/png" gives
        // "png".
        const std::string ext = pages[i].mediaType.substr(6) == "jpeg" ? "jpg" : pages[i].mediaType.substr(6);
        char name[32];
        // Pages are numbered from 1 with five digits, so the first is "page00001.png" and names
        // sort in page order.
        snprintf(name, sizeof name, "page%05zu.%s", i + 1, ext.c_str());
        pictures::Size size;
        std::string style;
        if (pictures::ReadSize(pages[i].data, size) && size.width > 0 && size.height > 0) {
            // The smaller of the two ratios fits both sides. For example, an 800x1200 picture in a
            // 400x580 area gives min(0.5, 0.483) = 0.483, or about 386.7x580 points. Pictures
            // whose size cannot be read get no style.
            const float scale = std::min(width / size.width, height / size.height);
            char s[96];
            snprintf(s, sizeof s, " style=\"width:%.2fpt;height:%.2fpt\"", size.width * scale, size.height * scale);
            style = s;
        }
        // Each page adds one picture file and one chapter "<picture name>.xhtml" that shows it,
        // with the member's path as the title.
        book.others.push_back({name, pages[i].mediaType, std::move(pages[i].data)});
        book.chapters.push_back({std::string(name) + ".xhtml", "application/xhtml+xml",
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                                 "<title>" + bookxml::Escape(member) + "</title></head><body style=\"margin:0;padding:0\">"
                                 "<div style=\"text-align:center;margin:0;padding:0\"><img src=\"" + name + "\" alt=\"\""
                                 + style + "/></div></body></html>\n"});
    }
    return mobibook::Status::Ok;
}

} // namespace comicbook
