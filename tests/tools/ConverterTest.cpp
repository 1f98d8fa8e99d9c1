// ebook-convert INPUT OUTPUT.pdf: the books of the corpus convert with all their text in order,
// once, and their pictures; damaged, foreign and protected files give one line of reason, a
// non-zero status and no PDF.
#include "Fixtures.h"
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <ostream>
#include <mobi.h>

namespace {

const QString Converter = QStringLiteral(BRINDLE_EBOOK_CONVERT);
const QString Corpus = QStringLiteral(BRINDLE_CORPUS_DIR);

// The book's own markup as the MOBI library reconstructs it (the KF8 part of a joint file).
QByteArray BookMarkup(const QString& path)
{
    QByteArray markup;
    MOBIData* m = mobi_init();
    if (mobi_load_filename(m, QFile::encodeName(path).constData()) == MOBI_SUCCESS) {
        MOBIRawml* rawml = mobi_init_rawml(m);
        if (mobi_parse_rawml_opt(rawml, m, false, false, true) == MOBI_SUCCESS)
            for (const MOBIPart* part = rawml->markup; part; part = part->next)
                markup.append(reinterpret_cast<const char*>(part->data), static_cast<qsizetype>(part->size));
        mobi_free_rawml(rawml);
    }
    mobi_free(m);
    return markup;
}

int PdfImageCount(const QString& pdf)
{
    const ToolResult r = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // pdfimages -list prints two header lines and then one line per image, so three images give
    // five lines and the count 3. The count is -1 when pdfimages fails.
    return r.exitCode == 0 ? static_cast<int>(r.out.count('\n')) - 2 : -1;
}

struct CorpusCase {
    const char* file;
    const char* sample; // a phrase with the book's accents, as it reads in the book
    bool cover;         // a cover picture that the text does not show: drawn on page 1
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

class CorpusConversion : public ::testing::TestWithParam<CorpusCase> {};

// Compares the PDF's letters with the text blocks of the book's own markup, for presence, order
// and single occurrence.
TEST_P(CorpusConversion, HoldsEveryParagraphOnceInOrderWithItsPictures)
{
    TestFolder folder;
    const QString book = Corpus + QLatin1Char('/') + QString::fromUtf8(GetParam().file);
    const QString pdf = folder / QStringLiteral("out.pdf");

    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    // The output folder must hold nothing but the PDF, no temporary file.
    EXPECT_EQ(FilesIn(folder.Path(), QStringLiteral("*")), QStringList{QStringLiteral("out.pdf")});
    EXPECT_GT(PdfPageCount(pdf), 1);

    const QByteArray markup = BookMarkup(book);
    const QStringList blocks = MarkupBlocks(markup);
    ASSERT_GT(blocks.size(), 20);
    const QString pdfText = LettersOnly(PdfText(pdf));
    const QString bookText = blocks.join(QString());
    qsizetype at = 0;
    // Each block is searched for from the end of the previous match, which checks order as well as
    // presence.
    for (const QString& block : blocks) {
        const qsizetype found = pdfText.indexOf(block, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << block.toStdString();
        at = found + block.size();
        // A joint file converted from both of its parts would hold every paragraph twice.
        if (bookText.count(block) == 1) {
            EXPECT_EQ(pdfText.count(block), 1) << "doubled: " << block.toStdString();
        }
    }
    EXPECT_TRUE(pdfText.contains(LettersOnly(QString::fromUtf8(GetParam().sample))));
    // One picture for each img tag in the markup, plus one when the case has a cover picture.
    EXPECT_EQ(PdfImageCount(pdf), static_cast<int>(markup.count("<img")) + (GetParam().cover ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusConversion,
                         ::testing::Values(CorpusCase{"quickstart_deu_mobi6.mobi", "Übersetzung", true},
                                           CorpusCase{"quickstart_fra_joint.mobi", "Quatrième Édition", true},
                                           CorpusCase{"quickstart_ita_kf8.mobi", "Perché esistono vari formati", true},
                                           CorpusCase{"pictures_mobi6.mobi", "Paragraph 14 of chapter 3", false}),
                         [](const auto& info) { return QFileInfo(QString::fromUtf8(info.param.file)).baseName().toStdString(); });

TEST(Converter, PicturesBookPlacesEachPlateOnTheRightPage)
{
    TestFolder folder;
    const QString pdf = folder / QStringLiteral("pictures.pdf");
    ASSERT_EQ(RunTool(Converter, {Corpus + QStringLiteral("/pictures_mobi6.mobi"), pdf}).exitCode, 0);
    // Every chapter's plates follow its paragraph 14: the page that shows a plate also holds, or
    // directly follows, the end of that chapter.
    const ToolResult list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // Drops the two header lines of the list; the first column of each remaining row is a page
    // number.
    const QList<QByteArray> rows = list.out.split('\n').mid(2);
    QList<int> pages;
    for (const QByteArray& row : rows)
        if (!row.trimmed().isEmpty())
            pages << row.simplified().split(' ').first().toInt();
    ASSERT_EQ(pages.size(), 6);
    for (int chapter = 1; chapter <= 3; ++chapter) {
        // The six pictures come two per chapter, so index 2 * (chapter - 1) is the first plate of
        // that chapter.
        const int plate = pages[2 * (chapter - 1)];
        // The text is split into pages at form feeds. The pages up to the plate's own page must
        // hold that chapter's paragraph 14 but not the start of the next chapter. For a plate on
        // page 5, pages 1 to 5 are searched.
        const QString before = LettersOnly(PdfText(pdf).split(QChar(0x0C)).mid(0, plate).join(QString()));
        EXPECT_TRUE(before.contains(LettersOnly(QStringLiteral("Paragraph 14 of chapter %1").arg(chapter))));
        EXPECT_FALSE(before.contains(LettersOnly(QStringLiteral("Paragraph 1 of chapter %1").arg(chapter + 1))));
    }
}

TEST(Converter, KeepsTheTextOfALongBookInOrder)
{
    // Many text records, PalmDOC-compressed by our writer, and a page of its own per chapter.
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("long.mobi"), ChapterBook(30));
    const QString pdf = folder / QStringLiteral("long.pdf");
    ASSERT_EQ(RunTool(Converter, {book, pdf}).exitCode, 0);
    const QString text = LettersOnly(PdfText(pdf));
    qsizetype at = 0;
    // Chapter c holds paragraphs 1 to c, and each is searched for from one past the previous
    // match. All 465 paragraphs must therefore appear in order.
    for (int c = 1; c <= 30; ++c)
        for (int p = 1; p <= c; ++p) {
            const qsizetype found = text.indexOf(LettersOnly(ChapterParagraph(c, p)), at);
            ASSERT_GE(found, 0) << "chapter " << c << " paragraph " << p;
            at = found + 1;
        }
    // Each chapter has a page of its own, so 30 chapters give at least 30 pages.
    EXPECT_GE(PdfPageCount(pdf), 30);
}

TEST(Converter, LaysOutThePlainTextOfAPalmDocBook)
{
    TestFolder folder;
    // Windows-1252 text, as PalmDOC readers store it; markup characters are text here.
    const QByteArray text = "A < b & c > d.\nStill the first paragraph.\n\nCaf\xe9 au lait, second paragraph.\n";
    const QString book = folder.WriteFile(QStringLiteral("plain.pdb"), PalmDocText(text));
    const QString pdf = folder / QStringLiteral("plain.pdf");
    const ToolResult r = RunTool(Converter, {book, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // NFKC turns ligature characters from the text extraction back into plain letters before the
    // comparison.
    const QString pdfText = PdfText(pdf).normalized(QString::NormalizationForm_KC); // no ligatures
    EXPECT_TRUE(pdfText.contains(QStringLiteral("A < b & c > d. Still the first paragraph.")))
        << pdfText.toStdString();
    EXPECT_TRUE(pdfText.contains(QStringLiteral("Café au lait, second paragraph."))) << pdfText.toStdString();
}

struct RejectCase {
    const char* name;
    QByteArray (*content)(); // null: the input does not exist
    const char* reason;      // a word the one-line message must hold
};

QByteArray Truncated()
{
    QFile f(Corpus + QStringLiteral("/truncated.mobi"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QByteArray PlainText() { return "This is a letter, not an e-book.\nRegards\n"; }
QByteArray Nothing() { return {}; }
// The first 300 bytes of a valid three-chapter book.
QByteArray HeaderOnly() { return ChapterBook(3).left(300); }

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class RejectedInput : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RejectedInput, GivesOneLineOfReasonAndNoPdf)
{
    TestFolder folder;
    const QString input = folder / QStringLiteral("book.mobi");
    // With no content function the input file is never written, which gives the missing case.
    if (GetParam().content)
        folder.WriteFile(QStringLiteral("book.mobi"), GetParam().content());
    const QString pdf = folder / QStringLiteral("book.pdf");

    const ToolResult r = RunTool(Converter, {input, pdf});
    EXPECT_FALSE(r.crashed);
    EXPECT_NE(r.exitCode, 0);
    // The reason fits on one line: standard error holds exactly one newline.
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
    EXPECT_TRUE(r.err.contains(GetParam().reason)) << r.err.constData();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // Nothing else is left behind either, no partial file under another name.
    EXPECT_EQ(FilesIn(folder.Path(), QStringLiteral("*")),
              GetParam().content ? QStringList{QStringLiteral("book.mobi")} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Inputs, RejectedInput,
                         ::testing::Values(RejectCase{"truncated", Truncated, "damaged"},
                                           RejectCase{"text_named_mobi", PlainText, "is not an e-book"},
                                           RejectCase{"empty", Nothing, "is not an e-book"},
                                           RejectCase{"header_only", HeaderOnly, "damaged"},
                                           RejectCase{"protected", ProtectedBook, "DRM"},
                                           RejectCase{"missing", nullptr, "cannot open"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Converter, ReportsAnOutputFolderThatDoesNotExist)
{
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("b.mobi"), ChapterBook(1));
    // These nested folders do not exist, and the converter must fail with one line saying that it
    // cannot create the file.
    const ToolResult r = RunTool(Converter, {book, folder / QStringLiteral("no/such/folder/b.pdf")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err.count('\n'), 1);
    EXPECT_TRUE(r.err.contains("cannot create")) << r.err.constData();
}

TEST(Converter, ReplacesAnOlderPdfOfTheSameName)
{
    TestFolder folder;
    const QString book = folder.WriteFile(QStringLiteral("b.mobi"), ChapterBook(2));
    // The old file holds only the bytes "old". After the run it must be a real two-page PDF of the
    // two-chapter book.
    const QString pdf = folder.WriteFile(QStringLiteral("b.pdf"), "old");
    ASSERT_EQ(RunTool(Converter, {book, pdf}).exitCode, 0);
    EXPECT_EQ(PdfPageCount(pdf), 2);
}

TEST(Converter, PassesAPdfThroughWithItsPages)
{
    TestFolder folder;
    // A three-page PDF given as input comes out with the same page count.
    const QString input = folder.WriteFile(QStringLiteral("in.pdf"), BlankPdf(3));
    const QString pdf = folder / QStringLiteral("out.pdf");
    ASSERT_EQ(RunTool(Converter, {input, pdf}).exitCode, 0);
    EXPECT_EQ(PdfPageCount(pdf), 3);
}

TEST(Converter, RefusesWrongArguments)
{
    // No arguments, one argument and three arguments are each refused with a usage line.
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("a.mobi")},
                                    QStringList{QStringLiteral("a.mobi"), QStringLiteral("b.pdf"), QStringLiteral("c")}}) {
        const ToolResult r = RunTool(Converter, args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.startsWith("usage:")) << r.err.constData();
    }
}

} // namespace
