#include "CoverPage.h"

#include "BookLayout.h"
#include "PictureReduce.h"

#include <algorithm>
#include <cstdio>

namespace coverpage {

void AddCoverPage(mobibook::Book& book)
{
    // The first chapter shows the cover already when it names the picture at all: in an <img>,
    // an SVG <image> or a style.
    if (book.coverName.empty() || book.chapters.empty()
        || book.chapters.front().data.find(book.coverName) != std::string::npos)
        return;
    const auto cover = std::find_if(book.others.begin(), book.others.end(),
                                    [&](const mobibook::BookFile& f) { return f.name == book.coverName; });
    pictures::Size size;
    if (cover == book.others.end() || !pictures::ReadSize(cover->data, size))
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
