// The page renderer carries none of MuPDF's built-in faces but the 14 standard fonts: the
// converter embeds every face it uses, so its PDFs are drawn alike with and without MuPDF's
// faces, and a PDF naming a standard font without embedding it is still drawn.
#include "Fixtures.h"
#include "ToolRunner.h"

#include "MobiWriter.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <ostream>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);
const QString Renderer = QStringLiteral(BRINDLE_APP_DIR "/ps/pdf2jpg");

// The pages of `pdf` as a program built with MuPDF's own faces and one built with the
// renderer's font pack draw them: one line per page, a digest of its pixels and its ink.
QByteArray Pages(const char* pagehash, const QString& pdf)
{
    const ToolResult r = RunTool(QString::fromUtf8(pagehash), {pdf});
    return r.exitCode == 0 ? r.out : QByteArray("failed: ") + r.err;
}

// Every page has ink: a page without it would draw alike whatever the fonts.
bool EveryPageHasInk(const QByteArray& pages)
{
    const QList<QByteArray> lines = pages.trimmed().split('\n');
    for (const QByteArray& line : lines)
        if (line.split(' ').value(1).toLong() < 50)
            return false;
    return !lines.isEmpty();
}

// One page of text in five of the standard fonts, none of them embedded.
QByteArray StandardFontsPdf()
{
    const QByteArray text = "BT /F1 14 Tf 20 150 Td (Helvetica text) Tj /F2 14 Tf 0 -25 Td (Times bold) Tj "
                            "/F3 14 Tf 0 -25 Td (Courier code) Tj /F4 14 Tf 0 -25 Td (abgd) Tj "
                            "/F5 14 Tf 0 -25 Td (3456) Tj ET";
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 180] /Contents 4 0 R /Resources << /Font << "
        "/F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R /F5 9 0 R >> >> >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream"};
    for (const char* font : {"Helvetica", "Times-Bold", "Courier", "Symbol", "ZapfDingbats"})
        objects << QByteArray("<< /Type /Font /Subtype /Type1 /BaseFont /") + font + " >>";
    return PdfOf(objects);
}

struct BookCase {
    const char* name;
    const char* language;
    const char* markup; // the book's body, or a fixture of tests/tools/fonts when it ends in .html
};

void PrintTo(const BookCase& c, std::ostream* os) { *os << c.name; }

class RendererFonts : public ::testing::TestWithParam<BookCase> {};

TEST_P(RendererFonts, DrawsTheConvertersPdfAlikeWithoutMuPdfsFaces)
{
    TestFolder folder;
    QString body = QString::fromUtf8(GetParam().markup);
    if (body.endsWith(QLatin1String(".html"))) {
        QFile file(QStringLiteral(BRINDLE_SOURCE_DIR "/tests/tools/fonts/") + body);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        body = QString::fromUtf8(file.readAll());
    } else {
        body = QStringLiteral("<html><head></head><body>") + body + QStringLiteral("</body></html>");
    }
    mobiwrite::MobiBookSource book;
    book.title = "Renderer fonts";
    book.language = GetParam().language;
    book.html = body.toStdString();
    const QString mobi = folder.WriteFile(QStringLiteral("book.mobi"), Written(book));
    const QString pdf = folder / QStringLiteral("book.pdf");
    ASSERT_EQ(RunTool(Converter, {mobi, pdf}).exitCode, 0);

    const QByteArray builtin = Pages(BRINDLE_PAGEHASH_BUILTIN, pdf);
    EXPECT_TRUE(EveryPageHasInk(builtin)) << builtin.toStdString();
    EXPECT_EQ(Pages(BRINDLE_PAGEHASH_RENDERER, pdf).toStdString(), builtin.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Books, RendererFonts,
    ::testing::Values(
        BookCase{"LatinStyles", "en",
                 "<h1>Title</h1><p>Plain, <b>bold</b>, <i>italic</i>, <b><i>both</i></b>, <code>code()</code>, "
                 "<span style=\"font-family: Helvetica\">sans</span>, <span style=\"font-family: Times\">times</span>."
                 "</p><pre>preformatted\n  text</pre>"},
        BookCase{"Korean", "ko", "<p>대한민국 헌법 제1조 (大韓民國 憲法).</p>"},
        BookCase{"CjkPunctuationAndSymbols", "zh", "tofu-chars.html"},
        BookCase{"OtherScriptsAmidLatin", "en", "scripts-amid.html"},
        // Subsets of the faces of the installation, made for the book.
        BookCase{"SupplementaryIdeographs", "zh", "supplementary-ideographs.html"},
        BookCase{"ScriptsAndSymbols", "en",
                 "<p>Ελληνικά, русский, עברית, العربية, हिन्दी, ไทย, ∑∫√, ♪, ☂, 😀.</p>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A PDF may name a standard font without embedding it; the renderer carries those 14 faces, so
// such a page is drawn as with MuPDF's own faces, by the lean programs and by the page renderer.
TEST(RendererFonts, DrawsTheStandardFontsAPdfDoesNotEmbed)
{
    TestFolder folder;
    const QString pdf = folder.WriteFile(QStringLiteral("standard.pdf"), StandardFontsPdf());
    const QByteArray builtin = Pages(BRINDLE_PAGEHASH_BUILTIN, pdf);
    EXPECT_TRUE(EveryPageHasInk(builtin)) << builtin.toStdString();
    EXPECT_EQ(Pages(BRINDLE_PAGEHASH_RENDERER, pdf).toStdString(), builtin.toStdString());

    // The same PDF passed through the converter (which writes the fonts as it found them).
    const QString converted = folder / QStringLiteral("converted.pdf");
    ASSERT_EQ(RunTool(Converter, {pdf, converted}).exitCode, 0);
    const QByteArray again = Pages(BRINDLE_PAGEHASH_BUILTIN, converted);
    EXPECT_TRUE(EveryPageHasInk(again)) << again.toStdString();
    EXPECT_EQ(Pages(BRINDLE_PAGEHASH_RENDERER, converted).toStdString(), again.toStdString());
    ASSERT_EQ(RunTool(Renderer, {converted, folder / QStringLiteral("page")}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(folder / QStringLiteral("page-0001.jpg")));
}

// Neither program links MuPDF's built-in faces (each is a symbol _binary_resources_fonts_...).
TEST(RendererFonts, NeitherProgramLinksMuPdfsFaces)
{
    for (const QString& program : {Renderer, Converter}) {
        const ToolResult symbols = RunTool(QStringLiteral("nm"), {program});
        ASSERT_EQ(symbols.exitCode, 0) << program.toStdString();
        EXPECT_TRUE(symbols.out.contains("fz_lookup_base14_font")) << program.toStdString();
        EXPECT_FALSE(symbols.out.contains("_binary_resources_fonts_")) << program.toStdString();
    }
}

} // namespace
