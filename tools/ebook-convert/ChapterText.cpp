#include "ChapterText.h"

#include "DocumentLanguage.h"
#include "LineBreaks.h"

namespace chaptertext {

void PrepareChapters(mobibook::Book& book)
{
    for (mobibook::BookFile& chapter : book.chapters)
        chapter.data = linebreaks::AddLineBreaks(documentlanguage::MarkDocumentLanguage(chapter.data, book.language));
}

} // namespace chaptertext
