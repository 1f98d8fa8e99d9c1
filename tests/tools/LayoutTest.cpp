// The converter's layout of books that are long, many-chaptered, deeply nested or tabular, and
// of style sheets that import others: the passes over the markup, and the PDF they give.
#include "ChapterPieces.h"
#include "CssImports.h"
#include "MarkupTags.h"
#include "MobiWriter.h"
#include "NestingLimit.h"
#include "TableMarkup.h"
#include "XhtmlAsHtml.h"
#include "Fixtures.h"
#include "PageChecks.h"
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QFile>
#include <QMap>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);

QByteArray Mobi(const std::string& body, const std::string& head = {})
{
    mobiwrite::MobiBookSource book;
    book.title = "Layout";
    book.author = "Brindlework tests";
    book.html = "<html><head><title>Layout</title>" + head + "</head><body>" + body + "</body></html>";
    return Written(book);
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The deepest nesting of elements in markup, end tags matched by name.
int Depth(const std::string& markup)
{
    std::vector<std::string> open;
    size_t deepest = 0;
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.selfClosing)
            continue;
        if (!tag.closing) {
            open.push_back(tag.name);
            deepest = std::max(deepest, open.size());
        } else if (!open.empty() && open.back() == tag.name) {
            open.pop_back();
        }
    }
    return static_cast<int>(deepest);
}

// Converts the reproducer `file` of tests/tools/repro into `pdf`, by way of a book our MOBI
// writer makes of it.
ToolResult ConvertRepro(const char* file, const QString& pdf)
{
    QFile html(QStringLiteral(BRINDLE_SOURCE_DIR "/tests/tools/repro/") + QLatin1String(file));
    if (!html.open(QIODevice::ReadOnly))
        return {};
    mobiwrite::MobiBookSource source;
    source.title = file;
    source.author = "Brindlework tests";
    source.html = html.readAll().toStdString();
    QFile book(pdf + QStringLiteral(".mobi"));
    if (!book.open(QIODevice::WriteOnly) || book.write(Written(source)) < 0)
        return {};
    book.close();
    return RunTool(Converter, {book.fileName(), pdf});
}

// ---- XHTML read as HTML ----------------------------------------------------------------

TEST(XhtmlAsHtml, WritesSelfClosedElementsOutAndLineBreaksOnce)
{
    EXPECT_EQ(xhtmlashtml::ForHtmlParser("<p>a<br></br>b<br/>c<a id=\"x\" /><div class='e'/><img src=\"p.jpg\"/></p>"),
              "<p>a<br>b<br/>c<a id=\"x\"></a><div class='e'></div><img src=\"p.jpg\"/></p>");
    const std::string plain = "<p>Nothing to change <b>here</b>.</p>";
    EXPECT_EQ(xhtmlashtml::ForHtmlParser(plain), plain);
}

// The first page of `pdf` drawn at 72 dpi (a pixel per point) in grey, a byte a pixel, and its
// width; empty when it cannot be drawn.
QByteArray GreyPage(const QString& pdf, int& width)
{
    TestFolder folder;
    const QString prefix = folder / QStringLiteral("page");
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), pdf, prefix});
    QFile f(prefix + QStringLiteral(".pgm"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> header = f.read(15).split('\n'); // "P5\n432 576\n255\n"
    const QList<QByteArray> size = header.value(1).split(' ');
    width = size.value(0).toInt();
    f.seek(header.value(0).size() + header.value(1).size() + header.value(2).size() + 3);
    return f.readAll();
}

bool Dark(const QByteArray& pixels, int width, int x, int y, int below = 128)
{
    const qsizetype at = qsizetype(y) * width + x;
    return x >= 0 && x < width && at >= 0 && at < pixels.size() && static_cast<unsigned char>(pixels.at(at)) < below;
}

// True when the first page of `pdf` has a dark pixel in the few points left of `word`, at half
// its height: the cell border before it.
bool BorderLeftOf(const QString& pdf, const PdfWord& word)
{
    int width = 0;
    const QByteArray pixels = GreyPage(pdf, width);
    const int y = static_cast<int>((word.yMin + word.yMax) / 2);
    for (int x = static_cast<int>(word.xMin) - 5; x < static_cast<int>(word.xMin); ++x)
        if (Dark(pixels, width, x, y))
            return true;
    return false;
}

// True when a line is drawn down through `word` on the first page of `pdf`: a column of its box
// dark from its top to its bottom, as no letter is (the box reaches below the baseline).
bool LineThrough(const QByteArray& pixels, int width, const PdfWord& word)
{
    for (int x = static_cast<int>(word.xMin); x <= static_cast<int>(word.xMax); ++x) {
        bool dark = true;
        for (int y = static_cast<int>(word.yMin) + 1; y < static_cast<int>(word.yMax) && dark; ++y)
            dark = Dark(pixels, width, x, y, 200); // a line of a pixel's width drawn grey
        if (dark)
            return true;
    }
    return false;
}

// ---- Chapters in pieces -----------------------------------------------------------------

std::string Chapter(const std::string& body)
{
    return "<html><head><title>T</title></head><body>" + body + "</body></html>";
}

TEST(ChapterPieces, CutsALongChapterOnlyBetweenBlocksAndReopensItsContainers)
{
    // One wrapper div around many paragraphs, and a list that must stay whole.
    const std::string paragraph = "<p>Paragraph text that fills the piece, with a few more words.</p>";
    const std::string list = "<ul>" + Repeat("<li>" + paragraph + "</li>", 600) + "</ul>";
    const std::string body = "<div class=\"w\" style=\"margin:2em\">" + Repeat(paragraph, 1500) + list + "</div>";
    std::vector<chapterpieces::Piece> pieces;
    chapterpieces::AppendPieces(Chapter(body), pieces);

    ASSERT_GT(pieces.size(), 2u);
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& m = pieces[i].markup;
        EXPECT_EQ(pieces[i].newPage, i == 0);
        EXPECT_EQ(m.rfind("<html><head><title>T</title></head><body>", 0), 0u);
        EXPECT_EQ(m.substr(m.size() - 14), "</body></html>");
        EXPECT_EQ(m.find("<p>Paragraph text that fills the piece, with a few more words.</li>"), std::string::npos);
        size_t begin = 0, end = 0;
        ASSERT_TRUE(markuptags::FindBody(m, begin, end));
        std::string inner = m.substr(begin, end - begin);
        // Every piece is whole: its elements close, inside the wrapper of the chapter.
        EXPECT_EQ(inner.rfind("<div class=\"w\" style=\"margin:2em", 0), 0u) << inner.substr(0, 80);
        EXPECT_EQ(inner.substr(inner.size() - 6), "</div>");
        if (i > 0) {
            EXPECT_NE(inner.find("margin-top:0"), std::string::npos);
        }
        joined += inner;
    }
    // The list is in one piece, and no paragraph is lost or doubled.
    int lists = 0;
    for (const auto& p : pieces)
        lists += p.markup.find("<ul>") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lists, 1);
    size_t count = 0;
    for (size_t at = 0; (at = joined.find(paragraph, at)) != std::string::npos; at += paragraph.size())
        ++count;
    EXPECT_EQ(count, 2100u);
}

