// Cells that span columns or rows: the cells after them and below them stay in their own columns,
// and a cell spanning columns has their width for its text.
#include "MobiWriter.h"
#include "Fixtures.h"
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QMap>
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);

// Each pair in aligned must have the same left edge (xMin within 0.5 pt), and each pair in inLine
// must have the same top (yMin within 0.5 pt).
struct SpanCase {
    const char* name;
    const char* rows;                                   // the table's rows
    std::vector<std::pair<const char*, const char*>> aligned; // words that start one column
    std::vector<std::pair<const char*, const char*>> inLine;  // words on one line
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class TableSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(TableSpans, KeepEveryCellInItsColumn)
{
    // Every case is converted twice, once without a border attribute and once with border="1";
    // SCOPED_TRACE tells which run failed.
    for (const char* border : {"", " border=\"1\""}) {
        SCOPED_TRACE(*border ? "bordered" : "no border");
        mobiwrite::MobiBookSource book;
        book.title = "Spans";
        book.author = "Brindlework tests";
        book.html = std::string("<html><head><title>Spans</title></head><body><table") + border + ">"
                  + GetParam().rows + "</table><p>After</p></body></html>";
        TestFolder folder;
        // The MOBI made from the markup is written into the test folder and then converted to PDF
        // by the built converter.
        const QString mobi = folder.WriteFile(QStringLiteral("spans.mobi"), Written(book));
        const QString pdf = folder / QStringLiteral("spans.pdf");
        const ToolResult r = RunTool(Converter, {mobi, pdf});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // The converter's error output must not contain this message for any of the tables.
        EXPECT_FALSE(r.err.contains("past the side")) << r.err.constData();
        // Words are keyed by their text, and QMap::insert keeps the last one for a repeated text,
        // so every word a case checks appears only once in its table.
        QMap<QString, PdfWord> words;
        for (const PdfWord& w : PdfWords(pdf))
            words.insert(w.text, w);
        for (const auto& [a, b] : GetParam().aligned) {
            // The assertion comes first because words[] on a missing key would add an empty word
            // and compare against its zero coordinates.
            ASSERT_TRUE(words.contains(QString::fromLatin1(a)) && words.contains(QString::fromLatin1(b))) << a << " " << b;
            EXPECT_NEAR(words[QString::fromLatin1(a)].xMin, words[QString::fromLatin1(b)].xMin, 0.5) << a << " and " << b;
        }
        for (const auto& [a, b] : GetParam().inLine) {
            ASSERT_TRUE(words.contains(QString::fromLatin1(a)) && words.contains(QString::fromLatin1(b))) << a << " " << b;
            EXPECT_NEAR(words[QString::fromLatin1(a)].yMin, words[QString::fromLatin1(b)].yMin, 0.5) << a << " and " << b;
        }
    }
}

// In BothSpans, Big covers columns one and two of two rows, so Ctwo, the only cell of the second
// row, must still land under Cone. In RowSpanWithoutEndTags each row ends at the next tr; Tall
// spans three rows, so Afour in row four is the first cell of its row and starts at Tall's left
// edge. In WideTextOnOneLine the cell spanning four columns has their width, so its five words
// stay on one line.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableSpans,
    ::testing::Values(
        SpanCase{"RowSpanFirst", "<tr><td rowspan=\"2\">Tall</td><td>Bone</td></tr><tr><td>Btwo</td></tr>",
                 {{"Bone", "Btwo"}}, {}},
        SpanCase{"RowSpanMiddle",
                 "<tr><td>Aone</td><td rowspan=\"2\">Mid</td><td>Cone</td></tr><tr><td>Atwo</td><td>Ctwo</td></tr>",
                 {{"Aone", "Atwo"}, {"Cone", "Ctwo"}}, {}},
        SpanCase{"ColumnSpan",
                 "<tr><td colspan=\"2\">Wide</td><td>Cone</td></tr><tr><td>Atwo</td><td>Btwo</td><td>Ctwo</td></tr>",
                 {{"Cone", "Ctwo"}, {"Wide", "Atwo"}}, {}},
        SpanCase{"BothSpans",
                 "<tr><th colspan=\"2\" rowspan=\"2\">Big</th><td>Cone</td></tr><tr><td>Ctwo</td></tr>"
                 "<tr><td>Athree</td><td>Bthree</td><td>Cthree</td></tr>",
                 {{"Cone", "Ctwo"}, {"Ctwo", "Cthree"}}, {}},
        SpanCase{"RowSpanWithoutEndTags",
                 "<tr><td rowspan=\"3\">Tall<td>Bone<tr><td>Btwo<tr><td>Bthree<tr><td>Afour<td>Bfour",
                 {{"Bone", "Btwo"}, {"Bone", "Bthree"}, {"Bone", "Bfour"}, {"Tall", "Afour"}}, {}},
        SpanCase{"WideTextOnOneLine",
                 "<tr><td colspan=\"4\">Alpha Beta Gamma Delta Epsilon</td></tr>"
                 "<tr><td>one</td><td>two</td><td>three</td><td>four</td></tr>",
                 {{"Alpha", "one"}}, {{"Alpha", "Epsilon"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
