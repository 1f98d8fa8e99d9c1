// The markup passes a book goes through before layout: the table that orders them, and each
// pass as text in, text out.
#include "BlockElements.h"
#include "CharacterReferences.h"
#include "CssImports.h"
#include "GeneratedContent.h"
#include "RubyText.h"
#include "HeadContent.h"
#include "LineBreaks.h"
#include "MarkupPasses.h"
#include "MarkupTags.h"
#include "NestingLimit.h"
#include "PictureReduce.h"
#include "StyleFeatures.h"
#include "TableMarkup.h"
#include "TextTransform.h"
#include "UnusedStyleRules.h"
#include "WhiteSpace.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// One named case of a text-in, text-out pass: name labels the case, in is what the pass is given
// and out is exactly what it must return.
struct PassCase {
    const char* name;
    std::string in;
    std::string out;
};

// Googletest finds this overload by argument-dependent lookup when it prints a parameter, so a
// failing case shows only its name, not in and out, which may hold NUL bytes or long markup.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

// The style element MarkBlocks is expected to put at the start of head; it is compared byte for
// byte in several cases, so the text here must match what the pass writes.
const std::string SectioningStyle =
    "<style type=\"text/css\">address, article, aside, center, details, dialog, figcaption, figure, footer, header,"
    " hgroup, main, nav, section, summary { display: block; }\n.x-brindle-block { display: block; }\n</style>";
// The style element RewriteMarkup is expected to put first in head, ahead of any style the book
// already has there.
const std::string PreStyle =
    "<style type=\"text/css\">pre { text-align: left; }\nblockquote { margin-left: 2em; margin-right: 0; }\n</style>";

// Wraps a body, and an optional head, in a minimal document; Doc("<p>x</p>") gives
// "<html><head></head><body><p>x</p></body></html>".
std::string Doc(const std::string& body, const std::string& head = "")
{
    return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}

// Concatenates text the given number of times; Repeat("ab", 3) gives "ababab", and zero or a
// negative count gives an empty string.
std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The book's other files that imports can name: kindle:flow:0001 is expected to bring in
// flow00001.css and kindle:flow:0002 flow00002.dat, whose extension is not css though its type is
// text/css.
const std::vector<mobibook::BookFile> Files = {
    {"flow00001.css", "text/css", "h1 { color: red; }"},
    {"flow00002.dat", "text/css", "@font-face { font-family: Gull; src: url(resource00003.ttf); }"},
};
// The book language passed in every Context; with it the TextDirection case expects dir="rtl" on
// body, while PrepareBook on an "en" book expects dir="auto".
const std::string Arabic = "ar";

// Builds the context a pass gets: Files, the language above and a file name, part00000.html unless
// one is given.
markuppasses::BookContext Context(const std::string& fileName = "part00000.html")
{
    // The file name is kept in a function-level static that lives past the return; each call
    // overwrites it with its own argument.
    static std::string name;
    name = fileName;
    return {Files, Arabic, name};
}

// One case for every chapter pass, by name: a pass added to the table without a case here fails.
std::map<std::string, PassCase> ChapterCases()
{
    // One case per chapter pass, keyed by the pass's name; the order here does not matter, because
    // the test walks the pass table and looks each case up by name.
    const std::vector<PassCase> cases = {
        {"DeclareUtf8", "<head><meta charset=\"windows-1252\"/></head>", "<head><meta charset=\"utf-8\"/></head>"},
        {"PageBreaks", "<p>a</p><mbp:pagebreak/><p>b</p>",
         "<p>a</p><div style=\"page-break-before:always\"></div><p>b</p>"},
        {"CharacterReferences", "<p>a&#;b" + std::string(1, '\0') + "c&#x110000;d&#65;&#0000000000066;</p>",
         "<p>a&amp;&#x2060;#;bc&#xFFFD;d&#65;&#0000000000066;</p>"},
        {"HeadContent", Doc("<p>x</p>", "<metadata><dc:Date>D</dc:Date></metadata><title>T</title><style>p{}</style><hr>"),
         Doc("<p>x</p>", "<style>p{}</style>")},
        {"XhtmlAsHtml", "<p>a<br></br><a id=\"x\"/></p>", "<p>a<br><a id=\"x\"></a></p>"},
        {"NestingLimit", Repeat("<div>", 17) + "x" + Repeat("</div>", 17),
         Repeat("<div>", 16)
             + "<div style=\"margin-left:0;margin-right:0;padding-left:0;padding-right:0;text-indent:0\">x"
             + Repeat("</div>", 17)},
        {"ListNumbers", "<ol start=\"2\"><li>b<ul><li>x</li></ul></li></ol>",
         "<ol start=\"2\"><li style=\"list-style-type:none;line-height:0;margin:0;padding:0;border:0\"></li><li>b"
         "<ol style=\"margin:0;padding:0;border:0;font-size:1em\"><ul><li>x</li></ul></ol></li></ol>"},
        {"PreformattedTabs", "<p>a\tb</p><pre>ab\tc<b>d\te</b>&amp;\tf\n\tg</pre>",
         "<p>a\tb</p><pre>ab      c<b>d      e</b>&amp;      f\n        g</pre>"},
        {"RubyText", "<ruby>\xE6\x9D\xB1<rt>t</rt>\xE4\xBA\xAC<rt>k</ruby>",
         "<ruby>\xE6\x9D\xB1<rp>\xEF\xBC\x88</rp><rt>t</rt><rp>\xEF\xBC\x89</rp>\xE4\xBA\xAC"
         "<rp>\xEF\xBC\x88</rp><rt>k<rp>\xEF\xBC\x89</rp></ruby>"},
        {"TableMarkup", "<table style=\"display:block\"><tr><td>a</td></tr></table>",
         "<table style=\"\"><tr><td style=\"padding:0\"><div style=\"margin:0 0% 0 0%;padding:1px 1px\">a</div></td></tr>"
         "</table>"},
        {"BlockElements", Doc("<span><h4>H</h4>T</span>"),
         "<html><head>" + SectioningStyle + "</head><body><span class=\"x-brindle-block\"><h4>H</h4>T</span></body></html>"},
        {"StyleFeatures", Doc("<p style=\"background: url(a.png) #9fe0ff\"><font color=\"red\">r</font></p>"),
         "<html><head>" + PreStyle
             + "</head><body><p style=\"background-color: #9fe0ff\"><font color=\"red\" style=\"color:red\">r</font></p></body></html>"},
        {"CssImports", Doc("", "<style>@import url(kindle:flow:0001?mime=text/css);</style>"),
         Doc("", "<style>h1 { color: red; }\n</style>")},
        {"WhiteSpace", Doc("<p>white-space: nowrap</p>", "<STYLE>p { white-space: nowrap }</STYLE>"),
         Doc("<p>white-space: nowrap</p>", "<STYLE>p { white-space: normal }</STYLE>")},
        {"GeneratedContent", Doc("<p class=\"n\">x</p><p>y</p>", "<style>p.n::before { content: \"Note \\2014 \" }</style>"),
         Doc("<p class=\"n\">Note &#x2014;x</p><p>y</p>", "<style>p.n::before { content: \"Note \\2014 \" }</style>")},
        {"TextTransform", Doc("<p class=\"up\">caf\xC3\xA9 &amp; <i>tea</i></p><p>tea</p>", "<style>.up{text-transform:uppercase}</style>"),
         Doc("<p class=\"up\">CAF\xC3\x89 &amp; <i>TEA</i></p><p>tea</p>", "<style>.up{text-transform:uppercase}</style>")},
        {"TextDecoration", "<p><u>a b</u></p>", "<p><u><bwdeco id=\"bwdecou\">a</bwdeco> <bwdeco id=\"bwdecou\">b</bwdeco></u></p>"},
        {"TextDirection", "<html><body><p>x</p></body></html>", "<html><body dir=\"rtl\"><p>x</p></body></html>"},
        {"LineBreaks", "<p>" + Repeat("x", 40) + "</p>",
         "<p>xxxxxxxxxx&#xAD;xxxxxxxxxx&#xAD;xxxxxxxxxx&#xAD;xxxxxxxxxx</p>"},
    };
    // A name given twice keeps only its later case, since each assignment to the map replaces the
    // one before.
    std::map<std::string, PassCase> byName;
    for (const PassCase& c : cases)
        byName[c.name] = c;
    return byName;
}

