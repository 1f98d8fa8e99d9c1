// Large style elements of a chapter's head moved into style sheets of the book, so that the
// layout's pieces of a long chapter, and chapters with the same head, do not each carry a copy.
#include "HeadContent.h"
#include "MarkupPasses.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Rules enough to pass the size at which a head's styles are shared.
std::string Filler(const std::string& name)
{
    std::string css;
    while (css.size() <= headcontent::SharedStyleSize)
        css += "." + name + std::to_string(css.size()) + " { margin-left: 1px }\n";
    return css;
}

std::string Chapter(const std::string& headStyles, const std::string& body)
{
    return "<html><head><title>T</title>" + headStyles + "</head><body>" + body + "</body></html>";
}

TEST(SharedHeadStyles, LargeHeadStylesGoIntoOneSheetForEveryChapterThatHasThem)
{
    const std::string a = Filler("a"), b = Filler("b");
    const std::string bodyStyle = "<style>p { color: red }</style>";
    mobibook::Book book;
    book.chapters = {{"c1.html", "application/xhtml+xml", Chapter("<style>" + a + "</style>", "<p>one</p>" + bodyStyle)},
                     {"c2.html", "application/xhtml+xml", Chapter("<style>" + a + "</style>", "<p>two</p>")},
                     {"c3.html", "application/xhtml+xml", Chapter("<style>" + b + "</style><style>h1 {}</style>", "<p>three</p>")},
                     {"c4.html", "application/xhtml+xml", Chapter("<style>p { margin: 0 }</style>", "<p>four</p>")}};
    book.others = {{"flow00001.css", "text/css", "p {}"}};
    const std::string small = book.chapters[3].data;
    headcontent::ShareHeadStyles(book);

    ASSERT_EQ(book.others.size(), 3u) << "one sheet for the first two chapters, one for the third";
    EXPECT_EQ(book.others[1].mediaType, "text/css");
    EXPECT_EQ(book.others[1].data, a + "\n");
    EXPECT_EQ(book.others[2].data, b + "\nh1 {}\n");
    const std::string link1 = "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + book.others[1].name + "\"/>";
    const std::string link2 = "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + book.others[2].name + "\"/>";
    EXPECT_NE(book.others[1].name, book.others[2].name);
    EXPECT_EQ(book.chapters[0].data, Chapter(link1, "<p>one</p>" + bodyStyle)) << "a style in the body stays";
    EXPECT_EQ(book.chapters[1].data, Chapter(link1, "<p>two</p>"));
    EXPECT_EQ(book.chapters[2].data, Chapter(link2, "<p>three</p>"));
    EXPECT_EQ(book.chapters[3].data, small) << "a small head stays as it is";
}

TEST(SharedHeadStyles, TheSheetGoesThroughTheSheetPassesAndItsRulesStillApply)
{
    // The styles of the head import a sheet of the book and ask for capitals: after the passes
    // the import is resolved in the shared sheet and the capitals are written into the text.
    mobibook::Book book;
    book.language = "en";
    const std::string styles = "@import url(flow00001.css);\n" + Filler("f") + "h2 { text-transform: uppercase }";
    book.chapters = {{"part00000.html", "application/xhtml+xml",
                      Chapter("<style type=\"text/css\">" + styles + "</style>", "<h2>Title</h2><p>text</p>")}};
    book.others = {{"flow00001.css", "text/css", "p { border: 1px groove red }"}};
    markuppasses::PrepareBook(book);
    ASSERT_EQ(book.others.size(), 2u);
    const std::string& sheet = book.others[1].data;
    EXPECT_EQ(sheet.find("@import"), std::string::npos);
    EXPECT_NE(sheet.find("p { border: 1px solid red }"), std::string::npos) << "imported, and through the sheet passes";
    const std::string& chapter = book.chapters[0].data;
    EXPECT_EQ(chapter.find("text-transform"), std::string::npos) << "the head's styles left the chapter";
    EXPECT_NE(chapter.find("href=\"" + book.others[1].name + "\""), std::string::npos);
    EXPECT_NE(chapter.find(">TITLE</h2>"), std::string::npos) << chapter;
}

} // namespace