TEST(ChapterPieces, JoinsShortChaptersOfTheSameHeadWithAPageBreak)
{
    const std::string other = "<html><head><link rel=\"stylesheet\" href=\"flow00001.css\"/></head><body><p>C</p></body></html>";
    const std::vector<chapterpieces::Piece> pieces =
        chapterpieces::BookPieces({Chapter("<p>A</p>"), Chapter("<p>B</p>"), other, Chapter("<p>D</p>")});
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].markup, Chapter("<p>A</p><div style=\"page-break-before:always\"></div><p>B</p>"));
    EXPECT_EQ(pieces[1].markup, other);
    EXPECT_EQ(pieces[2].markup, Chapter("<p>D</p>"));
    for (const auto& p : pieces)
        EXPECT_TRUE(p.newPage);
}

TEST(ChapterPieces, CutsInsideABlockOnlyWhenItIsFarLongerThanAPiece)
{
    // One paragraph of 200 KB, then 5,000 paragraphs that are never closed (old books): each
    // piece stays near the piece size, nothing is lost, and no piece reopens more than its
    // paragraph (an unclosed paragraph ends where the next begins).
    const std::string words = Repeat("word ", 40000);
    const std::string unclosed = Repeat("<p>Paragraph <i>never</i> closed.\n", 5000);
    std::vector<chapterpieces::Piece> pieces;
    chapterpieces::AppendPieces(Chapter("<div><p class=\"x\">" + words + "</p>" + unclosed + "</div>"), pieces);
    ASSERT_GT(pieces.size(), 8u);
    size_t wordCount = 0, paragraphs = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& m = pieces[i].markup;
        EXPECT_LE(m.size(), 2 * chapterpieces::PieceSize + 4096) << "piece " << i;
        size_t begin = 0, end = 0;
        ASSERT_TRUE(markuptags::FindBody(m, begin, end));
        const std::string body = m.substr(begin, end - begin);
        if (i > 0) {
            // The continued elements come first, without their top edge.
            EXPECT_EQ(body.rfind("<div style=\"margin-top:0", 0), 0u) << "piece " << i << ": " << body.substr(0, 120);
        }
        for (size_t at = 0; (at = body.find("word", at)) != std::string::npos; at += 4)
            ++wordCount;
        for (size_t at = 0; (at = body.find("<p>Paragraph", at)) != std::string::npos; at += 5)
            ++paragraphs;
        // What the piece reopens: the wrapper, the paragraph and at most an inline element.
        int leadingTags = 0;
        for (size_t at = 0; at < body.size() && body[at] == '<'; at = body.find('>', at) + 1)
            ++leadingTags;
        EXPECT_LE(leadingTags, 3) << "piece " << i << ": " << body.substr(0, 120);
    }
    EXPECT_EQ(wordCount, 40000u);
    EXPECT_EQ(paragraphs, 5000u);
}

TEST(ChapterPieces, LeaveNoGapInTheRunningTextWhereOnePieceEndsAndTheNextBegins)
{
    // Enough short paragraphs for several pieces: on every page, each paragraph starts as far
    // below the one before as the others do, at a piece boundary too.
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += "<p>Paragraph " + std::to_string(i) + " of the running text.</p>";
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("long.mobi"), Mobi(body));
    const QString pdf = folder / QStringLiteral("long.pdf");
    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QMap<double, int> steps; // the distance from one paragraph's top to the next one's, on a page
    int page = 0, paragraphs = 0;
    double top = -1;
    for (const PdfWord& w : PdfWords(pdf)) {
        if (w.text != QStringLiteral("Paragraph"))
            continue;
        ++paragraphs;
        if (w.page == page)
            ++steps[std::round((w.yMin - top) * 10) / 10];
        page = w.page;
        top = w.yMin;
    }
    EXPECT_EQ(paragraphs, 3000);
    ASSERT_FALSE(steps.isEmpty());
    const double usual = std::max_element(steps.begin(), steps.end()).key();
    for (auto it = steps.cbegin(); it != steps.cend(); ++it)
        EXPECT_NEAR(it.key(), usual, 1.0) << it.value() << " paragraphs start " << it.key() << " pt below the one before";
}

TEST(PageBreaks, ThatCannotBeKeptAreNamedInAWarningLine)
{
    // The same heading on more pages in a row than the layout tells from a stall: the page
    // breaks go, the text stays, and the warning line says so.
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("same.mobi"),
                                          Mobi(Repeat(" <h1 style=\"page-break-before:always\">x</h1>", 300)));
    const QString pdf = folder / QStringLiteral("same.pdf");
    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    int headings = 0;
    for (const PdfWord& w : PdfWords(pdf))
        headings += w.text == QStringLiteral("x") ? 1 : 0;
    EXPECT_EQ(headings, 300);
    EXPECT_LT(PdfPageCount(pdf), 300);
    EXPECT_EQ(r.err, QByteArray("ebook-convert: warning: the page breaks of 1 part of the book could not be kept: "
                                "the text runs on\n"));
}