// Runs every pass in the table on its own case with the default context, then on markup that needs
// nothing done.
TEST(MarkupPasses, EveryChapterPassRewritesItsCaseAndLeavesPlainMarkupAlone)
{
    const std::map<std::string, PassCase> cases = ChapterCases();
    const std::string plain = "<p>Plain text, <i>nothing</i> to do.</p>";
    for (const markuppasses::Pass& pass : markuppasses::ChapterPasses()) {
        // A pass with no case stops the whole test at the ASSERT below, so one missing case is
        // reported rather than a cascade.
        const auto c = cases.find(pass.name);
        ASSERT_NE(c, cases.end()) << "no case for the pass " << pass.name;
        EXPECT_EQ(pass.run(c->second.in, Context()), c->second.out) << pass.name;
        // The expected outputs of these two passes add a style element to head, so they are not
        // held to returning the plain markup unchanged.
        if (std::string(pass.name) != "BlockElements" && std::string(pass.name) != "StyleFeatures") {
            EXPECT_EQ(pass.run(plain, Context()), plain) << pass.name;
        }
    }
    // Every pass was matched above, so a map larger than the table means some case carries a name
    // no pass has.
    EXPECT_EQ(cases.size(), markuppasses::ChapterPasses().size()) << "a case names no pass";
}

TEST(MarkupPasses, StyleSheetPassesRewriteBorderWrappingAndImportsInOrder)
{
    // The style sheet passes must come in this order: StyleFeatures, WhiteSpace, then CssImports.
    std::vector<std::string> names;
    for (const markuppasses::Pass& pass : markuppasses::StyleSheetPasses())
        names.push_back(pass.name);
    EXPECT_EQ(names, (std::vector<std::string>{"StyleFeatures", "WhiteSpace", "CssImports"}));
    // Traced through the three passes: groove becomes solid, pre becomes pre-wrap, and the import
    // is replaced by the text of flow00002.dat plus a newline. The sheet's own newline after it
    // remains, which gives the two newlines expected below.
    std::string css = "@import url(kindle:flow:0002);\np { border: 2px groove red; white-space: pre }";
    for (const markuppasses::Pass& pass : markuppasses::StyleSheetPasses())
        css = pass.run(css, Context("flow00003.css"));
    EXPECT_EQ(css, "@font-face { font-family: Gull; src: url(resource00003.ttf); }\n\n"
                   "p { border: 2px solid red; white-space: pre-wrap }");
}

// PrepareBook runs the chapter passes over each chapter and the style sheet passes over each
// text/css file, rewriting the book in place.
TEST(MarkupPasses, PrepareBookRunsEveryPassOverEveryChapterAndSheet)
{
    mobibook::Book book;
    book.language = "en";
    book.chapters = {{"part00000.html", "application/xhtml+xml",
                      "<html><head><title>T</title><meta charset=\"cp1252\"/></head><body><p>a</p><mbp:pagebreak/>"
                      "<idx:entry><h4>H</h4>text</idx:entry></body></html>"}};
    // No element in the chapter has the class gone, so that rule is expected to be left out; the p
    // rule is kept and its nowrap rewritten.
    book.others = {{"flow00001.css", "text/css", "p { white-space: nowrap }\n.gone { white-space: nowrap }"}};
    // An empty return is expected for this book.
    EXPECT_TRUE(markuppasses::PrepareBook(book).empty());
    EXPECT_EQ(book.others[0].data, "p { white-space: normal }\n") << "rewritten, and the rule that styles nothing left out";
    const std::string& chapter = book.chapters[0].data;
    // HeadContent removed the title.
    EXPECT_EQ(chapter.find("<title>"), std::string::npos);
    // DeclareUtf8 rewrote the cp1252 charset.
    EXPECT_NE(chapter.find("charset=\"utf-8\""), std::string::npos);
    // With language "en" the body gets dir="auto"; compare the "rtl" the Arabic context gives.
    EXPECT_NE(chapter.find("<body dir=\"auto\">"), std::string::npos);
    // The page break became a div, and idx:entry, which holds an h4, got the block class.
    EXPECT_NE(chapter.find("<div style=\"page-break-before:always\"></div><idx:entry class=\"x-brindle-block\">"),
              std::string::npos);
}

// ---- Character references and NUL bytes --------------------------------------------------

class CharacterReferenceCase : public ::testing::TestWithParam<PassCase> {};

TEST_P(CharacterReferenceCase, AreWrittenAsTheLayoutReadsThem)
{
    // Clean rewrites character references and NUL bytes in text so that the layout reads them as
    // written.
    EXPECT_EQ(characterreferences::Clean(GetParam().in), GetParam().out);
}

