// The sample books of the installation convert, with their accents and their pictures.
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// One sample book: its file under the Samples folder, a phrase whose letters must appear in the
// PDF's text, and the number of pictures pdfimages must list.
struct SampleCase {
    const char* file;
    const char* phrase; // from the end of the book's text
    int pictures;
};

// Lets gtest print a case as its file name in failure messages.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.file; }

class SampleBook : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleBook, ConvertsWithItsTextAndPictures)
{
    TestFolder folder;
    const QString book = QStringLiteral(BRINDLE_APP_DIR "/Samples/") + QString::fromUtf8(GetParam().file);
    ASSERT_TRUE(QFileInfo(book).isFile());
    const QString pdf = folder / QStringLiteral("sample.pdf");
    const ToolResult r = RunTool(QStringLiteral(BRINDLE_EBOOK_CONVERT), {book, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Both sides go through LettersOnly, so line breaks, hyphenation and spacing in the PDF do not
    // matter, while accented letters such as ö and î are kept and must match.
    EXPECT_TRUE(LettersOnly(PdfText(pdf)).contains(LettersOnly(QString::fromUtf8(GetParam().phrase))));
    const ToolResult images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // pdfimages -list prints two header lines before one line per picture, so a listing of 4 lines
    // gives 4 - 2 = 2 pictures.
    EXPECT_EQ(images.out.count('\n') - 2, GetParam().pictures);
}

// Tests are named by index (0, 1, 2) because the file names hold spaces and accents, which gtest
// does not accept in test names.
INSTANTIATE_TEST_SUITE_P(Samples, SampleBook,
                         ::testing::Values(SampleCase{"Gull Point Light.mobi", "carved her name into the bench", 2},
                                           SampleCase{"Die Uhrmacherin.mobi", "hörte er genauer hin, wenn die Uhren", 0},
                                           SampleCase{"Le jardin en hiver.mobi", "rien ne disparaît vraiment sous la neige", 0}),
                         [](const auto& info) { return std::to_string(info.index); });

} // namespace