// A heading that would be the last line of its page starts the next one with what it heads,
// wherever on the page it falls; one that starts its page, or is followed by a page break,
// stays where it is. Each case is a page of its own, with k lines before the heading.
TEST(PageBreaks, KeepAHeadingWithWhatItHeads)
{
    std::string body;
    const int Cases = 40;
    for (int k = 0; k < Cases; ++k) {
        body += "<mbp:pagebreak/>";
        for (int line = 0; line < k; ++line)
            body += "<p>Line " + std::to_string(line) + " before.</p>";
        body += (k % 2 ? "<h2>Head" : "<h3>Head") + std::to_string(k) + (k % 2 ? "</h2>" : "</h3>") +
                "<p>Follow" + std::to_string(k) + " is the text the heading heads.</p><p>More text.</p>";
    }
    body += "<mbp:pagebreak/><p>Before the last.</p><h2>Lonely</h2><mbp:pagebreak/><p>After.</p>";
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("heads.mobi"), Mobi(body));
    const QString pdf = folder / QStringLiteral("heads.pdf");
    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QMap<QString, QList<int>> pages; // word: the pages it is on
    QMap<int, int> linesOnPage;
    for (const PdfWord& w : PdfWords(pdf)) {
        pages[w.text] << w.page;
        if (w.text == QStringLiteral("Line"))
            ++linesOnPage[w.page];
    }
    bool moved = false;
    for (int k = 0; k < Cases; ++k) {
        const QString head = QStringLiteral("Head%1").arg(k), follow = QStringLiteral("Follow%1").arg(k);
        ASSERT_EQ(pages.value(head).size(), 1) << head.toStdString();
        ASSERT_EQ(pages.value(follow).size(), 1) << follow.toStdString();
        EXPECT_EQ(pages.value(head).first(), pages.value(follow).first()) << head.toStdString();
        // Where the heading went on to the next page, the lines before it filled the one before.
        if (k > 0 && linesOnPage.value(pages.value(head).first()) == 0 && pages.value(head).first() > 1)
            moved = moved || linesOnPage.value(pages.value(head).first() - 1) > 0;
    }
    EXPECT_TRUE(moved) << "no case put its heading at a page's end: the cases test nothing";
    EXPECT_EQ(pages.value(QStringLiteral("Line")).size(), Cases * (Cases - 1) / 2) << "every line is kept";
    ASSERT_EQ(pages.value(QStringLiteral("Lonely")).size(), 1);
    EXPECT_EQ(pages.value(QStringLiteral("Lonely")).first(), pages.value(QStringLiteral("Before")).first());
    EXPECT_EQ(BlankPages(pdf, PdfWords(pdf)), QList<int>{});
}

TEST(TextDecoration, ConvertsBesideHeadingsWithoutALineOfText)
{
    // Underlined text asks the layout where words were placed; MuPDF crashes on that question
    // when a heading of the story has no line of text first.
    for (const char* heading : {"<h2></h2>", "<h2> </h2>", "<h3 class=\"c\">\n</h3>", "<h2><h2>Closed at once</h2>",
                                "<h4><div>A block first</div></h4>"}) {
        SCOPED_TRACE(heading);
        TestFolder folder;
        const QString book = folder.WriteFile(QStringLiteral("h.mobi"),
                                              Mobi(std::string(heading) + "<p><u>Underlined</u> words after it.</p>"));
        const QString pdf = folder / QStringLiteral("h.pdf");
        const ToolResult r = RunTool(Converter, {book, pdf});
        ASSERT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        QStringList words;
        for (const PdfWord& w : PdfWords(pdf))
            words << w.text;
        EXPECT_TRUE(words.contains(QStringLiteral("Underlined"))) << words.join(QLatin1Char(' ')).toStdString();
    }
}

// ---- Nesting ----------------------------------------------------------------------------

struct NestingCase {
    const char* name;
    const char* open;
    const char* close;
    int levels;
};

void PrintTo(const NestingCase& c, std::ostream* os) { *os << c.name; }

std::string Nested(const NestingCase& c)
{
    return "<p>Start of the book.</p>" + Repeat(c.open, c.levels) + "Deep text here." + Repeat(c.close, c.levels)
         + "<p>End of the book.</p>";
}

class DeepNesting : public ::testing::TestWithParam<NestingCase> {};

TEST_P(DeepNesting, IsFlattenedBelowTheBoundWithItsTextKept)
{
    const std::string markup = Chapter(Nested(GetParam()));
    const std::string flat = nestinglimit::Flatten(markup);
    EXPECT_LE(Depth(flat), nestinglimit::MaxDepth);
    EXPECT_NE(flat.find("Deep text here."), std::string::npos);
}

TEST_P(DeepNesting, ConvertsWithoutCrashingAndKeepsTheTextInOrder)
{
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("deep.mobi"), Mobi(Nested(GetParam())));
    const QString pdf = folder / QStringLiteral("deep.pdf");
    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_FALSE(r.crashed);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // In reading order, top to bottom, and within the right margin: indentation is bounded too.
    double start = -1, deep = -1, end = -1;
    for (const PdfWord& w : PdfWords(pdf)) {
        EXPECT_EQ(w.page, 1);
        EXPECT_LE(w.xMax, 432.0 - 36.0) << w.text.toStdString();
        if (w.text == QStringLiteral("Start"))
            start = w.yMax;
        else if (w.text == QStringLiteral("Deep"))
            deep = w.yMax;
        else if (w.text == QStringLiteral("End"))
            end = w.yMax;
    }
    EXPECT_GT(start, 0);
    EXPECT_GT(deep, start);
    EXPECT_GT(end, deep);
}