// Cases with NUL bytes pass an explicit length, because a literal read up to its first NUL would
// end there; "<p>one\0 two\0\0</p>" is 17 bytes. References without digits keep their text: the
// ampersand is escaped and U+2060 follows it, so the result is not read as a reference again.
// References naming no character (zero, a surrogate, a number too large) become U+FFFD. Text
// inside tags and style elements is not touched.
INSTANTIATE_TEST_SUITE_P(
    Markup, CharacterReferenceCase,
    ::testing::Values(PassCase{"nul_bytes_go", std::string("<p>one\0 two\0\0</p>", 17), "<p>one two</p>"},
                      PassCase{"nul_in_a_style_sheet_goes_too", std::string("<style>p{}\0</style>x", 21),
                               "<style>p{}</style>x"},
                      PassCase{"no_digits_is_text", "&#; &#x; &#a; &#xg;",
                               "&amp;&#x2060;#; &amp;&#x2060;#x; &amp;&#x2060;#a; &amp;&#x2060;#xg;"},
                      PassCase{"ampersands_of_the_text_are_not_read_again", "&amp;lt; &#38;#38; &#x26;amp; &amp; x AT&amp;T",
                               "&amp;&#x2060;lt; &#38;&#x2060;#38; &#x26;&#x2060;amp; &amp; x AT&amp;&#x2060;T"},
                      PassCase{"end_tag_without_a_name_goes", "<p>a</>b</p></><n>c</n>", "<p>ab</p><n>c</n>"},
                      PassCase{"tags_keep_their_text", "<a href=\"?a=1&amp;b=2&#;\" title='x>&#0;'>&#0;</a>",
                               "<a href=\"?a=1&amp;b=2&#;\" title='x>&#0;'>&#xFFFD;</a>"},
                      PassCase{"no_character", "&#0; &#xD800; &#99999999999999999999;", "&#xFFFD; &#xFFFD; &#xFFFD;"},
                      PassCase{"good_ones_stay", "&#233; &#xE9; &eacute; &amp; &#9;", "&#233; &#xE9; &eacute; &amp; &#9;"},
                      PassCase{"style_sheets_keep_theirs", "<style>p:after{content:'&#;'}</style>&#;",
                               "<style>p:after{content:'&#;'}</style>&amp;&#x2060;#;"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What comes before the body ------------------------------------------------------------

class HeadContentCase : public ::testing::TestWithParam<PassCase> {};

// Inside head only meta, link and style survive, and title, metadata, guide and hr are removed. A
// doctype's internal subset is dropped after its entities are written into the text. metadata is
// removed even with no head, while a fragment with no body is returned unchanged.
TEST_P(HeadContentCase, KeepsOnlyStyleLinksAndMetadata) { EXPECT_EQ(headcontent::Clean(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Markup, HeadContentCase,
    ::testing::Values(
        PassCase{"mobipocket_metadata",
                 "<html><head><metadata>\n<dc-metadata><dc:date>6/26/2007</dc:date></dc-metadata></metadata>\n"
                 "<guide></guide><metadata href=\"x.htm\"><hr></head><body><p>x</p></body></html>",
                 "<html><head></head><body><p>x</p></body></html>"},
        PassCase{"kept_elements", "<?xml version=\"1.0\"?>\n<html><head><title>T</title><meta name=\"a\" content=\"b\"/>"
                                  "<link rel=\"stylesheet\" href=\"a.css\"/><style>p>b{}</style></head><body>b</body></html>",
                 "<?xml version=\"1.0\"?>\n<html><head><meta name=\"a\" content=\"b\"/><link rel=\"stylesheet\" "
                 "href=\"a.css\"/><style>p>b{}</style></head><body>b</body></html>"},
        PassCase{"doctype_subset", "<!DOCTYPE html [ <!ENTITY who \"World\"> ]>\n<html><head><title>T</title></head>"
                                   "<body><p>Hello &who;!</p></body></html>",
                 "<!DOCTYPE html>\n<html><head></head><body><p>Hello World!</p></body></html>"},
        PassCase{"no_head", "<html><metadata>M</metadata><body>b</body></html>", "<html><body>b</body></html>"},
        PassCase{"clean_already", "<!DOCTYPE html><html><head><style>x</style></head><body>b</body></html>",
                 "<!DOCTYPE html><html><head><style>x</style></head><body>b</body></html>"},
        PassCase{"fragment_without_body", "<title>T</title><p>x</p>", "<title>T</title><p>x</p>"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Blocks -------------------------------------------------------------------------------

class BlockCase : public ::testing::TestWithParam<PassCase> {};

// The body of MarkBlocks' answer, and the element tags that got the block class.
TEST_P(BlockCase, MarksTheInlineElementsThatHoldBlocks)
{
    // MarkBlocks runs on a whole document, and only the body and the inserted style are compared.
    const std::string out = blockelements::MarkBlocks(Doc(GetParam().in));
    // rfind at position 0 is a starts-with test; the ASSERT stops early with one clear failure
    // when the head style is not where it belongs.
    ASSERT_EQ(out.rfind("<html><head>" + SectioningStyle + "</head><body>", 0), 0u);
    EXPECT_EQ(out, "<html><head>" + SectioningStyle + "</head><body>" + GetParam().out + "</body></html>");
}

// An inline element gets the block class only when it holds a block, such as the p in the first
// entry; a class already present keeps its words and gains the new one after a space. Nested
// wrappers each get it. Elements closed before a block, a paragraph closed by a block, and svg
// content get nothing. Stray end tags inside a span do not close it, so the span still gets the
// class.
INSTANTIATE_TEST_SUITE_P(
    Markup, BlockCase,
    ::testing::Values(
        PassCase{"dictionary_entries", "<idx:entry><idx:orth>a</idx:orth><p>x</p></idx:entry><idx:entry>b</idx:entry>",
                 "<idx:entry class=\"x-brindle-block\"><idx:orth>a</idx:orth><p>x</p></idx:entry><idx:entry>b</idx:entry>"},
        PassCase{"wrapper_spans", "<span id=\"w\"><span class=\"e\"><h4>H</h4>T</span></span>",
                 "<span id=\"w\" class=\"x-brindle-block\"><span class=\"e x-brindle-block\"><h4>H</h4>T</span></span>"},
        PassCase{"inline_only_stays", "<span><b>a</b> <mbp:frameset>b</mbp:frameset></span>",
                 "<span><b>a</b> <mbp:frameset>b</mbp:frameset></span>"},
        PassCase{"closed_before_the_block", "<a href=\"#x\">a</a><div>d</div><b>b<br/>c</b>",
                 "<a href=\"#x\">a</a><div>d</div><b>b<br/>c</b>"},
        PassCase{"paragraph_closed_by_block", "<p><span>a<div>d</div></span></p>",
                 "<p><span>a<div>d</div></span></p>"},
        PassCase{"svg_content_is_no_text", "<svg><g><p>x</p></g></svg>", "<svg><g><p>x</p></g></svg>"},
        PassCase{"stray_end_tags", "<span></i></b><div>d</div></span>",
                 "<span class=\"x-brindle-block\"></i></b><div>d</div></span>"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Styling MuPDF lacks ---------------------------------------------------------------------

class StyleSheetCase : public ::testing::TestWithParam<PassCase> {};

TEST_P(StyleSheetCase, IsWrittenInStylingTheLayoutDraws)
{
    // Rewrites a style sheet into properties the layout draws.
    EXPECT_EQ(stylefeatures::RewriteStyleSheet(GetParam().in), GetParam().out);
}

// A background shorthand is reduced to its color, keeping !important, but only when it has one;
// one without a color is left as written. groove, ridge, inset and outset borders become solid, in
// shorthands and in longhand styles. Selectors and the text of strings are never rewritten.
INSTANTIATE_TEST_SUITE_P(
    Css, StyleSheetCase,
    ::testing::Values(
        PassCase{"background_color_word", ".a { background: lightblue }", ".a { background-color: lightblue }"},
        PassCase{"background_with_picture", "p{background:url(x.png) no-repeat rgb(1, 2, 3) top left;color:red}",
                 "p{background-color:rgb(1, 2, 3);color:red}"},
        PassCase{"background_important", "p{background: #fff !important}", "p{background-color: #fff !important}"},
        PassCase{"background_without_color", "p{background:url(x.png) no-repeat}", "p{background:url(x.png) no-repeat}"},
        PassCase{"borders", "td{border:1px groove #000;border-left-style:inset} p{border-style: ridge outset}",
                 "td{border:1px solid #000;border-left-style:solid} p{border-style: solid solid}"},
        PassCase{"selectors_and_strings_untouched", "a:hover{color:red} p::before{content:\"groove;background:red\"}",
                 "a:hover{color:red} p::before{content:\"groove;background:red\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same rewriting reaches style attributes and style elements but not body text that looks like
// a declaration.
TEST(StyleFeatures, RewritesStyleAttributesAndElementsButNotText)
{
    // A font color is copied into a style attribute. The one holding &quot; and a semicolon is
    // expected to be left without a style attribute.
    const std::string out = stylefeatures::RewriteMarkup(
        Doc("<p style='border: 1px ridge'>background: red</p><font color=\"#cc0000\">c</font>"
            "<font color=\"red&quot;;x\">bad</font>",
            "<style>p { background: yellow }</style>"));
    // PreStyle goes first in head, ahead of the book's own style element.
    EXPECT_EQ(out, "<html><head>" + PreStyle + "<style>p { background-color: yellow }</style></head><body>"
                       "<p style='border: 1px solid'>background: red</p>"
                       "<font color=\"#cc0000\" style=\"color:#cc0000\">c</font><font color=\"red&quot;;x\">bad</font>"
                       "</body></html>");
}

// Cases for texttransform::Apply, which writes the text of elements in the case their styles ask
// for.
class TextTransformCase : public ::testing::TestWithParam<PassCase> {};

TEST_P(TextTransformCase, WritesTheTextAsTheStyleAsks)
{
    // The sheet applies only to markup whose link names s.css, as the sheet_not_linked case shows.
    const std::vector<mobibook::BookFile> sheets = {{"s.css", "text/css", "h2, span.sc { text-transform: uppercase }"}};
    EXPECT_EQ(texttransform::Apply(GetParam().in, sheets), GetParam().out);
}

// A class matches when any of its words matches, as with "x sc". capitalize raises the first
// letter of each part of a hyphenated word, "old-time" to "Old-Time", and inner elements inherit
// it until one sets none. An unclosed paragraph ends at the next p. A descendant selector is not
// read, so its text stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Markup, TextTransformCase,
    ::testing::Values(
        PassCase{"linked_sheet", "<link rel=\"stylesheet\" href=\"s.css\"/><h2>Title</h2><span class=\"x sc\">a</span><span>b</span>",
                 "<link rel=\"stylesheet\" href=\"s.css\"/><h2>TITLE</h2><span class=\"x sc\">A</span><span>b</span>"},
        PassCase{"sheet_not_linked", "<h2>Title</h2>", "<h2>Title</h2>"},
        PassCase{"style_attribute_and_inheritance",
                 "<div style=\"text-transform: capitalize\">the old-time <b>sea's</b> tale<p style=\"text-transform:none\">not me</p></div>",
                 "<div style=\"text-transform: capitalize\">The Old-Time <b>Sea's</b> Tale<p style=\"text-transform:none\">not me</p></div>"},
        PassCase{"unclosed_paragraph_ends", "<style>p.l{text-transform:lowercase}</style><p class=l>LOUD<p>STAYS",
                 "<style>p.l{text-transform:lowercase}</style><p class=l>loud<p>STAYS"},
        PassCase{"other_selectors_not_read", "<style>div p { text-transform: uppercase }</style><div><p>x</p></div>",
                 "<style>div p { text-transform: uppercase }</style><div><p>x</p></div>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cases for MarkDecorations, which wraps each decorated word in a bwdeco element.
class TextDecorationCase : public ::testing::TestWithParam<PassCase> {};

// The words to decorate, as the layout finds them: "[u:word]" for <bwdeco id="bwdecou">word</bwdeco>.
std::string Marked(std::string markup)
{
    // The id suffix names the kind: u underlined, s struck through, and b where both apply, as the
    // style_attribute_and_nesting case shows.
    for (const char kind : {'u', 's', 'b'}) {
        const std::string open = std::string("<bwdeco id=\"bwdeco") + kind + "\">";
        // The search resumes where the replacement begins; the replacement is shorter and holds no
        // opening tag, so nothing is skipped or found twice.
        for (size_t at = markup.find(open); at != std::string::npos; at = markup.find(open, at))
            markup.replace(at, open.size(), std::string("[") + kind + ":");
    }
    // 9 is the length of "</bwdeco>"; with the loop above, <bwdeco id="bwdecou">a</bwdeco> becomes
    // "[u:a]".
    for (size_t at = markup.find("</bwdeco>"); at != std::string::npos; at = markup.find("</bwdeco>", at))
        markup.replace(at, 9, "]");
    return markup;
}

TEST_P(TextDecorationCase, MarksEachWordOfUnderlinedAndStruckThroughText)
{
    // Makes span.x underlined, for the case whose markup links s.css.
    const std::vector<mobibook::BookFile> sheets = {{"s.css", "text/css", "span.x { text-decoration: underline }"}};
    EXPECT_EQ(Marked(stylefeatures::MarkDecorations(GetParam().in, sheets)), GetParam().out);
}

// Each word is wrapped on its own, so spaces between words stay undecorated. An s inside
// underlined text gets both kinds. A span that sets none still keeps the underline it inherits. An
// image ends one word and starts another, and unclosed paragraphs end at the next p.
INSTANTIATE_TEST_SUITE_P(
    Markup, TextDecorationCase,
    ::testing::Values(
        PassCase{"elements", "<p><u>an ins</u> <ins>i</ins> <s>s</s><strike>k</strike><del>d</del> plain</p>",
                 "<p><u>[u:an] [u:ins]</u> <ins>[u:i]</ins> <s>[s:s]</s><strike>[s:k]</strike><del>[s:d]</del> plain</p>"},
        PassCase{"style_attribute_and_nesting",
                 "<p style=\"text-decoration: underline line-through\">both <b>bold&amp;</b></p>"
                 "<div style=\"text-decoration:underline\">u <s>us</s> <span style=\"text-decoration:none\">still</span></div>",
                 "<p style=\"text-decoration: underline line-through\">[b:both] <b>[b:bold&amp;]</b></p>"
                 "<div style=\"text-decoration:underline\">[u:u] <s>[b:us]</s> <span style=\"text-decoration:none\">[u:still]</span></div>"},
        PassCase{"linked_sheet_and_style_element",
                 "<html><head><title>t t</title><link rel=\"stylesheet\" href=\"s.css\"/><style>.s{text-decoration:line-through}</style>"
                 "</head><body><span class=\"x\">a</span><i class=\"s\">b</i><span>c</span></body></html>",
                 "<html><head><title>t t</title><link rel=\"stylesheet\" href=\"s.css\"/><style>.s{text-decoration:line-through}</style>"
                 "</head><body><span class=\"x\">[u:a]</span><i class=\"s\">[s:b]</i><span>c</span></body></html>"},
        PassCase{"unclosed_paragraph_ends", "<p style=\"text-decoration:underline\">a<p>b<br><u>c<img src=\"x.jpg\">d",
                 "<p style=\"text-decoration:underline\">[u:a]<p>b<br><u>[u:c]<img src=\"x.jpg\">[u:d]"},
        PassCase{"nothing_decorated", "<p>plain <span>text</span></p>", "<p>plain <span>text</span></p>"}),
    [](const auto& info) { return std::string(info.param.name); });

class GeneratedContentCase : public ::testing::TestWithParam<PassCase> {};

// The sheet gives quotes to q through open-quote and close-quote, and the link is in head on both
// sides so the sheet applies.
TEST_P(GeneratedContentCase, WritesTheContentOfBeforeAndAfterRules)
{
    const std::vector<mobibook::BookFile> sheets = {{"s.css", "text/css", "q:before { content: open-quote } q:after { content: close-quote }"}};
    EXPECT_EQ(generatedcontent::Apply(Doc(GetParam().in, "<link rel=\"stylesheet\" href=\"s.css\"/>"), sheets),
              Doc(GetParam().out, "<link rel=\"stylesheet\" href=\"s.css\"/>"));
}

// open-quote and close-quote become U+201C and U+201D references, with the closing one after the
// br. A counter() term adds nothing, and the strings of a content list are joined. An escaped
// quote in the content becomes a plain one, and <, & and > in it are escaped in the markup.
// ::before text goes before the element's text and ::after after it, and both rules reach an
// element whose class holds both names. Selectors with a combinator are not read.
INSTANTIATE_TEST_SUITE_P(
    Markup, GeneratedContentCase,
    ::testing::Values(
        PassCase{"quotes_from_a_linked_sheet", "<p><q>a</q> and <q>b<br/></q></p>",
                 "<p><q>&#x201C;a&#x201D;</q> and <q>&#x201C;b<br/>&#x201D;</q></p>"},
        PassCase{"escaped_and_markup_characters",
                 "<style>.r::after{content:\" <\\\"&\\\">\"} .x::before{content: counter(c) \". \"}</style><i class=\"r x\">i</i>",
                 "<style>.r::after{content:\" <\\\"&\\\">\"} .x::before{content: counter(c) \". \"}</style><i class=\"r x\">. i &lt;\"&amp;\"&gt;</i>"},
        PassCase{"other_selectors_not_read", "<style>div > p::before { content: \"x\" }</style><div><p>y</p></div>",
                 "<style>div > p::before { content: \"x\" }</style><div><p>y</p></div>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Readings of ruby in parentheses, unless the book gives its own.
TEST(RubyText, ReadingsGetParenthesesUnlessTheBookGivesThem)
{
    // The rp elements the pass is expected to put around each reading.
    const std::string open = "<rp>\xEF\xBC\x88</rp>", close = "<rp>\xEF\xBC\x89</rp>";
    // The closing rp goes right after an rt, or, when rt is unclosed, before the next rb or before
    // </ruby>. A ruby that already has rp elements is left alone, while the next ruby still gets
    // them. rtx is not rt.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"<ruby>a<rt>x</rt>b<rt>y</rt></ruby>", "<ruby>a" + open + "<rt>x</rt>" + close + "b" + open + "<rt>y</rt>" + close + "</ruby>"},
        {"<ruby><rb>a</rb><rt>x<rb>b</rb><rt>y</ruby>", "<ruby><rb>a</rb>" + open + "<rt>x" + close + "<rb>b</rb>" + open + "<rt>y" + close + "</ruby>"},
        {"<ruby>a<rp>(</rp><rt>x</rt><rp>)</rp></ruby><ruby>b<rt>y</rt></ruby>",
         "<ruby>a<rp>(</rp><rt>x</rt><rp>)</rp></ruby><ruby>b" + open + "<rt>y</rt>" + close + "</ruby>"},
        {"<p>no ruby <rtx>here</rtx></p>", "<p>no ruby <rtx>here</rtx></p>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rubytext::ParenthesizeReadings(c.in), c.out) << c.in;
}

// A <q> that the book gives no content has quotation marks around it, as a browser gives it.
TEST(GeneratedContent, QuotationsGetTheirMarksUnlessTheBookSaysOtherwise)
{
    // A q nested inside another gets U+2018 and U+2019 instead of double marks, and sibling
    // quotations each get double marks. A rule whose content is "" removes the marks. Only q is
    // quoted, not an element such as quote.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<p><q>a <q>b</q> c</q></p>", "<p><q>&#x201C;a <q>&#x2018;b&#x2019;</q> c&#x201D;</q></p>"},
        {"<p><q>a</q><q>b</q></p>", "<p><q>&#x201C;a&#x201D;</q><q>&#x201C;b&#x201D;</q></p>"},
        {"<style>q.n::before, q.n::after { content: \"\" }</style><p><q class=\"n\">a</q></p>",
         "<style>q.n::before, q.n::after { content: \"\" }</style><p><q class=\"n\">a</q></p>"},
        {"<p>a <quote>b</quote></p>", "<p>a <quote>b</quote></p>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(generatedcontent::Apply(Doc(c.in), {}), Doc(c.out)) << c.in;
}

// ---- One finder of style elements ----------------------------------------------------------

TEST(StyleElements, AreFoundInAnyCaseOnceEach)
{
    // Expected: the uppercase STYLE with attributes; escaped text that only reads as a tag is not
    // one; content is taken raw up to its end tag, even "<p>"; an empty self-closed Style gives
    // nothing; a style inside a comment is skipped; an unclosed style runs to the end, giving "d".
    const std::string markup = "<STYLE type=x>a</STYLE><p>&lt;style&gt;</p><style>b<p></style><Style/>"
                               "<!-- <style>c</style> --><style>d";
    std::vector<std::string> found;
    // The callback gets begin and end offsets of each element's content within the markup.
    markuptags::ForEachStyleElement(markup, [&](size_t begin, size_t end) { found.push_back(markup.substr(begin, end - begin)); });
    EXPECT_EQ(found, (std::vector<std::string>{"a", "b<p>", "d"}));
}

// ---- Imports ----------------------------------------------------------------------------------

TEST(CssImport, PutsEachSheetInOnceHoweverOftenItIsImported)
{
    // Ten sheets, each importing the next one three times: resolved naively, 3^9 copies.
    std::vector<mobibook::BookFile> files;
    // Sheet s<i> imports s<i+1> three times, then holds its own rule .c<i>{}; s9 imports s10,
    // which does not exist.
    for (int i = 0; i < 10; ++i) {
        const std::string next = "@import url(s" + std::to_string(i + 1) + ".css);";
        files.push_back({"s" + std::to_string(i) + ".css", "text/css", Repeat(next, 3) + ".c" + std::to_string(i) + "{}"});
    }
    // Resolving from s0 must include each reachable sheet at most once, however many times it is
    // imported.
    const std::string out = cssimports::ResolveImports(files[0].data, files, "s0.css");
    for (int i = 1; i < 10; ++i) {
        const std::string rule = ".c" + std::to_string(i) + "{}";
        const size_t first = out.find(rule);
        // Exactly the sheets deeper than MaxImportDepth are expected to be missing, and every
        // shallower one present.
        EXPECT_EQ(first == std::string::npos, static_cast<size_t>(i) > cssimports::MaxImportDepth) << rule;
        if (first != std::string::npos) {
            // The rule is not found again after its first place.
            EXPECT_EQ(out.find(rule, first + 1), std::string::npos) << rule;
        }
    }
    // A bound on the whole output: each included sheet appears once and is short, while copying
    // every import would be far larger.
    EXPECT_LT(out.size(), 200u);
}

TEST(CssImport, FindsAFlowWhateverItsExtension)
{
    // The ?mime suffix is read past, and flow 0002 is found though its file ends in .dat; the
    // imported text is followed by a newline.
    EXPECT_EQ(cssimports::ResolveImports("@import url(kindle:flow:0002?mime=text/css);", Files),
              "@font-face { font-family: Gull; src: url(resource00003.ttf); }\n");
}

// ---- Break opportunities ----------------------------------------------------------------------

class LineBreakCase : public ::testing::TestWithParam<PassCase> {};

TEST_P(LineBreakCase, BreaksInsideAWordOnlyWhenItCannotFitALine)
{
    // Inserts break opportunities, a zero-width space or a soft hyphen, inside runs too long for a
    // line.
    EXPECT_EQ(linebreaks::AddLineBreaks(GetParam().in), GetParam().out);
}

// The first verse gets U+200B after each no-break space, while the short line written with &nbsp;
// references is unchanged. Names in code and text, and long numeric references, stay whole. Forty
// digits break every ten with U+200B; forty letters, in the chapter case, break with a soft
// hyphen. A heading is broken at thirty characters. Hyphenated words have short runs and stay as
// they are. Text after an unclosed comment is left alone.
INSTANTIATE_TEST_SUITE_P(
    Markup, LineBreakCase,
    ::testing::Values(
        PassCase{"verse_joined_by_no_break_spaces",
                 "<p>\xC2\xA0\xC2\xA0\xE2\x80\x9CHow\xC2\xA0" "doth\xC2\xA0the\xC2\xA0little\xC2\xA0" "crocodile<br/></p>",
                 "<p>\xC2\xA0&#x200B;\xC2\xA0&#x200B;\xE2\x80\x9CHow\xC2\xA0&#x200B;doth\xC2\xA0&#x200B;the\xC2\xA0&#x200B;"
                 "little\xC2\xA0&#x200B;crocodile<br/></p>"},
        PassCase{"short_verse_line_whole", "<p>And&nbsp;pour&nbsp;the&nbsp;Nile</p>", "<p>And&nbsp;pour&nbsp;the&nbsp;Nile</p>"},
        PassCase{"name_in_code_whole", "<pre>  x = mobi_meta_get_publisher(m);</pre>",
                 "<pre>  x = mobi_meta_get_publisher(m);</pre>"},
        PassCase{"name_in_text_whole", "<p>call mobi_get_first_resource_by_uid now</p>",
                 "<p>call mobi_get_first_resource_by_uid now</p>"},
        PassCase{"long_numeric_reference_whole", "<p>&#x000000000000000041;&#x000000000000000041;&#x000000000000000041;</p>",
                 "<p>&#x000000000000000041;&#x000000000000000041;&#x000000000000000041;</p>"},
        PassCase{"too_long_for_a_line", "<p>" + Repeat("0123456789", 4) + "</p>",
                 "<p>0123456789&#x200B;0123456789&#x200B;0123456789&#x200B;0123456789</p>"},
        PassCase{"heading_breaks_sooner", "<h1>" + Repeat("0123456789", 3) + "</h1>",
                 "<h1>0123456789&#x200B;0123456789&#x200B;0123456789</h1>"},
        // A hyphen before a hyphen is no break opportunity: a rule of dashes in preformatted
        // text is one run, which must be broken like any other.
        PassCase{"rule_of_dashes", "<pre>" + Repeat("-", 50) + "\n a-b</pre>",
                 "<pre>----------&#x200B;----------&#x200B;----------&#x200B;----------&#x200B;----------\n a-b</pre>"},
        PassCase{"hyphenated_words_short_runs", "<p>" + Repeat("well-", 8) + "known</p>",
                 "<p>" + Repeat("well-", 8) + "known</p>"},
        PassCase{"unclosed_comment_ends_the_text", "<p>" + Repeat("x", 40) + "<!-- " + Repeat("y", 40),
                 "<p>xxxxxxxxxx&#xAD;xxxxxxxxxx&#xAD;xxxxxxxxxx&#xAD;xxxxxxxxxx<!-- " + Repeat("y", 40)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Tokens too wide for their box -----------------------------------------------------------

// Each token of the markup as its text, "pre:" before one inside preformatted text.
std::vector<std::string> TokenTexts(const std::string& markup)
{
    // Each token's begin and end are byte offsets into the markup, so substr gives its text as
    // written, references included.
    std::vector<std::string> texts;
    for (const linebreaks::Token& t : linebreaks::FindTokens(markup))
        texts.push_back((t.preformatted ? "pre:" : "") + markup.substr(t.begin, t.end - t.begin));
    return texts;
}

TEST(LongTokens, AreTheRunsOfBodyTextWithoutABreakOpportunity)
{
    using Texts = std::vector<std::string>;
    // Text of title, style, comments and script gives no token. Tags, hyphens, zero-width spaces
    // and soft hyphens end a run. Every token listed has two or more characters; the one-letter
    // runs A, x, a and b are absent. A reference such as &eacute; stays inside its token.
    EXPECT_EQ(TokenTexts("<html><head><title>Title words</title><style>p{x:y}</style></head><body>"
                         "<p>A <b>bold</b>face well-known x&#x200B;yz caf&eacute; a&shy;b</p>"
                         "<pre>int main_loop(void);</pre><!-- a comment --><script>var v;</script>ok</body></html>"),
              (Texts{"bold", "face", "well", "known", "yz", "caf&eacute;", "pre:int", "pre:main_loop(void);", "ok"}));
    // Words of a script without spaces are no token; characters are counted, marks with theirs.
    const std::vector<linebreaks::Token> tokens = linebreaks::FindTokens("<p>\xE6\xBC\xA2\xE5\xAD\x97 e\xCC\x81t\xC3\xA9</p>");
    // Only the second word of the paragraph is a token.
    ASSERT_EQ(tokens.size(), 1u);
    // characters counts what the existing comment above describes, not bytes: the two code points
    // that make one letter count once.
    EXPECT_EQ(tokens[0].characters, 3u);
    // A tag that nothing closes ends the text.
    EXPECT_EQ(TokenTexts("<p>long word<b class=\"x"), (Texts{"long", "word"}));
    // No break between two hyphens, nor between a hyphen and a digit (a negative number); the
    // hyphen a break follows is left out of its token, as above.
    EXPECT_EQ(TokenTexts("<pre>----- x -5 a--b</pre>"), (Texts{"pre:----", "pre:-5", "pre:a-"}));
}

TEST(LongTokens, AreMarkedWithTheirIndexAndBrokenOnlyWhereAsked)
{
    // The tokens, numbered in order from 0: Call, mobi_meta_get_publisher, now,
    // averyveryverylongname;, Antidisestablishment, and the heading word of five references; the
    // one-character x and = are not tokens.
    const std::string markup = "<p>Call mobi_meta_get_publisher now</p><pre>x = averyveryverylongname;</pre>"
                               "<h1>Antidisestablishment</h1><h2>&#xD2E;&#xD4D;&#xD2E;&#xD32;&#xD2F;</h2>";
    const std::vector<linebreaks::Token> tokens = linebreaks::FindTokens(markup);
    ASSERT_EQ(tokens.size(), 6u);
    // MarkTokens wraps each token in a bwtok element whose id is "bwtok" followed by the token's
    // index.
    const std::string marked = linebreaks::MarkTokens(markup, tokens);
    EXPECT_NE(marked.find("<bwtok id=\"bwtok1\">mobi_meta_get_publisher</bwtok>"), std::string::npos) << marked;
    // Preset to 99 so the check below shows that a successful parse overwrites it.
    size_t index = 99;
    // TokenIndex reads the number after the bwtok prefix, and fails when there are no digits, the
    // prefix is another, or the pointer is null.
    EXPECT_TRUE(linebreaks::TokenIndex("bwtok12", index));
    EXPECT_EQ(index, 12u);
    EXPECT_FALSE(linebreaks::TokenIndex("bwtok", index));
    EXPECT_FALSE(linebreaks::TokenIndex("chapter1", index));
    EXPECT_FALSE(linebreaks::TokenIndex(nullptr, index));

    // Code and names break with a zero-width space, a word of letters with a soft hyphen; a
    // Malayalam conjunct (ma, virama, ma) is never split.
    const std::string broken = linebreaks::BreakTokens(markup, tokens, {{1, 10}, {4, 7}, {5, 1}});
    EXPECT_EQ(broken, "<p>Call mobi_meta_&#x200B;get_publis&#x200B;her now</p><pre>x = averyveryverylongname;</pre>"
                      "<h1>Antidis&#xAD;establi&#xAD;shment</h1>"
                      "<h2>&#xD2E;&#xD4D;&#xD2E;&#x200B;&#xD32;&#x200B;&#xD2F;</h2>");
    // Only token 3 is asked for: 22 characters at 8 give pieces of 8, 8 and 6, and every other
    // token stays whole.
    EXPECT_EQ(linebreaks::BreakTokens(markup, tokens, {{3, 8}}),
              "<p>Call mobi_meta_get_publisher now</p><pre>x = averyver&#x200B;yverylon&#x200B;gname;</pre>"
              "<h1>Antidisestablishment</h1><h2>&#xD2E;&#xD4D;&#xD2E;&#xD32;&#xD2F;</h2>");
    // With no token asked for, the markup comes back unchanged.
    EXPECT_EQ(linebreaks::BreakTokens(markup, tokens, {}), markup);
}

// ---- Style rules that can style nothing in the book --------------------------------------------

unusedstylerules::BookNames NamesOf(const std::string& markup)
{
    // Gathers the element names, classes and ids the markup uses, which MightMatch and
    // LeaveOutUnusedRules judge selectors against.
    unusedstylerules::BookNames names;
    unusedstylerules::AddNames(markup, names);
    return names;
}

// Names to judge against: an uppercase DIV, a class of two words split by two spaces, one written
// with a character reference and &amp;, a td inside a table, and a class whose words are split by
// a tab.
const std::string NamedMarkup =
    "<html><head></head><body><DIV class=\"note  Wide\" id=\"top\"><p class=\"caf&#xE9; a&amp;b\">x</p></div>"
    "<table><td class=\"cell\">c</td></table><span class=\"one\ttwo\"></span></body></html>";

// A selector and whether MightMatch must say it could match NamedMarkup.
struct SelectorCase {
    const char* selector;
    bool mightMatch;
};

// Prints only the selector when a case fails.
void PrintTo(const SelectorCase& c, std::ostream* os) { *os << c.selector; }

class SelectorJudgement : public ::testing::TestWithParam<SelectorCase> {};

TEST_P(SelectorJudgement, MightMatchUnlessItNamesWhatTheBookLacks)
{
    // The names are gathered afresh for each case.
    EXPECT_EQ(unusedstylerules::MightMatch(GetParam().selector, NamesOf(NamedMarkup)), GetParam().mightMatch);
}

// tbody, html and body are judged present though NamedMarkup writes no tbody. A compound needs
// every part present somewhere in the book, not necessarily on the same element: p#top is true
// though the id is on the div. The empty selector is treated as one that might match.
INSTANTIATE_TEST_SUITE_P(
    UnusedStyleRules, SelectorJudgement,
    ::testing::Values(
        // Element names, in any case; those the parser and the layout add are always there.
        SelectorCase{"p", true}, SelectorCase{"P", true}, SelectorCase{"div", true}, SelectorCase{"h2", false},
        SelectorCase{"*", true}, SelectorCase{"tbody td", true}, SelectorCase{"html body", true},
        // Classes and ids in their own case, as the layout compares them; every word of a class.
        SelectorCase{".note", true}, SelectorCase{".Wide", true}, SelectorCase{".wide", false},
        SelectorCase{".Note", false}, SelectorCase{".two", true}, SelectorCase{".missing", false},
        SelectorCase{"#top", true}, SelectorCase{"#Top", false}, SelectorCase{"#bottom", false},
        SelectorCase{".caf\xC3\xA9", true}, // a class written with a character reference
        // Compound selectors need every part: name, classes, id.
        SelectorCase{"div.note", true}, SelectorCase{"div.note.Wide#top", true}, SelectorCase{"h2.note", false},
        SelectorCase{"div.missing", false}, SelectorCase{"p#top", true},
        // Descendant, child, adjacent and sibling combinators: every compound must be there.
        SelectorCase{"div p", true}, SelectorCase{"div > p", true}, SelectorCase{"div>p.cell", true},
        SelectorCase{"ul li", false}, SelectorCase{"div > h3", false}, SelectorCase{"p + .missing", false},
        SelectorCase{"p ~ ol", false},
        // Attributes and pseudo-classes are not judged; the rest of their compound is.
        SelectorCase{"p[title]", true}, SelectorCase{"[class~=\"zzz\"]", true}, SelectorCase{"h3[lang=en]", false},
        SelectorCase{"p:first-child", true}, SelectorCase{"a:hover", false}, SelectorCase{".missing::before", false},
        SelectorCase{"p::before", true}, SelectorCase{":not(.missing)", true}, SelectorCase{"h3:not(.note)", false},
        // What the layout's CSS reader reads its own way is kept: escapes, namespaces, numbers.
        SelectorCase{".a\\&b", true}, SelectorCase{".x\\:y", true}, SelectorCase{"svg|rect", true},
        SelectorCase{".5a", true}, SelectorCase{"", true},
        // The elements and ids the layout itself adds.
        SelectorCase{"bwtok", true}, SelectorCase{"#bwtok12", true}));

TEST(UnusedStyleRules, AnUnknownCharacterReferenceLeavesItsKindUnjudged)
{
    // Classes and ids written with a named reference the code does not resolve (&eacute;, &nbsp;).
    const unusedstylerules::BookNames names = NamesOf("<p class=\"caf&eacute;\" id=\"a&nbsp;b\">x</p>");
    // Since the class text could not be read, any class and any id are taken as possibly present.
    EXPECT_TRUE(unusedstylerules::MightMatch(".anything", names));
    EXPECT_TRUE(unusedstylerules::MightMatch("#anything", names));
    // Element names are still judged: no h5 is in the markup.
    EXPECT_FALSE(unusedstylerules::MightMatch("h5", names));
}

class UnusedRulesSheetCase : public ::testing::TestWithParam<PassCase> {};

TEST_P(UnusedRulesSheetCase, LeavesOutOnlyWholeRulesThatStyleNothing)
{
    // Each sheet is judged against the names of NamedMarkup.
    EXPECT_EQ(unusedstylerules::LeaveOutUnusedRules(GetParam().in, NamesOf(NamedMarkup)), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    UnusedStyleRules, UnusedRulesSheetCase,
    ::testing::Values(
        PassCase{"comma lists: kept when any selector might match", "h3, .note { color: red }\n.x, h4 > p { color: blue }\n",
                 "h3, .note { color: red }\n"},
        PassCase{"comments, order and kept text as they were",
                 "/* a */ .gone { color: red }\n/* b */\np   {  color : red  }\n.gone2{}div{margin:0}",
                 "/* a */ /* b */\np   {  color : red  }\ndiv{margin:0}"},
        PassCase{"at-rules kept whole", "@charset \"utf-8\";\n@font-face { font-family: F; src: url(f.ttf) }\n"
                 "@media print { .gone { color: red } }\n@page { margin: 0 }\n.gone { x: y }\n",
                 "@charset \"utf-8\";\n@font-face { font-family: F; src: url(f.ttf) }\n"
                 "@media print { .gone { color: red } }\n@page { margin: 0 }\n"},
        PassCase{"braces in strings and urls", ".gone[title=\"}\"] { content: \"{\" }\n.gone { background: url(a}b.png) }\np {}",
                 "p {}"},
        PassCase{"from nested braces on, kept as it is", ".gone { a: { } }\n.gone {}", ".gone { a: { } }\n.gone {}"},
        PassCase{"from a stray character on, kept as it is", ".gone {}\n; .gone {}\n.gone {}", "; .gone {}\n.gone {}"},
        PassCase{"a comment between selectors", ".gone/**/.gone {}\n.gone {}", ".gone/**/.gone {}\n"},
        PassCase{"a comment that does not end", ".gone {}\n/* .gone {}", "/* .gone {}"},
        PassCase{"nothing to leave out", "p { color: red }", "p { color: red }"}));

// ---- Stray end tags ---------------------------------------------------------------------------

TEST(DeepNesting, StrayEndTagsChangeNothing)
{
    // A thousand stray </i> end tags between ten <b> and their end tags are expected to be left
    // exactly as they are.
    const std::string markup = "<p>" + Repeat("<b>", 10) + "x" + Repeat("</i>", 1000) + Repeat("</b>", 10) + "</p>";
    EXPECT_EQ(nestinglimit::Flatten(markup), markup);
}

TEST(UnusedStyleRules, RandomSheetsKeepWhatMightMatchAndLeaveOutTheSameTwice)
{
    // Sheets of random pieces: rules, at-rules, comments, strings, braces and stray characters.
    const std::vector<std::string> pieces = {
        "p", ".a", ".b", "#i", "div", " ", ",", ">", "+", ":hover", "::before", "[title=\"}\"]", "{", "}", ";",
        "{ color: red }", "{ background: url(x}y.png) }", "/* c */", "/*", "\"{\"", "'", "@media x {", "@page {",
        "@import url(a.css);", "\\", "url(", "<!--", "-->", "\n", "*", "h9", ".z", "#j",
        // Whole rules, more often than the pieces above.
        "\n.b { color: red }\n", "\nh9 p { x: y }\n", "\n#j, .z::before { }\n", "\np.a { }\n", "\n.a .b {}\n"};
    // A book that uses only p and the class a, so most names in the random sheets are missing from
    // it.
    const unusedstylerules::BookNames some = NamesOf("<p class=\"a\">x</p>");
    int shortened = 0;
    // Each seed gives the same sheet on every run, so the seed printed with a failure reproduces
    // it.
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        std::mt19937 random(seed);
        std::string css;
        // Each sheet is between 1 and 40 pieces drawn at random, with repeats.
        for (int i = std::uniform_int_distribution<int>(1, 40)(random); i > 0; --i)
            css += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
        // A book that uses every name the sheet holds: nothing can be left out.
        unusedstylerules::BookNames all;
        // Every run of name characters in the sheet is added as an element, a class and an id. at
        // = end + 1 skips the one character that ended the run. When find_first_not_of finds none,
        // min makes end the size and the loop stops.
        for (size_t at = 0; at < css.size();) {
            const size_t end = std::min(css.size(), css.find_first_not_of(
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-", at));
            if (end > at) {
                const std::string name = css.substr(at, end - at);
                all.elements.insert(name);
                all.classes.insert(name);
                all.ids.insert(name);
            }
            at = end + 1;
        }
        // When every name a selector could hold is in the book, no rule may be left out.
        EXPECT_EQ(unusedstylerules::LeaveOutUnusedRules(css, all), css) << "seed " << seed << ": " << css;
        const std::string once = unusedstylerules::LeaveOutUnusedRules(css, some);
        // Leaving rules out never makes a sheet longer.
        EXPECT_LE(once.size(), css.size());
        shortened += once.size() < css.size();
        // A second pass over the result changes nothing, so what is left out is left out on the
        // first pass.
        EXPECT_EQ(unusedstylerules::LeaveOutUnusedRules(once, some), once) << "seed " << seed << ": " << css;
    }
    // At least 200 of the 2000 sheets must lose something, so the checks above are not met merely
    // because nothing was ever removed.
    EXPECT_GT(shortened, 200) << "the sheets had rules to leave out";
}

// ---- Cells and rows outside any table ---------------------------------------------------------

class StrayCellCase : public ::testing::TestWithParam<PassCase> {};

TEST_P(StrayCellCase, GetTheEndTagTheNextCellImplies)
{
    // Outside a table, Flatten adds the end tag that the next cell or row implies, where the cell
    // or row is the innermost open element.
    EXPECT_EQ(nestinglimit::Flatten(GetParam().in), GetParam().out);
}

// A new cell ends the previous cell, and a new row ends both the open cell and its row. An
// enclosing end tag ends the cell or row first. Cells inside a table, or with another element
// still open inside them, are left for the parser.
INSTANTIATE_TEST_SUITE_P(
    DeepNesting, StrayCellCase,
    ::testing::Values(
        PassCase{"cells", "<td>a<th>b<td>c", "<td>a</td><th>b</th><td>c"},
        PassCase{"rows", "<tr><td>a<td>b<tr><td>c", "<tr><td>a</td><td>b</td></tr><tr><td>c"},
        PassCase{"ended by the end tag around it", "<p>a<td>b<span>c</p><div><tr>d</div>",
                 "<p>a<td>b<span>c</td></p><div><tr>d</tr></div>"},
        PassCase{"already ended", "<td>a</td><td>b</td>", "<td>a</td><td>b</td>"},
        PassCase{"inside a table, left to the parser", "<table><tr><td>a<td>b</table>", "<table><tr><td>a<td>b</table>"},
        PassCase{"not the innermost element", "<td><span>a<td>b", "<td><span>a<td>b"}));

TEST(DeepNesting, ThousandsOfStrayCellsBecomeBlocksSideBySide)
{
    // The table pass makes each a block; without the end tags they nested 10,000 deep.
    const std::string cells = nestinglimit::Flatten(Repeat("<td>x", 10000));
    // tablemarkup::Rewrite turns each cell into a div: 9999 closed divs, and the last one still
    // unclosed.
    EXPECT_EQ(tablemarkup::Rewrite(cells), Repeat("<div>x</div>", 9999) + "<div>x");
    // Inside a paragraph, where the parser ends the paragraph at the block and not the block at
    // the paragraph's end tag.
    const std::string inParagraphs = nestinglimit::Flatten(Repeat("<p>a<td>b</p>", 10000));
    // Each of the 10,000 paragraphs holds one closed div.
    EXPECT_EQ(tablemarkup::Rewrite(inParagraphs), Repeat("<p>a<div>b</div></p>", 10000));
}

// ---- Pictures that cost more than they show ---------------------------------------------------

std::string Big32(uint32_t v)
{
    // Four bytes, most significant first; Big32(13) gives 0, 0, 0, 13.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// ReadSize takes the size from the header alone, and DecodeReduced must refuse a picture that
// large before it decodes any pixels.
TEST(PictureReduce, RefusesFromItsHeaderAPngTooLargeToReadRowByRow)
{
    // A 60,000 x 60,000 PNG: the header alone decides, before a row is decompressed.
    const std::string ihdr = Big32(60000) + Big32(60000) + std::string("\x08\x02\x00\x00\x00", 5);
    // Built as the 8-byte signature, then chunks of length, type, data and a 4-byte check written
    // as zero: an IHDR of 13 bytes, then an empty IEND.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Big32(13) + "IHDR" + ihdr + Big32(0)
                            + Big32(0) + "IEND" + Big32(0);
    pictures::Size size;
    ASSERT_TRUE(pictures::ReadSize(png, size));
    EXPECT_EQ(size.width, 60000);
    pictures::Pixels pixels;
    std::string reason;
    // Asked for a reduction to 64 x 64, the decode is refused with a reason naming the full size.
    EXPECT_FALSE(pictures::DecodeReduced(png, {64, 64}, pixels, reason));
    EXPECT_EQ(reason, "too large to decode (60000 x 60000 pixels)");
}

} // namespace
