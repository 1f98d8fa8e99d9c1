#include "CoverPage.h"

#include "BookLayout.h"
#include "MarkupTags.h"
#include "PictureReduce.h"

#include <algorithm>
#include <cstdio>

namespace coverpage {

namespace {

bool ShowsPicture(const std::string& markup, const std::string& name)
{
    bool shown = false;
    mobibook::ForEachImage(markup, [&](size_t lt, size_t gt) {
        mobibook::Attribute src;
        shown = shown || (mobibook::FindAttribute(markup, lt, gt, "src", src) && src.value == name);
    });
    return shown;
}

} // namespace

void AddCoverPage(mobibook::Book& book)
{
    if (book.coverName.empty() || book.chapters.empty() || ShowsPicture(book.chapters.front().data, book.coverName))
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