INSTANTIATE_TEST_SUITE_P(Markup, DeepNesting,
                         ::testing::Values(NestingCase{"lists", "<ul><li>", "</li></ul>", 5000},
                                           NestingCase{"tables", "<table><tr><td>", "</td></tr></table>", 5000},
                                           NestingCase{"divs", "<div>", "</div>", 10000},
                                           NestingCase{"spans", "<span>", "</span>", 10000},
                                           NestingCase{"bold", "<b>", "</b>", 10000},
                                           NestingCase{"quotations", "<blockquote>", "</blockquote>", 10000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeepNesting, ImpliedEndTagsDoNotCountAsNesting)
{
    const std::string markup = Chapter(Repeat("<p>Paragraph", 500) + Repeat("<li>Item", 500));
    EXPECT_EQ(nestinglimit::Flatten(markup), markup);
}

TEST(DeepNesting, AnHtmlFileIsFlattenedAsABookChapterIs)
{
    // An HTML file goes through the same passes as a book's chapters: converted whole, in order.
    TestFolder folder;
    const QString input = folder.WriteFile(
        QStringLiteral("deep.html"),
        QByteArray::fromStdString(Chapter(Nested(NestingCase{"divs", "<div>", "</div>", 10000}))));
    const QString pdf = folder / QStringLiteral("deep.pdf");
    const ToolResult r = RunTool(Converter, {input, pdf});
    EXPECT_FALSE(r.crashed);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(LettersOnly(PdfText(pdf)).contains(LettersOnly(QStringLiteral("Start of the book. Deep text here. End of the book."))));
}

// ---- Tables -----------------------------------------------------------------------------

struct TableCase {
    const char* name;
    const char* markup;
    const char* expected; // a fragment of the rewritten markup
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class TableRewrite : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableRewrite, GivesMarkupThatIsLaidOutAsATable)
{
    const std::string out = tablemarkup::Rewrite(GetParam().markup);
    EXPECT_NE(out.find(GetParam().expected), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Markup, TableRewrite,
    ::testing::Values(
        TableCase{"display_block", "<table style=\"display:block; width:100%\"><tr><td>a</td></tr></table>",
                  "<table style=\" width:100%\"><tr><td style=\"padding:0\">"},
        TableCase{"display_none_kept", "<table style=\"display:none\"><tr><td>a</td></tr></table>",
                  "<table style=\"display:none\">"},
        TableCase{"border_attribute", "<table border=\"2\"><tr><td>a</td></tr></table>",
                  "<table border=\"2\" style=\"border:2px solid\"><tr><td style=\"border:1px solid;padding:0\">"
                  "<div style=\"margin:0 0% 0 0%;padding:1px 2px\">a</div></td>"},
        TableCase{"cells_in_their_columns_with_the_table_padding",
                  "<table cellpadding=\"10\"><tr><td>a</td><td style=\"padding: 4px\">b<td>c</tr><tr><td>d</table>",
                  "<tr><td style=\"padding:0\"><div style=\"margin:0 66.67% 0 0%;padding:10px 10px\">a</div></td>"
                  "<td style=\"padding: 4px;padding:0\"><div style=\"margin:0 33.33% 0 33.33%;padding:10px 10px;padding:4px\">b"
                  "</div><td style=\"padding:0\"><div style=\"margin:0 0% 0 66.67%;padding:10px 10px\">c</div></tr>"
                  "<tr><td style=\"padding:0\"><div style=\"margin:0 66.67% 0 0%;padding:10px 10px\">d</div></table>"},
        TableCase{"caption_as_wide_as_its_table", "<table style=\"border-width:2px; width: 12em\"><caption>T</caption>",
                  "<div style=\"text-align:center;width:12em\">T</div><table"},
        TableCase{"no_border", "<table border=\"0\"><tr><td>a</td></tr></table>",
                  "<table border=\"0\"><tr><td style=\"padding:0\"><div"},
        TableCase{"border_without_value", "<table border><tr><td>a</td></tr></table>",
                  "<table border style=\"border:1px solid\">"},
        TableCase{"style_words_inside_a_title", "<table title=\"a style=display:block\" style=\"display:block;color:red\">"
                  "<tr><td>a</td></tr></table>",
                  "<table title=\"a style=display:block\" style=\"color:red\">"},
        TableCase{"caption_first", "<p>x</p><table><tr><td>a</td></tr><caption>Tides</caption></table>",
                  "<p>x</p><div style=\"text-align:center\">Tides</div><table><tr><td style=\"padding:0\">"},
        TableCase{"inner_table", "<table><tr><td>a</td><td><table><tr><td>b</td><td>c</td></tr></table></td></tr></table>",
                  "<div style=\"margin:0 0% 0 50%;padding:1px 1px\"><span><span><span>b</span> <span>c</span> </span>"
                  "<br/></span></div></td>"},
        TableCase{"blocks_in_cell", "<table><tr><td><p>one</p><p>two</p></td></tr></table>",
                  "<div style=\"margin:0 0% 0 0%;padding:1px 1px\"><span>one</span><br/><span>two</span><br/></div></td>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tables, KeepEveryCellInReadingOrderWithTheCaptionAbove)
{
    TestFolder folder;
    const QString book = folder.WriteFile(
        QStringLiteral("tables.mobi"),
        Mobi("<p>Before the tables.</p>"
             "<table style=\"display:block\"><tr><td>North cell</td><td>East cell</td></tr>"
             "<tr><td>South cell</td><td>West cell</td></tr></table>"
             "<table border=\"1\"><caption>Tide table</caption><tr><th>Hour</th><th>Height</th></tr>"
             "<tr><td>Six</td><td>Two metres</td></tr></table>"
             "<table border=\"1\"><tr><td>Outer one</td><td><table><tr><td>Inner one</td><td>Inner two</td></tr>"
             "</table></td></tr></table>"
             "<table class=\"blk\"><tr class=\"blk\"><td class=\"blk\">Ebb cell</td><td>Flood cell</td></tr></table>"
             "<p>After the tables.</p>",
             "<style>.blk { display: block; }</style>"));
    const QString pdf = folder / QStringLiteral("tables.pdf");
    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // -layout keeps the rows of a table as lines, cells left to right.
    const ToolResult text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QString lines = QString::fromUtf8(text.out).simplified();
    EXPECT_TRUE(lines.contains(QStringLiteral("Before the tables. North cell East cell South cell West cell Tide table "
                                              "Hour Height Six Two metres Outer one Inner one Inner two Ebb cell Flood cell "
                                              "After the tables.")))
        << lines.toStdString();
    // The border="1" table has its cell borders; the display:block one asked for none.
    for (const PdfWord& w : PdfWords(pdf)) {
        if (w.text == QStringLiteral("Six") || w.text == QStringLiteral("Outer")) {
            EXPECT_TRUE(BorderLeftOf(pdf, w)) << w.text.toStdString();
        }
        if (w.text == QStringLiteral("North") || w.text == QStringLiteral("Before")) {
            EXPECT_FALSE(BorderLeftOf(pdf, w)) << w.text.toStdString();
        }
    }
}

// A table as the Kindle Format 8 sample writes it (border, cellspacing, cellpadding, a width and a
// caption), and the same without a width: each cell keeps its padding, no border runs through a
// word, and the caption is centred over its table.
TEST(Tables, KeepCellPaddingWithTheBordersClearOfTheTextAndTheCaptionCentred)
{
    TestFolder folder;
    const QString pdf = folder / QStringLiteral("padding.pdf");
    const ToolResult r = ConvertRepro("table-border-padding.html", pdf);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    int width = 0;
    const QByteArray pixels = GreyPage(pdf, width);
    ASSERT_FALSE(pixels.isEmpty());
    QList<PdfWord> captions;
    int cells = 0;
    for (const PdfWord& w : PdfWords(pdf)) {
        if (w.text == QStringLiteral("Table"))
            captions << w;
        if (w.text == QStringLiteral("content"))
            ++cells;
        if (w.text == QStringLiteral("content") || (w.text.endsWith(QLatin1Char(',')) && !captions.isEmpty())) {
            EXPECT_FALSE(LineThrough(pixels, width, w)) << "a border through " << w.text.toStdString() << " at "
                                                        << w.xMin << "," << w.yMin;
        }
    }
    EXPECT_EQ(cells, 8);
    for (const PdfWord& w : PdfWords(pdf))
        if (w.text.endsWith(QLatin1Char(',')) && w.page == 1 && w.yMin > captions.value(0).yMax) {
            // 10 pixels of padding (7.5 points): no border within 5 points of a cell's first word.
            EXPECT_FALSE(BorderLeftOf(pdf, w)) << w.text.toStdString() << " at " << w.xMin << "," << w.yMin;
        }
    // The first table is 12em (144 points) wide from the left of the text, where the book's
    // first word starts; the second as wide as the text, around the page's middle.
    ASSERT_EQ(captions.size(), 2);
    const double left = PdfWords(pdf).value(0).xMin;
    EXPECT_NEAR((captions[0].xMin + captions[0].xMax) / 2, left + 72, 3);
    EXPECT_NEAR((captions[1].xMin + captions[1].xMax) / 2, 216, 3);
}

// Cells that span rows or columns, which the layout itself ignores: every other cell stays under
// its heading, beside the spanning cell and in the rows it reaches down into, not moved left.
TEST(Tables, KeepEveryCellInItsColumnBesideCellsThatSpanRowsOrColumns)
{
    TestFolder folder;
    const QString pdf = folder / QStringLiteral("spans.pdf");
    const ToolResult r = ConvertRepro("table-spans.html", pdf);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.err, QByteArray());
    QMap<QString, double> left;
    for (const PdfWord& w : PdfWords(pdf))
        if (!left.contains(w.text))
            left[w.text] = w.xMin;
    for (const char* heading : {"Type", "Operators"})
        ASSERT_TRUE(left.contains(QLatin1String(heading))) << heading;
    // The words of a column start at its left edge; its heading is centred in it.
    const double type = left[QStringLiteral("=")];
    EXPECT_LT(type, left[QStringLiteral("Type")]);
    for (const char* word : {"&lt;", "&lt;="})
        EXPECT_NEAR(left.value(QLatin1String(word), -1), type, 0.5) << word;
    const double operators = left[QStringLiteral("alpha")];
    EXPECT_GT(operators, left[QStringLiteral("Type")]);
    for (const char* word : {"beta", "gamma", "delta"})
        EXPECT_NEAR(left.value(QLatin1String(word), -1), operators, 0.5) << word;
}

// Cells that span a thousand columns, or every row to the end of a long table, cost a bounded
// number of stand-in cells: the table grows by a few times its markup, never by the spans.
TEST(Tables, SpanningCellsAddABoundedNumberOfCells)
{
    const std::string wide = "<table><tr>" + Repeat("<td colspan=\"1000\" style=\"color:red\">y</td>", 5000)
                           + "</tr></table>";
    const std::string tall = "<table><tr><td colspan=\"1000\" rowspan=\"65534\">a</td></tr>"
                           + Repeat("<tr><td>x</td></tr>", 5000) + "</table>";
    const std::string plain = "<table><tr>" + Repeat("<td>y</td>", 5000) + "</tr></table>";
    const size_t plainGrowth = tablemarkup::Rewrite(plain).size() / plain.size();
    for (const std::string& markup : {wide, tall}) {
        const std::string filled = tablemarkup::Rewrite(markup);
        EXPECT_GT(filled.size(), markup.size());
        EXPECT_LE(filled.size(), (plainGrowth + 4) * markup.size() + (1 << 20));
    }
}

// ---- Tokens too wide for their box ------------------------------------------------------

// Code indented deep, a name in a narrow box, a word wider than its table cell, a heading word
// wider than the text area in any script, a heading word whose link mark alone runs past the
// side: each is broken where it does not fit its box, so nothing runs past a side of the page
// or into the next cell; a name that fits a line by itself stays whole, and no letter is lost.
TEST(LongTokens, AreBrokenWhereTheyDoNotFitTheirBoxAndNowhereElse)
{
    TestFolder folder;
    const QString pdf = folder / QStringLiteral("tokens.pdf");
    const ToolResult r = ConvertRepro("long-tokens.html", pdf);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.err, QByteArray());

    const QList<PdfWord> words = PdfWords(pdf);
    EXPECT_EQ(OutsideTextArea(words), QStringList());
    EXPECT_EQ(OverlappingWords(words), QStringList());
    QStringList texts;
    for (const PdfWord& w : words)
        texts << w.text;
    // pdftotext writes the quotes as &quot;
    EXPECT_TRUE(texts.contains(QStringLiteral("&quot;ExamplePassword&quot;;"))) << texts.join(' ').toStdString();
    const QString text = LettersOnly(PdfText(pdf));
    for (const char* token : {"ExamplePasswordThatRunsOnAndOn", "BLOWFISHBCRYPTBINSALTSIZEOFTHESALT",
                              "mobimetagetpublisherofthebookhere", "Antidisestablishmentarianisms",
                              "MMMMMMMMMMMMMMMMMMMMM"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(token))) << token;
    EXPECT_TRUE(text.contains(LettersOnly(QString::fromUtf8(
        "\xE0\xB4\xAE\xE0\xB4\xB2\xE0\xB4\xAF\xE0\xB4\xBE\xE0\xB4\xB3\xE0\xB4\x82\xE0\xB4\xB8\xE0\xB4\xBE"))));

    // The word of the table cell, read down its column (a reading across the row interleaves
    // the next cells' words with its pieces).
    const PdfWord* first = nullptr;
    for (const PdfWord& w : words)
        if (w.text.startsWith(QStringLiteral("abcdef")))
            first = &w;
    ASSERT_NE(first, nullptr);
    QString column;
    for (const PdfWord& w : words)
        if (w.page == first->page && qAbs(w.xMin - first->xMin) < 1 && w.yMin >= first->yMin)
            column += LettersOnly(w.text);
    EXPECT_TRUE(column.startsWith(QStringLiteral("abcdefghijklmnopqrstuvwxyz"))) << column.toStdString();
}

// A table whose every column is too narrow for its word: every cell of a row runs into the next,
// and every one is broken in the first laying out again (not one column a time, which left the
// last columns overlapping after the rounds ran out). Nothing overlaps, nothing is left past
// the page, and nothing is lost.
TEST(LongTokens, InEveryNarrowCellOfARowAreBrokenTogether)
{
    std::string rows;
    for (int row = 0; row < 3; ++row) {
        rows += "<tr>";
        for (int column = 0; column < 9; ++column)
            rows += "<td>Cell" + std::string(1, static_cast<char>('A' + column)) + std::to_string(row) +
                    "wordthatistoolong</td>";
        rows += "</tr>";
    }
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("narrow.mobi"), Mobi("<table>" + rows + "</table>"));
    const QString pdf = folder / QStringLiteral("narrow.pdf");
    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.err, QByteArray());
    const QList<PdfWord> words = PdfWords(pdf);
    EXPECT_EQ(OverlappingWords(words), QStringList());
    EXPECT_EQ(OutsideTextArea(words), QStringList());
    // Every letter and digit of every cell is drawn once: 27 cells of "CellX", a row number and
    // "wordthatistoolong".
    const QString letters = LettersOnly(PdfText(pdf));
    EXPECT_EQ(letters.size(), 27 * 23) << letters.toStdString();
    EXPECT_EQ(letters.count(QStringLiteral("Cell")), 27) << letters.toStdString();
}

// A word wider than its cell, on a line where the cell beside it has no text: it runs through the
// border into empty space, overlapping nothing, and is broken all the same. The words of the
// first column all end left of where the second column's begin, whichever line they are on.
TEST(LongTokens, WiderThanTheirCellAreBrokenWhereTheCellBesideThemIsEmpty)
{
    const std::string cell = "Short words on the first line Autoincrementingandthensomeword integer";
    TestFolder folder;
    const QString book = folder.WriteFile(
        QStringLiteral("beside.mobi"),
        Mobi("<table border=\"1\"><tr><td>" + cell + "</td><td>Next</td></tr><tr><td>" + cell
             + "</td><td>Below</td></tr></table>"));
    const QString pdf = folder / QStringLiteral("beside.pdf");
    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.err, QByteArray());
    const QList<PdfWord> words = PdfWords(pdf);
    double second = 1e9;
    for (const PdfWord& w : words)
        if (w.text == QStringLiteral("Next") || w.text == QStringLiteral("Below"))
            second = std::min(second, w.xMin);
    ASSERT_LT(second, 1e9);
    for (const PdfWord& w : words) {
        if (w.xMin < second) {
            EXPECT_LT(w.xMax, second - 1) << w.text.toStdString();
        }
    }
    const QString letters = LettersOnly(PdfText(pdf));
    EXPECT_EQ(letters.count(LettersOnly(QString::fromStdString(cell))), 2) << letters.toStdString();
}

// A heading's last word with a link mark written against it in a smaller size, the mark starting
// right at the side of the text area (nested blockquotes narrow the column as Mobipocket markup
// does): no break is allowed between them, so the word the mark is glued to is broken, and the
// mark comes down whole instead of being cut off the page.
TEST(LongTokens, AMarkStartingAtTheSideBringsTheWordItIsGluedToDown)
{
    TestFolder folder;
    const QString pdf = folder / QStringLiteral("mark.pdf");
    const ToolResult r = ConvertRepro("link-mark-at-the-side.html", pdf);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.err, QByteArray());
    const QList<PdfWord> words = PdfWords(pdf);
    EXPECT_EQ(OutsideTextArea(words), QStringList());
    QStringList texts;
    for (const PdfWord& w : words)
        texts << w.text;
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("[src]"))) << texts.join(' ').toStdString();
    EXPECT_EQ(LettersOnly(PdfText(pdf)), QStringLiteral("ClassassertAssertionErrorsrcTextafter"));
}

