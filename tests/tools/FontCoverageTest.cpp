// Every character that one of the converter's faces can draw is drawn: no .notdef box (found
// the way the layout checks find them, tests/support/tofu.sh over `mutool trace`), none left
// out, and every face the PDF uses embedded, so the renderer needs no fonts of its own.
#include "Fixtures.h"
#include "ToolRunner.h"

#include "MobiWriter.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <ostream>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);
const QString TofuCheck = QStringLiteral(BRINDLE_SOURCE_DIR "/tests/support/tofu.sh");

QString Fixture(const char* name)
{
    QFile file(QStringLiteral(BRINDLE_SOURCE_DIR "/tests/tools/fonts/") + QString::fromUtf8(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The book of `markup` (a whole HTML document) converted to `folder`/book.pdf; the faces of the
// installation looked up in `fontFolder` when one is given (Debian's place otherwise).
ToolResult Convert(const TestFolder& folder, const QString& markup, const char* language = "en",
                   const QString& fontFolder = {})
{
    mobiwrite::MobiBookSource book;
    book.title = "Fonts";
    book.author = "Brindlework tests";
    book.language = language;
    book.html = markup.toStdString();
    const QString mobi = folder.WriteFile(QStringLiteral("book.mobi"), Written(book));
    const QString pdf = folder / QStringLiteral("book.pdf");
    if (fontFolder.isEmpty())
        return RunTool(Converter, {mobi, pdf});
    return RunTool(QStringLiteral("env"), {QStringLiteral("BRINDLE_FONT_FOLDER=") + fontFolder, Converter, mobi, pdf});
}

// The PDF of `markup` converted in `folder`; "" when it failed.
QString Converted(const TestFolder& folder, const QString& markup, const char* language = "en")
{
    return Convert(folder, markup, language).exitCode == 0 ? folder / QStringLiteral("book.pdf") : QString();
}

// The characters drawn as boxes, one line each: page, font, character.
QString Boxes(const QString& pdf)
{
    const ToolResult r = RunTool(QStringLiteral("bash"), {TofuCheck, pdf});
    return r.exitCode == 0 ? QString::fromUtf8(r.out) : QStringLiteral("the check failed: ") + QString::fromUtf8(r.err);
}

// The characters of the text of `markup` (tags left out) beyond ASCII, within the Basic
// Multilingual Plane: MuPDF 1.21 writes the text layer's entry for a character beyond it with
// five hex digits, which readers take as another character, though the glyph drawn is right
// (the box check covers those).
QList<char32_t> NonAsciiInBmp(const QString& markup)
{
    QString text = markup;
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    QList<char32_t> found;
    for (char32_t c : text.toUcs4())
        if (c > 0x7F && c <= 0xFFFF && !found.contains(c))
            found.append(c);
    return found;
}

// Whether every font of the PDF is embedded, as pdffonts reports it ("emb" column).
bool EveryFontEmbedded(const QString& pdf, QString& notEmbedded)
{
    const ToolResult r = RunTool(QStringLiteral("pdffonts"), {pdf});
    const QStringList rows = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    static const QRegularExpression row(QStringLiteral(R"re(\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+$)re"));
    for (const QString& line : rows) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch() || m.captured(1) != QLatin1String("yes"))
            notEmbedded += line + QLatin1Char('\n');
    }
    return r.exitCode == 0 && !rows.isEmpty() && notEmbedded.isEmpty();
}

struct CoverageCase {
    const char* name;
    const char* fixture;
    const char* language;
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

class FontCoverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(FontCoverage, EveryCharacterIsDrawnWithAnEmbeddedFace)
{
    TestFolder folder;
    const QString markup = Fixture(GetParam().fixture);
    ASSERT_FALSE(markup.isEmpty());
    const QString pdf = Converted(folder, markup, GetParam().language);
    ASSERT_FALSE(pdf.isEmpty());

    EXPECT_EQ(Boxes(pdf).toStdString(), "");
    const QString text = PdfText(pdf);
    for (char32_t c : NonAsciiInBmp(markup))
        EXPECT_TRUE(text.contains(QString::fromUcs4(&c, 1)))
            << "U+" << std::hex << static_cast<unsigned>(c) << " is not on the page";
    QString notEmbedded;
    EXPECT_TRUE(EveryFontEmbedded(pdf, notEmbedded)) << notEmbedded.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FontCoverage,
    ::testing::Values(
        // CJK brackets, bopomofo and its tone marks, CJK punctuation, symbols, Extension A.
        CoverageCase{"CjkPunctuationAndSymbols", "tofu-chars.html", "zh"},
        // The middle dot and the prolonged sound mark after katakana, kanji and Latin text.
        CoverageCase{"JapaneseMarks", "tofu-ja.html", "ja"},
        // Box drawing (also in preformatted text), hangul, kana marks and CJK brackets after
        // Latin text, Extensions A and B, tone marks, in an English book.
        CoverageCase{"OtherScriptsAmidLatin", "scripts-amid.html", "en"},
        // CJK Extensions B to H and the compatibility supplement, from the faces of the
        // installation: in UTF-8 and as references, amid Han and Latin text, in a heading, bold.
        CoverageCase{"SupplementaryIdeographs", "supplementary-ideographs.html", "zh"}),
    [](const auto& info) { return std::string(info.param.name); });

// The check above can fail: a character no face has (private use, with no font of the book's
// own) is drawn as a box, and the check names its page and font. The converter names it too.
TEST(FontCoverage, ACharacterNoFaceHasIsABoxNamedInAWarning)
{
    TestFolder folder;
    const ToolResult r =
        Convert(folder, QStringLiteral("<html><body><p>private use: \uE000 here, \uE000 again</p></body></html>"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString pdf = folder / QStringLiteral("book.pdf");
    EXPECT_TRUE(Boxes(pdf).startsWith(QStringLiteral("1\tCharisSIL\t"))) << Boxes(pdf).toStdString();
    EXPECT_TRUE(r.err.contains("ebook-convert: warning: 1 character that no face of the converter has drawn as boxes "
                               "(U+E000)\n"))
        << r.err.toStdString();
}

// A book without such characters gets no warning about boxes.
TEST(FontCoverage, NoWarningWhenEveryCharacterIsDrawn)
{
    TestFolder folder;
    const ToolResult r = Convert(folder, Fixture("supplementary-ideographs.html"), "zh");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("boxes")) << r.err.toStdString();
}

// The faces of the installation embed only the characters the book holds: MuPDF embeds every
// face whole, and HanaMinB alone would add some 18 MB to the PDF of a book with one character.
// The book's characters are found beforehand, written as UTF-8 or as references, in any
// chapter, so the face is embedded once.
TEST(FontCoverage, AnInstalledFaceIsEmbeddedOnceAsASubset)
{
    TestFolder folder;
    const QString pdf = Converted(
        folder, QStringLiteral("<html><body><p>Rare: \U0002A148.</p><mbp:pagebreak/><p>Also &#x20000; and &#131083; "
                               "and \U0002A148.</p></body></html>"));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(Boxes(pdf).toStdString(), "");
    const QString fonts = QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {pdf}).out);
    EXPECT_EQ(fonts.count(QStringLiteral("HanaMinB")), 1) << fonts.toStdString();
    EXPECT_LT(QFileInfo(pdf).size(), 200 * 1024);
}

// A face of the installation that is missing does not fail the book: its characters are boxes,
// and one warning line names the face, its package and how many characters were drawn as boxes.
TEST(FontCoverage, AMissingInstalledFaceIsNamedWithItsBoxes)
{
    TestFolder folder;
    const QString empty = folder / QStringLiteral("no-fonts");
    ASSERT_TRUE(QDir().mkpath(empty));
    const ToolResult r = Convert(
        folder, QStringLiteral("<html><body><p>\U00020000 \U0002A148 and \U0002A148 again.</p></body></html>"), "zh",
        empty);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Boxes(folder / QStringLiteral("book.pdf")).count(QLatin1Char('\n')), 3);
    const QByteArray expected = "ebook-convert: warning: the face for CJK Extensions B to F, " + empty.toUtf8()
                                + "/hanazono/HanaMinB.ttf (Debian package fonts-hanazono), cannot be read: 3 "
                                  "characters drawn as boxes (U+20000, U+2A148)\n";
    EXPECT_TRUE(r.err.contains(expected)) << r.err.toStdString();
}

} // namespace
