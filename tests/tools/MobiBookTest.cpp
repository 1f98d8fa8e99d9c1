// The converter's rewriting of Mobipocket 6 markup: chapters cut at the page breaks of the
// body, page breaks inside other elements turned into a new-page request.
#include "MobiBook.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

// One parameterized case: `name` labels the test through `PrintTo` and the name generator,
// `markup` is the whole input document, and `bodies` lists what each resulting document must hold.
struct SplitCase {
    const char* name;
    const char* markup;
    std::vector<std::string> bodies; // the text between <body> and </body> of each document
};

// Takes the text after the '>' that closes the first "<body" tag and before the last "</body", so
// "<body><p>a</p></body></html>" gives "<p>a</p>"; the document must contain both tags.
std::string Body(const std::string& document)
{
    const size_t open = document.find('>', document.find("<body"));
    return document.substr(open + 1, document.rfind("</body") - open - 1);
}

// Lets a failing case print its name instead of the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitAtPageBreaks : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAtPageBreaks, CutsOnlyBetweenTopLevelElements)
{
    const std::vector<std::string> documents = mobibook::SplitAtPageBreaks(GetParam().markup);
    std::vector<std::string> bodies;
    for (const std::string& d : documents) {
        // `rfind(prefix, 0)` can only match at position 0, so this checks that each document
        // starts with the same head as the input.
        EXPECT_EQ(d.rfind("<html><head><title>T</title></head><body>", 0), 0u) << d;
        EXPECT_NE(d.find("</body></html>"), std::string::npos) << d;
        bodies.push_back(Body(d));
    }
    EXPECT_EQ(bodies, GetParam().bodies);
}

// Splitting cuts only at break tags that are direct children of <body>. A leading break or two
// breaks in a row produce no empty document. For a paired tag, only the opening one is a cut, so
// "</mbp:pagebreak>" opens the next body. A break inside a <div>, or after a <p> that was never
// closed, counts as nested. Markup inside a comment, a self-closed <a/> and a void <img> leave the
// depth unchanged.
INSTANTIATE_TEST_SUITE_P(
    Markup, SplitAtPageBreaks,
    ::testing::Values(
        SplitCase{"two_chapters", "<html><head><title>T</title></head><body><p>a</p><mbp:pagebreak/><p>b<br>c</p></body></html>",
                  {"<p>a</p>", "<p>b<br>c</p>"}},
        SplitCase{"paired_break_tags",
                  "<html><head><title>T</title></head><body><p>a</p><mbp:pagebreak></mbp:pagebreak><p>b</p></body></html>",
                  {"<p>a</p>", "</mbp:pagebreak><p>b</p>"}},
        SplitCase{"leading_and_doubled_breaks",
                  "<html><head><title>T</title></head><body><mbp:pagebreak/> <p>a</p><mbp:pagebreak/><mbp:pagebreak/><p>b</p></body></html>",
                  {" <p>a</p>", "<p>b</p>"}},
        SplitCase{"break_inside_a_div",
                  "<html><head><title>T</title></head><body><div><p>a</p><mbp:pagebreak/><p>b</p></div></body></html>",
                  {"<div><p>a</p><mbp:pagebreak/><p>b</p></div>"}},
        SplitCase{"unclosed_paragraphs",
                  "<html><head><title>T</title></head><body><p>a<mbp:pagebreak/><p>b</body></html>",
                  {"<p>a<mbp:pagebreak/><p>b"}},
        SplitCase{"comment_and_self_closed_elements",
                  "<html><head><title>T</title></head><body><!-- <div> --><a id=\"x\"/><img src=\"i\"><p>a</p><mbp:pagebreak/><p>b</p></body></html>",
                  {"<!-- <div> --><a id=\"x\"/><img src=\"i\"><p>a</p>", "<p>b</p>"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every break becomes a page request. Tag names match in any case and allow a space before '>',
// and a paired break is replaced as a single unit. "pagebreaks" is a different tag and is kept, a
// bare '<' in text is kept, and an unterminated "<mbp:pagebreak" at the end of the input still
// counts as a break.
TEST(ReplacePageBreaks, TurnsEveryFormIntoANewPageRequest)
{
    const std::string page = "<div style=\"page-break-before:always\"></div>";
    EXPECT_EQ(mobibook::ReplacePageBreaks("a<mbp:pagebreak/>b<MBP:PAGEBREAK >c<mbp:pagebreak></mbp:pagebreak>d"),
              "a" + page + "b" + page + "c" + page + "d");
    EXPECT_EQ(mobibook::ReplacePageBreaks("<mbp:pagebreaks/><p>x < y</p><mbp:pagebreak"),
              "<mbp:pagebreaks/><p>x < y</p>" + page);
}

} // namespace
