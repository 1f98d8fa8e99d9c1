// Mobipocket 6 spacing attributes: the space above a paragraph (height) and the indent of its
// first line (width), as the markup and as the page shows them.
#include "MobiSpacing.h"
#include "MobiWriter.h"
#include "Fixtures.h"
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// The converter's path is fixed at build time by the BRINDLE_EBOOK_CONVERT macro.
const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);

// `height` becomes margin-top, with margin-bottom set to 0, and `width` becomes text-indent. A
// negative width also adds a left margin of the same size, so -19pt gives margin-left:19pt and the
// first line hangs. A number with no unit is read as pixels (30 becomes 30px). The generated
// declarations go in front of any existing style, so the element's own rules come later and win.
// An empty style attribute is dropped and the generated one is placed first.
TEST(MobipocketSpacing, BecomesTheMarginsAndIndentOfItsBlock)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<p height=\"1em\" width=\"0pt\">a</p>", "<p style=\"margin-top:1em;margin-bottom:0;text-indent:0pt;\" height=\"1em\" width=\"0pt\">a</p>"},
        {"<p width=\"-19pt\">a</p>", "<p style=\"text-indent:-19pt;margin-left:19pt;\" width=\"-19pt\">a</p>"},
        {"<blockquote height=\"30\">a</blockquote>", "<blockquote style=\"margin-top:30px;margin-bottom:0;\" height=\"30\">a</blockquote>"},
        // The element's own style still wins; an empty one gives way.
        {"<p width=\"2em\" style=\"text-indent:0\">a</p>", "<p width=\"2em\" style=\"text-indent:2em;text-indent:0\">a</p>"},
        {"<li height=\"0pt\" style=\"\">a</li>", "<li style=\"margin-top:0pt;margin-bottom:0;\" height=\"0pt\">a</li>"},
        // What is not a length, and elements whose width and height are HTML's own, are left alone.
        {"<p width=\"auto\" height=\"1 em\">a</p>", "<p width=\"auto\" height=\"1 em\">a</p>"},
        {"<td width=\"50%\"><img src=\"a.jpg\" width=\"20\" height=\"30\"></td><hr width=\"50%\">",
         "<td width=\"50%\"><img src=\"a.jpg\" width=\"20\" height=\"30\"></td><hr width=\"50%\">"},
    };
    // Streaming `c.in` names the failing row, since all rows share one assertion.
    for (const auto& c : cases)
        EXPECT_EQ(mobibook::WithMobipocketSpacing(c.in), c.out) << c.in;
}

// Runs end to end: the writer builds a MOBI file, the converter renders it as a PDF, and the tests
// measure where the words land on the page.
TEST(MobipocketSpacing, SpacesAndIndentsTheParagraphsOfTheBook)
{
    mobiwrite::MobiBookSource book;
    book.title = "Spacing";
    book.author = "Brindlework tests";
    book.html = "<html><head><title>Spacing</title></head><body>"
                "<p height=\"0pt\" width=\"0pt\">Alpha first.</p>"
                "<p height=\"0pt\" width=\"24pt\">Beta indented.</p>"
                "<p height=\"2em\" width=\"0pt\">Gamma spaced.</p>"
                "<p height=\"0pt\" width=\"-18pt\">Delta hangs <br/>Epsilon under.</p>"
                "</body></html>";
    TestFolder folder;
    const QString mobi = folder.WriteFile(QStringLiteral("spacing.mobi"), Written(book));
    const QString pdf = folder / QStringLiteral("spacing.pdf");
    const ToolResult r = RunTool(Converter, {mobi, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Each checked word appears only once in the book, so keying by its text loses nothing.
    QMap<QString, PdfWord> w;
    for (const PdfWord& word : PdfWords(pdf))
        w.insert(word.text, word);
    for (const char* word : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"})
        ASSERT_TRUE(w.contains(QString::fromLatin1(word))) << word;
    const PdfWord alpha = w[QStringLiteral("Alpha")], beta = w[QStringLiteral("Beta")];
    const PdfWord gamma = w[QStringLiteral("Gamma")], delta = w[QStringLiteral("Delta")];
    const PdfWord epsilon = w[QStringLiteral("Epsilon")];
    // The pitch between Alpha and Beta, two paragraphs of height 0, gives the baseline for one
    // line. A value between 10 and 20 points rules out any extra gap.
    const double line = beta.yMin - alpha.yMin;
    EXPECT_GT(line, 10);
    EXPECT_LT(line, 20) << "no space between paragraphs of height 0";
    EXPECT_NEAR(beta.xMin - alpha.xMin, 24, 0.5) << "the first line indented by the width";
    // Gamma's 2em of height, at an assumed 12-point em, should add 24 points to one line pitch.
    EXPECT_NEAR(gamma.yMin - beta.yMin, line + 2 * 12, 1) << "two ems above";
    // Delta's first line is pulled back by -18pt onto the left margin that the same width created,
    // so it lines up with Alpha.
    EXPECT_NEAR(delta.xMin, alpha.xMin, 0.5) << "a negative width hangs the first line";
    // Epsilon follows the <br/> and keeps the 18-point left margin without the negative indent.
    EXPECT_NEAR(epsilon.xMin - delta.xMin, 18, 0.5) << "the lines after it keep the margin";
}

} // namespace
