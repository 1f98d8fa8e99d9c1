// ebook-convert keeps every character on the page: text that could not wrap stays inside the
// text area, Chinese, Japanese and Korean characters are drawn and can be extracted whatever the
// book's language, and right-to-left paragraphs run right to left.
#include "Fixtures.h"
#include "ToolRunner.h"

#include "MobiWriter.h"
#include "support/TestFolder.h"

#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

// Each test writes a Mobipocket book with ConvertBook into its own TestFolder, runs the converter
// on it, and judges the PDF from outside: its text as pdftotext gives it back, its words' boxes
// from PdfWords, its fonts as pdffonts lists them, or a page drawn by the app's renderer. The
// parameterised suites carry their inputs in case structs; each name becomes the test's name
// through the naming lambda and is what PrintTo shows in a failure. Every position check is
// against TextLeft and TextRight, so these must follow the converter's page size and margins.
// Tests share no state beyond these constants and the tool paths.
const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);
const QString Renderer = QStringLiteral(BRINDLE_APP_DIR "/ps/pdf2jpg");

// The page is 432 pt wide with 36 pt margins.
constexpr double TextLeft = 36;
// The right edge of the text area: 432 - 36 = 396 points.
constexpr double TextRight = 432 - 36;

// The fonts of a PDF as pdffonts lists them: name, type, encoding, embedded.
struct PdfFont {
    QString name;
    QString encoding;
    bool embedded;
};

// pdffonts prints a heading and a rule before its rows, hence mid(2); a line that does not match
// the row pattern is dropped, so a failed run gives an empty list rather than an error.
QList<PdfFont> PdfFonts(const QString& pdf)
{
    const ToolResult r = RunTool(QStringLiteral("pdffonts"), {pdf});
    // The pattern takes the first field as the name, the field just before the first yes/no column
    // as the encoding, and that first yes/no as whether the font is embedded; a row must end in
    // three yes/no columns and two numbers to count.
    static const QRegularExpression row(
        QStringLiteral(R"re(^(\S+)\s+.*?\s(\S+)\s+(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+$)re"));
    QList<PdfFont> fonts;
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n')).mid(2)) {
        const QRegularExpressionMatch m = row.match(line.trimmed());
        if (m.hasMatch())
            fonts.append({m.captured(1), m.captured(2), m.captured(3) == QLatin1String("yes")});
    }
    return fonts;
}

// A Mobipocket 6 book whose body is `body` (or whose whole markup, when `body` starts with
// <html), in `language`; written and converted in `folder`.
QString ConvertBook(const TestFolder& folder, const QString& body, const QString& language)
{
    mobiwrite::MobiBookSource book;
    book.title = "Page text";
    book.author = "Brindlework tests";
    book.language = language.toStdString();
    // Only a body starting with "<html", in that case, is taken as the whole markup; anything else
    // is wrapped in an empty head and a body.
    book.html = (body.startsWith(QLatin1String("<html"))
                     ? body
                     : QStringLiteral("<html><head></head><body>") + body + QStringLiteral("</body></html>"))
                    .toStdString();
    const QString mobi = folder.WriteFile(QStringLiteral("book.mobi"), Written(book));
    const QString pdf = folder / QStringLiteral("book.pdf");
    const ToolResult r = RunTool(Converter, {mobi, pdf});
    // EXPECT rather than ASSERT: the path is returned even when the conversion fails, and the
    // caller's own checks then fail on the missing or empty PDF.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return pdf;
}

// --- Text that cannot wrap by itself ---------------------------------------------------------

struct UnwrappableCase {
    const char* name;
    QString body;     // the book's body markup
    // Compared after LettersOnly on both sides, so only what that keeps has to match.
    QString text;     // the text it holds that pdftotext can give back
};

void PrintTo(const UnwrappableCase& c, std::ostream* os) { *os << c.name; }

class UnwrappableText : public ::testing::TestWithParam<UnwrappableCase> {};

TEST_P(UnwrappableText, StaysInsideTheTextAreaWithEveryCharacter)
{
    TestFolder folder;
    const QString pdf = ConvertBook(folder, GetParam().body, QStringLiteral("en"));
    // The expected text must appear whole, in order, inside the page text, so a character dropped
    // or moved elsewhere breaks the match.
    EXPECT_TRUE(LettersOnly(PdfText(pdf)).contains(LettersOnly(GetParam().text)));
    const QList<PdfWord> words = PdfWords(pdf);
    ASSERT_FALSE(words.isEmpty());
    for (const PdfWord& w : words) {
        // Half a point of tolerance on each side of the text area.
        EXPECT_LE(w.xMax, TextRight + 0.5) << w.text.toStdString();
        EXPECT_GE(w.xMin, TextLeft - 0.5) << w.text.toStdString();
    }
}

