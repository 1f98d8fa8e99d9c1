#include "CoverPage.h"

#include "BookLayout.h"
#include "PictureReduce.h"

#include <algorithm>
#include <cstdio>

namespace coverpage {

namespace {

// True when the first chapter already shows the cover: it names the cover's file, or a file
// with the same picture (books often hold the cover twice), in an <img>, an SVG <image> or a
// style.
bool FirstChapterShowsCover(const mobibook::Book& book, const mobibook::BookFile& cover)
{
    const std::string& first = book.chapters.front().data;
    for (const mobibook::BookFile& file : book.others)
        if (file.data == cover.data && first.find(file.name) != std::string::npos)
            return true;
    return false;
}

} // namespace

void AddCoverPage(mobibook::Book& book)
{
    if (book.coverName.empty() || book.chapters.empty())
        return;
    const auto cover = std::find_if(book.others.begin(), book.others.end(),
                                    [&](const mobibook::BookFile& f) { return f.name == book.coverName; });
    pictures::Size size;
    if (cover == book.others.end() || FirstChapterShowsCover(book, *cover) || !pictures::ReadSize(cover->data, size))
        return;
    // The text area, less a little height for the line the picture stands on.
    const float width = booklayout::PageWidth - 2 * booklayout::PageMargin;
    const float height = booklayout::PageHeight - 2 * booklayout::PageMargin - 2;
    const float scale = std::min(width / size.width, height / size.height);
    char style[96];
    snprintf(style, sizeof style, "width:%.2fpt;height:%.2fpt", size.width * scale, size.height * scale);
    book.chapters.insert(book.chapters.begin(),
                         {"cover.xhtml", "application/xhtml+xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Cover</title></head>"
                          "<body style=\"margin:0;padding:0\"><div style=\"text-align:center;margin:0;padding:0\">"
                          "<img src=\"" + book.coverName + "\" alt=\"\" style=\"" + style + "\"/></div></body></html>\n"});
}

} // namespace coverpage
