// Numbered lists as the book numbers them: the numbers the converter's pages show for lists that
// start later, items with values, list types, and bullet lists inside numbered ones.
#include "ListNumbers.h"
#include "MobiWriter.h"
#include "Fixtures.h"
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);

struct ListCase {
    const char* name;
    const char* body;
    const char* marks; // the list marks of the page, in order, each followed by a space
    bool unkept = false; // the converter says the book's numbers could not be kept
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListMarks : public ::testing::TestWithParam<ListCase> {};

// The marks of the converted page: the words that are a number, a letter or a roman numeral with
// a dot, or a bullet, in reading order; with the tops of the lines of the other words.
QString MarksOf(const QString& pdf, QList<double>* lineTops = nullptr)
{
    static const QRegularExpression mark(QStringLiteral("^([0-9]+|[a-zA-Z]|[ivxIVX]+)\\.$|^[•◦▪]$"));
    QString marks;
    for (const PdfWord& w : PdfWords(pdf)) {
        if (mark.match(w.text).hasMatch())
            marks += w.text + QLatin1Char(' ');
        else if (lineTops && (lineTops->isEmpty() || lineTops->last() != w.yMin))
            lineTops->append(w.yMin);
    }
    return marks;
}

// The PDF of a book of `body`; `warnings`, when given, gets what the converter said.
QString Convert(const TestFolder& folder, const std::string& body, QString* warnings = nullptr)
{
    mobiwrite::MobiBookSource book;
    book.title = "Lists";
    book.author = "Brindlework tests";
    book.html = "<html><head><title>Lists</title></head><body>" + body + "</body></html>";
    const QString mobi = folder.WriteFile(QStringLiteral("lists.mobi"), Written(book));
    const QString pdf = folder / QStringLiteral("lists.pdf");
    const ToolResult r = RunTool(Converter, {mobi, pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    if (warnings)
        *warnings = QString::fromUtf8(r.err);
    return pdf;
}

TEST_P(ListMarks, AreTheBooksOwnOrTheConverterSaysSo)
{
    TestFolder folder;
    QString warnings;
    EXPECT_EQ(MarksOf(Convert(folder, GetParam().body, &warnings)), QString::fromUtf8(GetParam().marks));
    EXPECT_EQ(warnings.contains(QStringLiteral("the numbers of 1 list could not be kept as the book sets them")),
              GetParam().unkept)
        << warnings.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListMarks,
    ::testing::Values(
        ListCase{"StartLater", "<ol start=\"5\"><li>fifth</li><li>sixth</li></ol>", "5. 6. "},
        ListCase{"StartWithSpaces", "<ol start=\" 12 \"><li>twelfth</li></ol>", "12. "},
        ListCase{"ItemValue", "<ol><li>one</li><li value=\"10\">ten</li><li>eleven</li></ol>", "1. 10. 11. "},
        ListCase{"LowerAlpha", "<ol type=\"a\"><li>alpha</li><li>beta</li></ol>", "a. b. "},
        ListCase{"UpperRoman", "<ol type=\"I\" start=\"3\"><li>three</li><li>four</li></ol>", "III. IV. "},
        ListCase{"BulletsInside",
                 "<ol><li>first<ul><li>bullet</li><li>bullet</li></ul></li><li>second</li><li>third</li></ol>",
                 "1. • • 2. 3. "},
        ListCase{"BulletsInsideUnclosed",
                 "<ol><li>first<ul><li>bullet<li>bullet</ol><ol><li>next</li><li>after</li></ol>", "1. • • 1. 2. "},
        ListCase{"BulletsDeeperInside",
                 "<ol><li>first<div><ul><li>bullet</li></ul></div></li><li>second</li></ol>", "1. • 2. "},
        ListCase{"NumbersInsideNumbers",
                 "<ol><li>first<ol start=\"4\"><li>inner</li><li>inner</li></ol></li><li>second</li></ol>",
                 "1. 4. 5. 2. "},
        // What cannot be numbered by adding items keeps the numbers MuPDF gives, and is named.
        ListCase{"StartAtZero", "<ol start=\"0\"><li>zero</li></ol>", "1. ", true},
        ListCase{"ValueBackwards", "<ol start=\"5\"><li>five</li><li value=\"2\">two</li></ol>", "5. 6. ", true},
        ListCase{"StartBeyondTheLimit", "<ol start=\"5000\"><li>far</li></ol>", "1. ", true},
        ListCase{"CountingDown", "<ol reversed><li>two</li><li>one</li></ol>", "1. 2. ", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The empty items and the wrapper take no room: the lines of a list that starts later, and of a
// numbered list with bullets inside, lie where those of plain lists lie.
TEST(ListMarks, TakeNoRoomOfTheirOwn)
{
    const std::string plain = "<p>Before</p><ol><li>one</li><li>two<ul><li>in</li></ul></li></ol><p>After</p>";
    const std::string book = "<p>Before</p><ol start=\"7\"><li>one</li><li>two<ul><li>in</li></ul></li></ol><p>After</p>";
    TestFolder plainFolder, bookFolder;
    QList<double> plainTops, bookTops;
    MarksOf(Convert(plainFolder, plain), &plainTops);
    EXPECT_EQ(MarksOf(Convert(bookFolder, book), &bookTops), QStringLiteral("7. 8. • "));
    EXPECT_EQ(bookTops, plainTops);
}

// The pass's own bounds, on markup no page shows.
TEST(ListNumbersPass, AddsNothingToMarkupWithoutNumberedLists)
{
    for (const std::string markup : {"<p>no lists</p>", "<ul><li>a</li></ul>", "</ol></ul></li><li>stray</li>"})
        EXPECT_EQ(listnumbers::Rewrite(markup), markup);
}

TEST(ListNumbersPass, BoundsTheItemsItAddsForAChapter)
{
    std::string markup;
    for (int i = 0; i < 100; ++i)
        markup += "<ol start=\"1000\"><li>x</li></ol>";
    const std::string out = listnumbers::Rewrite(markup);
    int items = 0;
    for (size_t at = out.find("<li"); at != std::string::npos; at = out.find("<li", at + 1))
        ++items;
    // Each list could take 999 empty items; the chapter takes a few lists' worth in all.
    EXPECT_GE(items, 100 + 2 * 999);
    EXPECT_LE(items, 100 + 5 * listnumbers::MostSkipped);
}

} // namespace
