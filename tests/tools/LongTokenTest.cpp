// Tokens too wide for the box they are in: code indented deep, a name in a narrow box, a word
// wider than its table cell, a heading word wider than the text area in any script.
#include "Fixtures.h"
#include "MobiWriter.h"
#include "PageChecks.h"
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);

// Each is broken where it does not fit its box (a heading's word whose link mark alone runs past
// the side with it), so nothing runs past a side of the page or into
// the next cell; a name that fits a line by itself stays whole, and no letter is lost.
TEST(LongTokens, AreBrokenWhereTheyDoNotFitTheirBoxAndNowhereElse)
{
    QFile html(QStringLiteral(BRINDLE_SOURCE_DIR "/tests/tools/repro/long-tokens.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    mobiwrite::MobiBookSource book;
    book.title = "Long tokens";
    book.author = "Brindlework tests";
    book.html = html.readAll().toStdString();
    TestFolder folder;
    const QString mobi = folder.WriteFile(QStringLiteral("tokens.mobi"), Written(book));
    const QString pdf = folder / QStringLiteral("tokens.pdf");
    const ToolResult r = RunTool(Converter, {mobi, pdf});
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

} // namespace