// The &lt; is the markup escape; the expected texts turn it back into "<", as the page shows it.
const QString CodeLine = QStringLiteral(
    "for (int index = 0; index &lt; count; ++index) { total += values[index] * weights[index]; }");
// Written without spaces between words: ThaiText joins them, so any line break must come from
// knowing where a Thai word ends.
const QString ThaiWords[] = {
    QStringLiteral("ภาษา"), QStringLiteral("ไทย"), QStringLiteral("เป็น"), QStringLiteral("ภาษา"),
    QStringLiteral("ที่"), QStringLiteral("มี"), QStringLiteral("ระดับ"), QStringLiteral("เสียง"),
    QStringLiteral("ของ"), QStringLiteral("คำ"), QStringLiteral("แน่นอน"), QStringLiteral("หรือ"),
    QStringLiteral("วรรณยุกต์"), QStringLiteral("เช่น"), QStringLiteral("เดียว"), QStringLiteral("กับ"),
    QStringLiteral("ภาษา"), QStringLiteral("จีน"), QStringLiteral("และ"), QStringLiteral("ออก"),
    QStringLiteral("เสียง"), QStringLiteral("แยก"), QStringLiteral("คำ"), QStringLiteral("ต่อ"), QStringLiteral("คำ")};

// Three rounds of the 25 words, 75 words in one unbroken run.
QString ThaiText()
{
    QString text;
    for (int round = 0; round < 3; ++round)
        for (const QString& word : ThaiWords)
            text += word;
    return text;
}

// In PreformattedListing the row of 70 '=' is in the body but not in the expected text: it only
// has to stay inside the text area.
INSTANTIATE_TEST_SUITE_P(
    Classes, UnwrappableText,
    ::testing::Values(
        UnwrappableCase{"PreformattedListing",
                        QStringLiteral("<pre>    line 1: %1\n    line 2: %1\n%2</pre>")
                            .arg(CodeLine, QString(70, QLatin1Char('='))),
                        QStringLiteral("line 1: %1 line 2: %1")
                            .arg(CodeLine)
                            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))},
        UnwrappableCase{"WordWiderThanTheLine",
                        QStringLiteral("<p>A run of %1 and https://example.org/%2index.html end.</p>")
                            .arg(QString(70, QLatin1Char('x')), QStringLiteral("very_long_path_segment/").repeated(4)),
                        QStringLiteral("A run of %1 and https://example.org/%2index.html end.")
                            .arg(QString(70, QLatin1Char('x')), QStringLiteral("very_long_path_segment/").repeated(4))},
        UnwrappableCase{"HighlightedCodeCutByInlineElements",
                        QStringLiteral("<p><tt>%1</tt></p>")
                            .arg(QStringLiteral("<font color=\"#a00\">channel</font>.<b>trace</b>(").repeated(6)),
                        QStringLiteral("channel.trace(").repeated(6)},
        UnwrappableCase{"StyleSheetForbidsWrapping",
                        QStringLiteral("<html><head><style>.code { white-space: pre } .one { white-space: nowrap }</style>"
                                       "</head><body><div class=\"code\">%1</div><p class=\"one\">%2</p></body></html>")
                            .arg(CodeLine, QStringLiteral("one line that may not wrap ").repeated(4)),
                        QString(CodeLine).replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                            + QStringLiteral("one line that may not wrap ").repeated(4)},
        UnwrappableCase{"HeadingWiderThanTheLine",
                        QStringLiteral("<h1>%1</h1>").arg(QStringLiteral("Supercalifragilistic").repeated(2)),
                        QStringLiteral("Supercalifragilistic").repeated(2)},
        UnwrappableCase{"Thai", QStringLiteral("<p>%1</p>").arg(ThaiText()), ThaiText()},
        UnwrappableCase{"LaoKhmerMyanmar",
                        QStringLiteral("<p>%1</p><p>%2</p><p>%3</p>")
                            .arg(QStringLiteral("ພາສາລາວ").repeated(12), QStringLiteral("ភាសាខ្មែរ").repeated(12),
                                 QStringLiteral("မြန်မာဘာသာ").repeated(12)),
                        // pdftotext gives the clusters of Khmer and Myanmar back incompletely.
                        QStringLiteral("ພາສາລາວ").repeated(12)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnwrappableTextLines, PreformattedTextKeepsItsLineBreaks)
{
    TestFolder folder;
    const QString pdf =
        ConvertBook(folder, QStringLiteral("<pre>first line\n  second  line\nthird</pre>"), QStringLiteral("en"));
    const QStringList lines = PdfText(pdf).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("first line")));
    EXPECT_TRUE(lines.contains(QStringLiteral("second line")));
    EXPECT_TRUE(lines.contains(QStringLiteral("third")));
}

