#include "ChapterText.h"

#include "LineBreaks.h"
#include "TextDirection.h"

namespace chaptertext {

void PrepareChapters(mobibook::Book& book)
{
    for (mobibook::BookFile& chapter : book.chapters)
        chapter.data = linebreaks::AddLineBreaks(textdirection::MarkTextDirection(chapter.data, book.language));
}

} // namespace chaptertext
