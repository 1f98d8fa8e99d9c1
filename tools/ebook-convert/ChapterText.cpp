/*
 * Runs the text passes over every chapter, then rewrites each CSS file among the book's other
 * files.
 */
#include "ChapterText.h"

#include "LineBreaks.h"
#include "TextDirection.h"
#include "WhiteSpace.h"

namespace chaptertext {

void PrepareChapters(mobibook::Book& book)
{
    for (mobibook::BookFile& chapter : book.chapters) {
        // Direction is marked before the wrapping and line-break passes rewrite the markup.
        chapter.data = textdirection::MarkTextDirection(chapter.data, book.language);
        chapter.data = linebreaks::AddLineBreaks(whitespace::WrappingStyleElements(chapter.data));
    }
    for (mobibook::BookFile& file : book.others)
        if (file.mediaType == "text/css")
            file.data = whitespace::WrappingStyleSheet(file.data);
}

} // namespace chaptertext