TEST(UnwrappableTextLines, ThaiLinesEndAtWordBoundaries)
{
    TestFolder folder;
    const QString pdf = ConvertBook(folder, QStringLiteral("<p>%1</p>").arg(ThaiText()), QStringLiteral("th"));
    // Running letter counts after each word: were the first two words four and three letters long,
    // the list would begin 4, 7.
    QList<qsizetype> boundaries; // in letters, after each word of the text
    qsizetype letters = 0;
    for (int round = 0; round < 3; ++round)
        for (const QString& word : ThaiWords)
            boundaries.append(letters += LettersOnly(word).size());
    qsizetype lineEnd = 0;
    int lines = 0;
    for (const QString& line : PdfText(pdf).split(QLatin1Char('\n'))) {
        // Empty lines, and lines holding only marks LettersOnly removes, add no letters and are
        // not counted as lines.
        if (LettersOnly(line).isEmpty())
            continue;
        // The running total of letters up to this line's end must land on one of the word
        // boundaries.
        lineEnd += LettersOnly(line).size();
        ++lines;
        EXPECT_TRUE(boundaries.contains(lineEnd)) << "line " << lines << " ends inside a word: " << line.toStdString();
    }
    // More than two lines proves the text was wrapped at all; the equality below proves no letter
    // was lost or doubled.
    EXPECT_GT(lines, 2);
    EXPECT_EQ(lineEnd, letters);
}

// --- Chinese, Japanese and Korean ------------------------------------------------------------

struct CjkCase {
    const char* name;
    const char* language;
    QString body;
};

void PrintTo(const CjkCase& c, std::ostream* os) { *os << c.name; }

class CjkText : public ::testing::TestWithParam<CjkCase> {};

bool IsCjk(char32_t c)
{
    // The CJK Unified Ideographs and their Extension A, Hiragana with Katakana, and the Hangul
    // syllables; full-width punctuation such as the colon and full stop lies outside all four.
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3040 && c <= 0x30FF)
           || (c >= 0xAC00 && c <= 0xD7A3);
}

QString CjkOnly(const QString& text)
{
    // Comparing these filtered strings checks every CJK character once and in order, while markup,
    // Latin text, spaces and punctuation are ignored on both sides.
    QString out;
    for (char32_t c : text.toUcs4())
        if (IsCjk(c))
            out += QString::fromUcs4(&c, 1);
    return out;
}

TEST_P(CjkText, EveryCharacterIsDrawnWithAFontTheRendererHas)
{
    TestFolder folder;
    const QString pdf = ConvertBook(folder, GetParam().body, QString::fromUtf8(GetParam().language));
    const QString expected = CjkOnly(GetParam().body);
    // Guards against a case whose body holds no CJK character, which would make the equality below
    // pass trivially.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(CjkOnly(PdfText(pdf)), expected);
    // Every font is embedded, hangul's too: the renderer carries no faces of its own for them.
    const QList<PdfFont> fonts = PdfFonts(pdf);
    ASSERT_FALSE(fonts.isEmpty());
    for (const PdfFont& f : fonts)
        EXPECT_TRUE(f.embedded) << f.name.toStdString() << " " << f.encoding.toStdString();
}

const QString Simplified = QStringLiteral("简体中文：鉴于联合国宪章，我们这为对进发现。");
const QString Traditional = QStringLiteral("繁體中文：鑑於聯合國憲章，我們對此發現。");
const QString Japanese = QStringLiteral("日本語：ひらがなとカタカナで書いた文章。");
// The Korean line also holds hanja, which fall in the ideograph range and are checked with the
// hangul.
const QString Korean = QStringLiteral("한국어: 대한민국 헌법 제1조 (大韓民國 憲法).");

// TraditionalMarkedJapanese puts a paragraph marked Japanese in a Traditional Chinese book, and
// AllFourInOneParagraph mixes all four scripts in an English one.
INSTANTIATE_TEST_SUITE_P(
    Languages, CjkText,
    ::testing::Values(
        CjkCase{"SimplifiedInAnEnglishBook", "en", QStringLiteral("<p>%1</p>").arg(Simplified)},
        CjkCase{"SimplifiedInAChineseBook", "zh", QStringLiteral("<p>%1</p>").arg(Simplified)},
        CjkCase{"SimplifiedInAJapaneseBook", "ja", QStringLiteral("<p>%1</p><p>%2</p>").arg(Simplified, Japanese)},
        CjkCase{"TraditionalMarkedJapanese", "zh-TW", QStringLiteral("<p lang=\"ja\">%1</p>").arg(Traditional)},
        CjkCase{"KoreanBook", "ko", QStringLiteral("<p>%1</p>").arg(Korean)},
        CjkCase{"AllFourInOneParagraph", "en",
                QStringLiteral("<p>%1 %2 %3 %4</p>").arg(Simplified, Traditional, Japanese, Korean)}),
    [](const auto& info) { return std::string(info.param.name); });