// A word in the last column of a table too wide for the page, placed past the right side by
// less than a glyph may reach (so no glyph counted it as outside): it still ran through the
// cell's border, and is broken like any word too wide for its box.
TEST(LongTokens, InTheLastColumnStayInsideTheTextArea)
{
    TestFolder folder;
    const QString pdf = folder / QStringLiteral("column.pdf");
    const ToolResult r = ConvertRepro("table-last-column-word.html", pdf);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.err, QByteArray());
    QStringList past;
    for (const PdfWord& w : PdfWords(pdf))
        if (w.xMax > AreaRight + 0.5)
            past << w.text;
    EXPECT_EQ(past, QStringList());
    EXPECT_TRUE(LettersOnly(PdfText(pdf)).contains(QStringLiteral("implicitzerobitpadding")));
}

// Runs of two to four tokens with nothing between them but tags, each in its own size (a word
// in one font, a bracketed mark in another), after a few words in columns narrowed from the
// left: wherever such a run meets the right side, the line is broken inside it, so no glyph is
// drawn past the side and no letter is lost. Each seed is one book of many such paragraphs.
TEST(LongTokens, GluedInMixedSizesNeverRunPastTheSide)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        auto word = [&](int length) {
            std::string w;
            for (int i = 0; i < length; ++i) {
                const int letter = between(0, 51);
                w += static_cast<char>(letter < 26 ? 'a' + letter : 'A' + letter - 26);
            }
            return w;
        };
        std::string body;
        int letters = 0;
        for (int paragraph = 0; paragraph < 150; ++paragraph) {
            body += "<p style=\"margin-left:" + std::to_string(40 * between(0, 5)) + "pt\">";
            for (int lead = between(0, 8); lead > 0; --lead) {
                const std::string w = word(between(2, 9));
                body += w + " ";
                letters += static_cast<int>(w.size());
            }
            for (int token = between(2, 4); token > 0; --token) {
                const std::string w = word(between(2, 14));
                const char* tag = std::array{"b", "i", "span"}[between(0, 2)];
                body += "<font size=\"" + std::to_string(between(1, 7)) + "\"><" + tag + ">"
                        + (between(0, 9) < 4 ? "[" + w + "]" : w) + "</" + tag + "></font>";
                letters += static_cast<int>(w.size());
            }
            body += " tail</p>";
            letters += 4;
        }
        TestFolder folder;
        const QString book = folder.WriteFile(QStringLiteral("glued.mobi"), Mobi(body));
        const QString pdf = folder / QStringLiteral("glued.pdf");
        const ToolResult r = RunTool(Converter, {book, pdf});
        ASSERT_EQ(r.exitCode, 0) << "seed " << seed << ": " << r.err.constData();
        EXPECT_EQ(r.err, QByteArray()) << "seed " << seed;
        EXPECT_EQ(OutsideTextArea(PdfWords(pdf)), QStringList()) << "seed " << seed;
        EXPECT_EQ(LettersOnly(PdfText(pdf)).size(), letters) << "seed " << seed;
    }
}

