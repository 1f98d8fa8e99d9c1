#include "MarkupPasses.h"

#include "BlockElements.h"
#include "BookPictures.h"
#include "CharacterReferences.h"
#include "CoverPage.h"
#include "CssImports.h"
#include "GeneratedContent.h"
#include "HeadContent.h"
#include "LineBreaks.h"
#include "ListNumbers.h"
#include "MarkupTags.h"
#include "NestingLimit.h"
#include "RubyText.h"
#include "PreformattedTabs.h"
#include "StyleFeatures.h"
#include "TableMarkup.h"
#include "TextDirection.h"
#include "TextTransform.h"
#include "UnusedStyleRules.h"
#include "WhiteSpace.h"
#include "XhtmlAsHtml.h"

namespace markuppasses {

namespace {

// Each pass as the table calls it; most need nothing of the book.
template <std::string (*F)(const std::string&)>
std::string TextOnly(const std::string& text, const BookContext&)
{
    return F(text);
}

std::string ResolveStyleElements(const std::string& markup, const BookContext& book)
{
    return cssimports::ResolveStyleElements(markup, book.files);
}

std::string MarkTextDirection(const std::string& markup, const BookContext& book)
{
    return textdirection::MarkTextDirection(markup, book.language);
}

std::string ApplyTextTransform(const std::string& markup, const BookContext& book)
{
    return texttransform::Apply(markup, book.files, book.sheetRules);
}

std::string WriteGeneratedContent(const std::string& markup, const BookContext& book)
{
    return generatedcontent::Apply(markup, book.files, book.sheetRules);
}

std::string MarkDecorations(const std::string& markup, const BookContext& book)
{
    return stylefeatures::MarkDecorations(markup, book.files, book.sheetRules);
}

std::string KeepListNumbers(const std::string& markup, const BookContext& book)
{
    return listnumbers::Rewrite(markup, book.unkeptListNumbers);
}

std::string ResolveImports(const std::string& css, const BookContext& book)
{
    return cssimports::ResolveImports(css, book.files, book.fileName);
}

std::string LeaveOutUnusedRules(const std::string& css, const BookContext& book)
{
    return book.names ? unusedstylerules::LeaveOutUnusedRules(css, *book.names) : css;
}

} // namespace

const std::vector<Pass>& ChapterPasses()
{
    static const std::vector<Pass> passes = {
        // What the layout would misread: the declared character set (the decoding hands over
        // UTF-8), Mobipocket page breaks, NUL bytes and references to no character, and
        // anything before the body that is not style or metadata.
        {"DeclareUtf8", TextOnly<markuptags::DeclareUtf8>},
        {"PageBreaks", TextOnly<mobibook::ReplacePageBreaks>},
        {"CharacterReferences", TextOnly<characterreferences::Clean>},
        {"HeadContent", TextOnly<headcontent::Clean>},
        // The structure MuPDF can lay out: HTML elements, bounded nesting, list numbers, tabs,
        // ruby readings, tables, blocks.
        {"XhtmlAsHtml", TextOnly<xhtmlashtml::ForHtmlParser>},
        {"NestingLimit", TextOnly<nestinglimit::Flatten>},
        {"ListNumbers", KeepListNumbers},
        {"PreformattedTabs", TextOnly<preformattedtabs::ExpandTabs>},
        {"RubyText", TextOnly<rubytext::ParenthesizeReadings>},
        {"TableMarkup", TextOnly<tablemarkup::Rewrite>},
        {"BlockElements", TextOnly<blockelements::MarkBlocks>},
        // Styling: what MuPDF lacks, imported sheets, text allowed to wrap, generated content and
        // capitals written out, underlined and struck-through text marked for the layout to draw
        // its lines.
        {"StyleFeatures", TextOnly<stylefeatures::RewriteMarkup>},
        {"CssImports", ResolveStyleElements},
        {"WhiteSpace", TextOnly<whitespace::WrappingStyleElements>},
        {"GeneratedContent", WriteGeneratedContent},
        {"TextTransform", ApplyTextTransform},
        {"TextDecoration", MarkDecorations},
        // Every character on the page: writing direction, then break opportunities last, since
        // they are added to the text the passes before leave.
        {"TextDirection", MarkTextDirection},
        {"LineBreaks", TextOnly<linebreaks::AddLineBreaks>},
    };
    return passes;
}

const std::vector<Pass>& StyleSheetPasses()
{
    static const std::vector<Pass> passes = {
        {"StyleFeatures", TextOnly<stylefeatures::RewriteStyleSheet>},
        {"WhiteSpace", TextOnly<whitespace::WrappingStyleSheet>},
        {"CssImports", ResolveImports},
    };
    return passes;
}

const std::vector<Pass>& BookStyleSheetPasses()
{
    static const std::vector<Pass> passes = {
        // MuPDF matches every rule against every element of every piece it lays out.
        {"UnusedStyleRules", LeaveOutUnusedRules},
    };
    return passes;
}

std::string RunChapterPasses(const std::string& chapter, const BookContext& book)
{
    std::string text = chapter;
    for (const Pass& pass : ChapterPasses())
        text = pass.run(text, book);
    return text;
}

std::vector<std::string> PrepareBook(mobibook::Book& book)
{
    // A picture that cannot be decoded costs only itself, never the book.
    std::vector<std::string> warnings = bookpictures::FitPictures(book);
    coverpage::AddCoverPage(book);
    headcontent::ShareHeadStyles(book); // before the sheets' passes, which the shared sheets go through
    // Sheets first: a chapter's <style> elements import them, rewritten already.
    for (mobibook::BookFile& file : book.others) {
        if (file.mediaType != "text/css")
            continue;
        const BookContext context{book.others, book.language, file.name};
        for (const Pass& pass : StyleSheetPasses())
            file.data = pass.run(file.data, context);
    }
    stylerules::SheetCache sheetRules; // the sheets stay as they are from here on
    int unkeptLists = 0;
    for (mobibook::BookFile& chapter : book.chapters)
        chapter.data = RunChapterPasses(chapter.data,
                                        BookContext{book.others, book.language, chapter.name, &sheetRules, &unkeptLists});
    if (unkeptLists > 0)
        warnings.push_back("the numbers of " + std::to_string(unkeptLists)
                           + (unkeptLists == 1 ? " list" : " lists") + " could not be kept as the book sets them");
    unusedstylerules::BookNames names;
    for (const mobibook::BookFile& chapter : book.chapters)
        unusedstylerules::AddNames(chapter.data, names);
    for (mobibook::BookFile& file : book.others) {
        if (file.mediaType != "text/css")
            continue;
        const BookContext context{book.others, book.language, file.name, nullptr, nullptr, &names};
        for (const Pass& pass : BookStyleSheetPasses())
            file.data = pass.run(file.data, context);
    }
    return warnings;
}

} // namespace markuppasses