// Hangul is drawn from the face the PDF embeds: the renderer has none, and no installed font is used.
TEST(CjkRendering, RendererDrawsHangulWithoutInstalledFonts)
{
    TestFolder folder;
    const QString pdf = ConvertBook(folder, QStringLiteral("<p>대한민국 헌법 대한민국 헌법</p>"), QStringLiteral("ko"));
    // The renderer writes the page as the given prefix followed by a four-digit page number and
    // .jpg, hence page-0001.jpg for the first page.
    ASSERT_EQ(RunTool(Renderer, {pdf, folder / QStringLiteral("page")}).exitCode, 0);
    const QImage page(folder / QStringLiteral("page-0001.jpg"));
    ASSERT_FALSE(page.isNull());
    int ink = 0;
    // Dark pixels are those whose grey value is under 128, so page background and light
    // anti-aliasing do not count.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(ink, 400); // a blank page has none
}

// --- Right-to-left paragraphs ----------------------------------------------------------------

struct DirectionCase {
    const char* name;
    const char* language;
    QString body; // one short paragraph ending in a full stop
    bool rightToLeft;
};

void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class ParagraphDirection : public ::testing::TestWithParam<DirectionCase> {};

// A right-to-left paragraph ends at the right edge of the text and its full stop is drawn at
// its left end; a left-to-right one starts at the left edge and ends with the full stop.
TEST_P(ParagraphDirection, AlignsTheParagraphAndPlacesItsFullStop)
{
    TestFolder folder;
    const QString pdf = ConvertBook(folder, GetParam().body, QString::fromUtf8(GetParam().language));
    const QList<PdfWord> words = PdfWords(pdf);
    ASSERT_FALSE(words.isEmpty());
    // left and right are the outermost word edges; stopLeft is the leftmost full stop found.
    double left = 1e9, right = -1e9, stopLeft = 1e9;
    for (const PdfWord& w : words) {
        left = std::min(left, w.xMin);
        right = std::max(right, w.xMax);
        // A word may come back with the full stop at either end; one at the end is taken as lying
        // in its last 4 points, so a word spanning 100 to 130 gives 126.
        if (w.text.endsWith(QLatin1Char('.')) || w.text.startsWith(QLatin1Char('.')))
            stopLeft = std::min(stopLeft, w.text.startsWith(QLatin1Char('.')) ? w.xMin : w.xMax - 4);
    }
    ASSERT_LT(stopLeft, 1e9) << "no full stop found";
    if (GetParam().rightToLeft) {
        // Right to left: the paragraph reaches within 20 points of the right edge (past 376),
        // starts more than 60 points in (past 96), and its full stop is its leftmost mark, within
        // 2 points.
        EXPECT_GT(right, TextRight - 20);
        EXPECT_GT(left, TextLeft + 60);
        EXPECT_LT(stopLeft, left + 2);
    } else {
        // Left to right: mirrored bounds, starting before 56, ending before 336, with the full
        // stop within 6 points of the right end.
        EXPECT_LT(left, TextLeft + 20);
        EXPECT_LT(right, TextRight - 60);
        EXPECT_GT(stopLeft, right - 6);
    }
}

// The dir attribute decides before the book's language, and the language before the first letter
// with a strong direction; the quoted digits in FirstStrongHebrew have none, so the Hebrew after
// them decides.
INSTANTIATE_TEST_SUITE_P(
    Rules, ParagraphDirection,
    ::testing::Values(
        DirectionCase{"DirAttributeOverEnglishText", "en",
                      QStringLiteral("<p dir=\"rtl\">Words in English then עברית.</p>"), true},
        DirectionCase{"DirAttributeOverArabicBook", "ar",
                      QStringLiteral("<p dir=\"ltr\">مرحبا بالعالم، هذا نص عربي.</p>"), false},
        DirectionCase{"ArabicBook", "ar", QStringLiteral("<p>مرحبا بالعالم، هذا نص عربي.</p>"), true},
        DirectionCase{"HebrewBookEnglishWordsFirst", "he-IL",
                      QStringLiteral("<p>Brindlework שלום עולם, זה טקסט.</p>"), true},
        DirectionCase{"FirstStrongHebrew", "en", QStringLiteral("<p>\"123\" שלום עולם, זה טקסט בעברית.</p>"), true},
        DirectionCase{"FirstStrongArabicInsideAnInlineElement", "en",
                      QStringLiteral("<p><b>مرحبا</b> بالعالم، hello.</p>"), true},
        DirectionCase{"FirstStrongLatin", "en", QStringLiteral("<p>English first, then שלום עולם.</p>"), false},
        DirectionCase{"DirOnTheHtmlElement", "en",
                      QStringLiteral("<html dir=\"rtl\"><head></head><body><p>Words in English.</p></body></html>"),
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