// Mobipocket markup indents with nested blockquotes, one for each step: each indents from the
// left only, so five of them still leave lines of many words that reach the right margin. A
// rule of the book's own for blockquote wins over ours.
TEST(Blockquotes, IndentFromTheLeftOnlyUnlessTheBookSaysOtherwise)
{
    const std::string text = "<p>" + Repeat("Nested words run on across the line. ", 12) + "</p>";
    const std::string nested = Repeat("<blockquote>", 5) + text + Repeat("</blockquote>", 5);
    for (const bool bookRule : {false, true}) {
        SCOPED_TRACE(bookRule ? "the book's rule" : "our rule");
        TestFolder folder;
        const QString book = folder.WriteFile(
            QStringLiteral("q.mobi"), Mobi(nested, bookRule ? "<style>blockquote { margin: 0 30px; }</style>" : ""));
        const QString pdf = folder / QStringLiteral("q.pdf");
        const ToolResult r = RunTool(Converter, {book, pdf});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        double left = 1e9, right = 0;
        QMap<int, int> wordsOnLine; // by the top of the line
        for (const PdfWord& w : PdfWords(pdf)) {
            left = std::min(left, w.xMin);
            right = std::max(right, w.xMax);
            ++wordsOnLine[static_cast<int>(w.yMin)];
        }
        // The text area runs from 36 to 396 pt; a paragraph outside any blockquote starts at 48.
        if (bookRule) {
            EXPECT_NEAR(left, 48 + 5 * 30, 1) << "the book's margins are kept";
            EXPECT_LT(right, 396 - 5 * 30 + 1) << "the book's margins are kept";
        } else {
            EXPECT_NEAR(left, 48 + 5 * 2 * 12, 1) << "two ems a step";
            EXPECT_GT(right, 330) << "the lines reach across to the right margin";
            EXPECT_GE(wordsOnLine.first(), 6) << "a readable column";
        }
    }
}

