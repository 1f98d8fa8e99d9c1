// The reproducers of layout faults found on real books and hostile ones: each converts, with
// every word of the book on a page once, in order, inside the text area, and no blank page.
#include "Fixtures.h"
#include "MobiWriter.h"
#include "PageChecks.h"
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>
#include <ostream>
#include <string>
#include <vector>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);
const QString ReproDir = QStringLiteral(BRINDLE_SOURCE_DIR "/tests/tools/repro");

QByteArray ReadRepro(const QString& name)
{
    QFile f(ReproDir + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The book our MOBI writer makes of the reproducer's markup, its pictures taken from beside it.
QByteArray ReproBook(const QByteArray& html)
{
    mobiwrite::MobiBookSource book;
    book.title = "Reproducer";
    book.author = "Brindlework tests";
    std::vector<std::string> names;
    book.html = mobiwrite::NumberPictures(html.toStdString(), names);
    for (const std::string& name : names)
        book.pictures.push_back(ReadRepro(QString::fromStdString(name)).toStdString());
    return Written(book);
}

struct Repro {
    const char* file;
    bool wordsInOrder; // the reproducer's unique words can be checked (not raw fuzz input)
    int pages;         // the pages it must give, 0 when that is not the point, -1 when it has
                       // nothing to draw and is refused
    const char* only;  // the words checked, when not all (a pattern)
};

void PrintTo(const Repro& r, std::ostream* os) { *os << r.file; }

class Reproducer : public ::testing::TestWithParam<Repro> {};

TEST_P(Reproducer, ConvertsWithEveryWordOnAPageOnceInOrderAndNoBlankPage)
{
    const Repro& repro = GetParam();
    QByteArray html = ReadRepro(QString::fromLatin1(repro.file));
    ASSERT_FALSE(html.isEmpty()) << repro.file;
    // The fuzz target's inputs open with a byte of its own, then the chapter's markup.
    if (!QByteArray(repro.file).endsWith(".html"))
        html.remove(0, 1);
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("repro.mobi"), ReproBook(html));
    const QString pdf = folder / QStringLiteral("repro.pdf");
    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_FALSE(r.crashed) << repro.file;
    if (repro.pages < 0) {
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(r.err, QByteArray("ebook-convert: the book has no pages to write\n"));
        EXPECT_EQ(FilesIn(folder.Path(), QStringLiteral("*")), QStringList{QStringLiteral("repro.mobi")});
        return;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(FilesIn(folder.Path(), QStringLiteral("*")),
              (QStringList{QStringLiteral("repro.mobi"), QStringLiteral("repro.pdf")}));

    const QList<PdfWord> words = PdfWords(pdf);
    EXPECT_EQ(OutsideTextArea(words), QStringList());
    EXPECT_EQ(BlankPages(pdf, words), QList<int>());
    if (repro.pages > 0) {
        EXPECT_EQ(PdfPageCount(pdf), repro.pages);
    }
    if (repro.wordsInOrder) {
        const QStringList tokens = UniqueBodyWords(html, QString::fromLatin1(repro.only));
        ASSERT_GT(tokens.size(), 0);
        EXPECT_EQ(TokenFault(tokens, ReadingOrder(words)), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Books, Reproducer,
    ::testing::Values(Repro{"table-plain-across-page.html", true, 0, ""}, Repro{"table-across-page-end.html", true, 0, "R\\d+|F\\d+"},
                      Repro{"table60rows.html", true, 0, ""}, Repro{"table-border-padding.html", true, 1, "[a-zA-Z]+"},
                      Repro{"big-top-margin-loss.html", true, 0, ""},
                      Repro{"lost-paragraph-after-big-margin.html", true, 0, ""}, Repro{"lost-section.html", true, 0, ""},
                      Repro{"nested-bg.html", true, 0, ""}, Repro{"empty-between-pagebreaks.html", true, 2, ""},
                      Repro{"pagebreak-min.html", true, 1, ""}, Repro{"pagebreak-mobi6.html", true, 1, ""},
                      Repro{"newline-pagebreak.html", true, 1, ""}, Repro{"emptyspan-pagebreak.html", true, 1, ""},
                      Repro{"td-min.html", true, 1, ""}, Repro{"td-outside-table.html", true, 1, ""},
                      Repro{"table-rows-kept-whole.html", true, 0, "row\\d+a\\d+|Closing"},
                      Repro{"harness-newline-pagebreak.bin", true, 1, ""},
                      Repro{"harness-timeout-emptyanchors.bin", false, -1, ""},
                      Repro{"crash-9a73cda64ed9bd66034e192efd3ef0481a3dce85", false, 0, ""},
                      Repro{"crash-dbc34217f29f8a6b8c0ba2a1918c681a642ff08a", false, 0, ""}),
    [](const auto& info) {
        std::string name = info.param.file;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name.substr(0, 40);
    });

// Page `page` of `pdf` drawn by pdftoppm at `dpi`, in grey or in colour: its pixels (one byte
// each in grey, RGB triples in colour) and its width; empty when it cannot be drawn.
QByteArray PagePixels(const QString& pdf, int page, int dpi, bool grey, int& width)
{
    TestFolder folder;
    const QString prefix = folder / QStringLiteral("page");
    const QString number = QString::number(page);
    QStringList args{QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), number, QStringLiteral("-l"),
                     number, QStringLiteral("-singlefile"), pdf, prefix};
    if (grey)
        args.prepend(QStringLiteral("-gray"));
    RunTool(QStringLiteral("pdftoppm"), args);
    QFile f(prefix + (grey ? QStringLiteral(".pgm") : QStringLiteral(".ppm")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    // "P5\nW H\n255\n" (or P6), then the pixels.
    int newlines = 0, at = 0;
    while (at < data.size() && newlines < 3)
        newlines += data[at++] == '\n' ? 1 : 0;
    width = data.mid(3, data.indexOf(' ', 3) - 3).toInt();
    return data.mid(at);
}

// The number of pixels of page `page` of `pdf`, drawn at 18 dpi, that are not grey.
int ColouredPixels(const QString& pdf, int page)
{
    int width = 0;
    const QByteArray pixels = PagePixels(pdf, page, 18, false, width);
    if (pixels.isEmpty())
        return -1;
    int coloured = 0;
    for (int i = 0; i + 2 < pixels.size(); i += 3)
        coloured += pixels[i] != pixels[i + 1] || pixels[i + 1] != pixels[i + 2] ? 1 : 0;
    return coloured;
}

TEST(PageEnds, NestedBoxesWithBackgroundsLeaveNoColourOnLaterPages)
{
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("boxes.mobi"), ReproBook(ReadRepro(QStringLiteral("nested-bg.html"))));
    const QString pdf = folder / QStringLiteral("boxes.pdf");
    ASSERT_EQ(RunTool(Converter, {book, pdf}).exitCode, 0);
    // The boxes are coloured; a page after the last of them holds only black text.
    int lastBoxPage = 0;
    for (const PdfWord& w : PdfWords(pdf))
        if (w.text == QStringLiteral("Box"))
            lastBoxPage = std::max(lastBoxPage, w.page);
    ASSERT_GT(lastBoxPage, 0);
    EXPECT_GT(ColouredPixels(pdf, lastBoxPage), 0);
    ASSERT_GT(PdfPageCount(pdf), lastBoxPage);
    for (int page = lastBoxPage + 1; page <= PdfPageCount(pdf); ++page)
        EXPECT_EQ(ColouredPixels(pdf, page), 0) << "page " << page;
}

// The number of dark pixels of page `page` of `pdf`, drawn at 72 dpi in grey, below `top` points.
int DarkPixelsBelow(const QString& pdf, int page, double top)
{
    int width = 0;
    const QByteArray pixels = PagePixels(pdf, page, 72, true, width);
    if (pixels.isEmpty() || width <= 0)
        return -1;
    int dark = 0;
    for (qsizetype i = qsizetype(top) * width; i < pixels.size(); ++i)
        dark += static_cast<unsigned char>(pixels[i]) < 128 ? 1 : 0;
    return dark;
}

TEST(PageEnds, ATableRowThatFitsOnAPageMovesWholeToTheNextOne)
{
    // Twelve rows of eight to thirteen lines from low on the first page, then a row taller than a
    // page; each word of row N is "rowN" and its cell and line.
    TestFolder folder;
    const QString book =
        folder.WriteFile(QStringLiteral("rows.mobi"), ReproBook(ReadRepro(QStringLiteral("table-rows-kept-whole.html"))));
    const QString pdf = folder / QStringLiteral("rows.pdf");
    ASSERT_EQ(RunTool(Converter, {book, pdf}).exitCode, 0);
    std::map<int, std::set<int>> pagesOfRow;
    const QRegularExpression rowWord(QStringLiteral("^row(\\d+)[abc]\\d+$"));
    for (const PdfWord& w : PdfWords(pdf)) {
        const QRegularExpressionMatch m = rowWord.match(w.text);
        if (m.hasMatch())
            pagesOfRow[m.captured(1).toInt()].insert(w.page);
    }
    ASSERT_EQ(pagesOfRow.size(), 13u);
    for (int row = 1; row <= 12; ++row)
        EXPECT_EQ(pagesOfRow[row].size(), 1u) << "row " << row << " is split across pages";
    // The table starts on the second page, its top with its first row; the rows run on page
    // after page, and the row taller than a page is cut inside.
    EXPECT_EQ(*pagesOfRow[1].begin(), 2);
    EXPECT_GT(*pagesOfRow[12].begin(), 2);
    EXPECT_GT(pagesOfRow[13].size(), 1u);
    // Nothing of the table, not even its top border, is drawn on the first page: the page under
    // its last paragraph is white.
    double lastLine = 0;
    for (const PdfWord& w : PdfWords(pdf))
        if (w.page == 1)
            lastLine = std::max(lastLine, w.yMax);
    ASSERT_GT(lastLine, 0);
    EXPECT_EQ(DarkPixelsBelow(pdf, 1, lastLine + 4), 0);
}

// ---- A crash leaves no temporary PDF ----------------------------------------------------

class FatalSignal : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignal, RemovesTheTemporaryPdfAndEndsWithTheSignal)
{
    // A book long enough that the layout is still running when the signal comes.
    std::string html = "<html><body>";
    for (int i = 0; i < 40000; ++i)
        html += "<p>Paragraph " + std::to_string(i) + " of a long book about the sea and the shore.</p>";
    html += "</body></html>";
    mobiwrite::MobiBookSource source;
    source.title = "Long";
    source.html = html;
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("long.mobi"), Written(source));
    QProcess converter;
    converter.start(Converter, {book, folder / QStringLiteral("long.pdf")});
    ASSERT_TRUE(converter.waitForStarted());
    for (int i = 0; i < 1000 && FilesIn(folder.Path(), QStringLiteral("long.pdf.part-*")).isEmpty(); ++i)
        QThread::msleep(10);
    ASSERT_FALSE(FilesIn(folder.Path(), QStringLiteral("long.pdf.part-*")).isEmpty());
    ::kill(static_cast<pid_t>(converter.processId()), GetParam());
    ASSERT_TRUE(converter.waitForFinished(30000));
    EXPECT_EQ(converter.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(FilesIn(folder.Path(), QStringLiteral("*")), QStringList{QStringLiteral("long.mobi")});
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal, ::testing::Values(SIGSEGV, SIGBUS, SIGABRT, SIGFPE),
                         [](const auto& info) { return "signal_" + std::to_string(info.param); });

} // namespace
