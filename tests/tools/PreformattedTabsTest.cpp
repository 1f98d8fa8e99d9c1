// Tabs in preformatted text reach the page as the columns they stand for: a plain text table laid
// out with tabs, and code indented with tabs in a book's <pre>.
#include "MobiWriter.h"
#include "Fixtures.h"
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);

// The left edge of each word of the converted book, by its text (the first of a text).
QMap<QString, double> LeftEdges(const TestFolder& folder, const QString& book, const QByteArray& bytes)
{
    const QString input = folder.WriteFile(book, bytes);
    const QString pdf = folder / QStringLiteral("book.pdf");
    const ToolResult r = RunTool(Converter, {input, pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    QMap<QString, double> left;
    for (const PdfWord& w : PdfWords(pdf))
        if (!left.contains(w.text))
            left[w.text] = w.xMin;
    return left;
}

TEST(PreformattedTabs, KeepTheColumnsOfAPlainTextTable)
{
    TestFolder folder;
    const QMap<QString, double> x = LeftEdges(
        folder, QStringLiteral("table.txt"), "Prices\n\nItem\tCost\tStock\nPen\t12\t400\nNotebook\t3\t7\n");
    ASSERT_TRUE(x.contains(QStringLiteral("Stock"))) << "the table is on the page";
    EXPECT_NEAR(x.value(QStringLiteral("Cost")), x.value(QStringLiteral("12")), 0.5);
    EXPECT_NEAR(x.value(QStringLiteral("Stock")), x.value(QStringLiteral("400")), 0.5);
    // "Notebook" fills the first column, so its cost starts at the second tab stop: the third
    // column's, not the second's.
    EXPECT_NEAR(x.value(QStringLiteral("3")), x.value(QStringLiteral("Stock")), 0.5);
    EXPECT_GT(x.value(QStringLiteral("Cost")) - x.value(QStringLiteral("Item")), 6 * 4.0) << "eight columns apart";
}

TEST(PreformattedTabs, IndentCodeInAPreByTabStops)
{
    mobiwrite::MobiBookSource book;
    book.title = "Code";
    book.author = "Brindlework tests";
    book.html = "<html><head><title>Code</title></head><body><pre>top()\n\tone();\n\t\ttwo();\nab\tthree();</pre></body></html>";
    TestFolder folder;
    const QMap<QString, double> x = LeftEdges(folder, QStringLiteral("code.mobi"), Written(book));
    const double column = (x.value(QStringLiteral("one();")) - x.value(QStringLiteral("top()"))) / 8;
    EXPECT_GT(column, 4.0) << "one tab indents eight columns of the monospaced face";
    EXPECT_NEAR(x.value(QStringLiteral("two();")) - x.value(QStringLiteral("top()")), 16 * column, 0.5);
    EXPECT_NEAR(x.value(QStringLiteral("three();")), x.value(QStringLiteral("one();")), 0.5)
        << "a tab after text goes to the next stop";
}

} // namespace