// ---- Underlined and struck-through text ---------------------------------------------------

// True when a row of the page between `top` and `bottom` is dark from `left` to `right`: a line
// drawn across, as no row of letters is.
bool RowAcross(const QByteArray& pixels, int width, double left, double right, double top, double bottom)
{
    for (int y = static_cast<int>(top); y <= static_cast<int>(bottom); ++y) {
        bool dark = true;
        for (int x = static_cast<int>(left) + 1; x < static_cast<int>(right) && dark; ++x)
            dark = Dark(pixels, width, x, y, 200);
        if (dark)
            return true;
    }
    return false;
}

// The lines MuPDF does not draw: under the words of <u> and text-decoration: underline, across
// the space between two of them, through the words of <s> and line-through, both for both, and
// none under or through the words around them.
TEST(TextDecoration, DrawsTheLinesUnderAndThroughTheWordsThatAskForThem)
{
    TestFolder folder;
    const QString book = folder.WriteFile(
        QStringLiteral("lines.mobi"),
        Mobi("<p>Plainly <u>underlined words</u> then <s>struck words</s> and "
             "<span class=\"both\">doubly</span> after.</p>",
             "<style>.both { text-decoration: underline line-through }</style>"));
    const QString pdf = folder / QStringLiteral("lines.pdf");
    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    int width = 0;
    const QByteArray pixels = GreyPage(pdf, width);
    ASSERT_FALSE(pixels.isEmpty());
    struct Expected {
        bool under;
        bool through;
    };
    const QList<Expected> expected = {{false, false}, {true, false}, {true, false}, {false, false}, {false, true},
                                      {false, true},  {false, false}, {true, true}, {false, false}};
    const QList<PdfWord> words = PdfWords(pdf);
    ASSERT_EQ(words.size(), expected.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        const PdfWord& w = words[i];
        const double height = w.yMax - w.yMin;
        SCOPED_TRACE(w.text.toStdString());
        EXPECT_EQ(RowAcross(pixels, width, w.xMin, w.xMax, w.yMax - height / 3, w.yMax + 1), expected[i].under);
        EXPECT_EQ(RowAcross(pixels, width, w.xMin, w.xMax, w.yMin + height * 0.35, w.yMax - height * 0.35),
                  expected[i].through);
    }
    // The space between the two underlined words is underlined; the one after them is not.
    EXPECT_TRUE(RowAcross(pixels, width, words[1].xMax, words[2].xMin, words[1].yMax - 4, words[1].yMax + 1));
    EXPECT_FALSE(RowAcross(pixels, width, words[2].xMax, words[3].xMin, words[2].yMax - 4, words[2].yMax + 1));
}

// ---- Imported style sheets --------------------------------------------------------------

struct ImportCase {
    const char* name;
    const char* css;
    const char* expected;
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class CssImport : public ::testing::TestWithParam<ImportCase> {};

TEST_P(CssImport, ResolvesWithinTheBookOnly)
{
    const std::vector<mobibook::BookFile> files = {
        {"flow00002.css", "text/css", "@font-face { font-family: Gull; src: url(resource00003.ttf); }\nh1 { color: red; }"},
        {"flow00003.css", "text/css", "@import url(flow00002.css);\np { margin: 0; }"},
        {"flow00004.css", "text/css", "@import 'flow00004.css';\nem { color: blue; }"},
        {"resource00003.ttf", "application/x-font-truetype", "not a style sheet"},
    };
    EXPECT_EQ(cssimports::ResolveImports(GetParam().css, files), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, CssImport,
    ::testing::Values(
        ImportCase{"kindle_flow", "@import url(kindle:flow:0002?mime=text/css);\nbody { x: y; }",
                   "@font-face { font-family: Gull; src: url(resource00003.ttf); }\nh1 { color: red; }\n\nbody { x: y; }"},
        ImportCase{"nested", "@import \"flow00003.css\";",
                   "@font-face { font-family: Gull; src: url(resource00003.ttf); }\nh1 { color: red; }\n\np { margin: 0; }\n"},
        ImportCase{"folder_in_url", "@import url('../Styles/flow00002.css') screen;",
                   "@font-face { font-family: Gull; src: url(resource00003.ttf); }\nh1 { color: red; }\n"},
        ImportCase{"outside_the_book", "@import url(http://example.com/a.css);@import url(/etc/passwd);p{}", "p{}"},
        ImportCase{"not_a_sheet", "@import url(resource00003.ttf);p{}", "p{}"},
        ImportCase{"missing", "@import url(flow00009.css);p{}", "p{}"},
        ImportCase{"itself", "@import url(flow00004.css);", "\nem { color: blue; }\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CssImport, ResolvesInsideStyleElementsOfAChapter)
{
    const std::vector<mobibook::BookFile> files = {{"flow00002.css", "text/css", "h1 { color: red; }"}};
    EXPECT_EQ(cssimports::ResolveStyleElements(
                  "<html><head><style type=\"text/css\">@import url(kindle:flow:0002);</style></head>"
                  "<body><p>@import is text here</p></body></html>",
                  files),
              "<html><head><style type=\"text/css\">h1 { color: red; }\n</style></head>"
              "<body><p>@import is text here</p></body></html>");
}

// ---- Long books -------------------------------------------------------------------------

TEST(LongBooks, AChapterWithoutPageBreaksFillsEveryPage)
{
    // Several pieces' worth of paragraphs in one chapter: they flow on from page to page.
    std::string body;
    for (int i = 1; i <= 2000; ++i)
        body += "<p>Paragraph " + std::to_string(i) + " tells of the river and the ferry.</p>";
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("long.mobi"), Mobi(body));
    const QString pdf = folder / QStringLiteral("long.pdf");
    ASSERT_EQ(RunTool(Converter, {book, pdf}).exitCode, 0);

    const QList<PdfWord> words = PdfWords(pdf);
    const int pages = PdfPageCount(pdf);
    ASSERT_GT(pages, 3);
    QList<double> lowest(pages + 1, 0.0);
    int expected = 1;
    for (int i = 0; i < words.size(); ++i) {
        lowest[words[i].page] = std::max(lowest[words[i].page], words[i].yMax);
        if (words[i].text == QStringLiteral("Paragraph") && i + 1 < words.size()) {
            ASSERT_EQ(words[i + 1].text.toInt(), expected) << "on page " << words[i].page;
            ++expected;
        }
    }
    EXPECT_EQ(expected, 2001);
    // No page ends early: each but the last is filled to within two lines of the bottom margin.
    for (int page = 1; page < pages; ++page)
        EXPECT_GT(lowest[page], 576.0 - 36.0 - 2 * 18.0) << "page " << page;
}

TEST(LongBooks, EachOfManyChaptersStartsAPage)
{
    std::string body;
    for (int c = 1; c <= 300; ++c)
        body += (c > 1 ? "<mbp:pagebreak/>" : "") + std::string("<h2>Chapter ") + std::to_string(c) + "</h2><p>It begins.</p>";
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("chapters.mobi"), Mobi(body));
    const QString pdf = folder / QStringLiteral("chapters.pdf");
    ASSERT_EQ(RunTool(Converter, {book, pdf}).exitCode, 0);
    ASSERT_EQ(PdfPageCount(pdf), 300);
    const QStringList pages = PdfText(pdf).split(QChar(0x0C));
    for (int c = 1; c <= 300; ++c)
        ASSERT_TRUE(pages[c - 1].trimmed().startsWith(QStringLiteral("Chapter %1\n").arg(c))) << pages[c - 1].toStdString();
}

} // namespace
