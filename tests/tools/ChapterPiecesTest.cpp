// Long chapters cut into pieces for the layout: what a continued element carries into the pieces
// after its first, and that the pieces of any chapter hold it whole, once, in bounded size.
#include "ChapterPieces.h"
#include "MarkupTags.h"
#include "ToolRunner.h"

#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Every piece is expected to start with this exact head and end with Tail, so each piece is a
// complete document on its own.
const std::string Head = "<html><head><title>T</title></head><body>";
const std::string Tail = "</body></html>";

std::string Repeat(const std::string& text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Answers the markup between the body bounds that FindBody reports. When no body is found it
// answers an empty string, so a starts-with check on it fails instead of reading past the markup.
std::string Body(const chapterpieces::Piece& piece)
{
    size_t begin = 0, end = 0;
    if (!markuptags::FindBody(piece.markup, begin, end))
        return {};
    return piece.markup.substr(begin, end - begin);
}

// The text of markup, its tags left out.
std::string TextOf(const std::string& markup)
{
    std::string text;
    markuptags::Tag tag;
    size_t pos = 0;
    // Appends the text between the previous tag's end and the next tag's start. For
    // "<p>a<b>b</b></p>" the runs are "", "a", "b" and "", and the result is "ab".
    while (markuptags::NextTag(markup, pos, tag)) {
        text.append(markup, pos, tag.begin - pos);
        pos = tag.end;
    }
    return text + markup.substr(pos);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // Counts matches that do not overlap, stepping past each one: "aa" in "aaaa" counts 2, not 3.
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

// ---- What a continued element carries -------------------------------------------------------

struct ContinuedCase {
    const char* name;
    std::string startTag;  // of the element around the chapter's paragraphs
    std::string continued; // how every piece after the first begins
    std::string warning;   // the one warning line, or "" for none
};

// Names a case in test output by its name alone, so the very long attributes of some cases are
// never printed.
void PrintTo(const ContinuedCase& c, std::ostream* os) { *os << c.name; }

class ContinuedElement : public testing::TestWithParam<ContinuedCase> {};

TEST_P(ContinuedElement, CarriesOnlyWhatShapesItAndNamesWhatIsTooLongToCarry)
{
    // A paragraph is 66 bytes, and 2000 of them give 132000 bytes inside the element, which must
    // split into more than two pieces. The trailing "</div>" closes the element that every case
    // opens.
    const std::string paragraph = "<p>Paragraph text that fills the piece, with a few more words.</p>";
    const std::string chapter = Head + GetParam().startTag + Repeat(paragraph, 2000) + "</div>" + Tail;
    std::vector<chapterpieces::Piece> pieces;
    std::vector<std::string> warnings;
    chapterpieces::AppendPieces(chapter, pieces, &warnings);

    ASSERT_GT(pieces.size(), 2u);
    // rfind at position 0 matches only at the start, so this is a starts-with check.
    EXPECT_EQ(Body(pieces[0]).rfind(GetParam().startTag, 0), 0u) << "the first piece keeps the element as it is";
    for (size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_EQ(Body(pieces[i]).rfind(GetParam().continued, 0), 0u) << "piece " << i << ": " << Body(pieces[i]).substr(0, 160);
        // Whatever the carried start tag costs, no later piece may grow past three times the piece
        // size.
        EXPECT_LT(pieces[i].markup.size(), 3 * chapterpieces::PieceSize) << "piece " << i;
    }
    if (GetParam().warning.empty()) {
        // The streamed message is evaluated only when the expectation fails, so front() is reached
        // only when there is a warning.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
        ASSERT_EQ(warnings.size(), 1u) << "one line, however many pieces";
        EXPECT_EQ(warnings[0], GetParam().warning);
    }
}

// The 1 MiB title is dropped with no warning. The style is 10 bytes plus 8192 spaces, which the
// warning reports as 8 KB.
const std::string BigTitle(1 << 20, 't');
const std::string BigStyle = "color:red;" + std::string(8 * 1024, ' ');

// Class, dir, lang, align and a short style are carried. An existing style gains the three zeroed
// top properties after a semicolon, and a missing one is added with only them. A style too long to
// keep is replaced by them, while the class stays.
INSTANTIATE_TEST_SUITE_P(
    ChapterPieces, ContinuedElement,
    testing::Values(
        ContinuedCase{"ShapeKept", "<div class=\"w\" style=\"margin:2em\" dir=\"rtl\" lang=\"fr\">",
                      "<div class=\"w\" style=\"margin:2em;margin-top:0;padding-top:0;border-top-width:0\" dir=\"rtl\" lang=\"fr\">",
                      ""},
        // A title, data or id draws nothing, and an id would lead links to every piece.
        ContinuedCase{"OthersLeftOut", "<div id=\"w\" title=\"" + BigTitle + "\" data-x=\"y\" align=center>",
                      "<div align=center style=\"margin-top:0;padding-top:0;border-top-width:0\">", ""},
        ContinuedCase{"StyleTooLong", "<div class=\"w\" style=\"" + BigStyle + "\">",
                      "<div class=\"w\" style=\"margin-top:0;padding-top:0;border-top-width:0\">",
                      "a style attribute of 8 KB on <div> is too long to keep: only the first 32 KB of the "
                      "element's content is laid out with it"}));

TEST(ChapterPieces, BookPiecesHandOnTheWarnings)
{
    // The class is 2 << 20 = 2097152 bytes, which the warning names as 2 MB. It opens 5000
    // paragraphs of 28 bytes, about 140 KB.
    const std::string chapter = Head + "<div class=\"" + std::string(2 << 20, 'c') + "\">"
                                + Repeat("<p>Words of a paragraph.</p>", 5000) + "</div>" + Tail;
    std::vector<std::string> warnings;
    // The warning raised while cutting must come back through the warnings argument of BookPieces.
    const std::vector<chapterpieces::Piece> pieces = chapterpieces::BookPieces({chapter}, &warnings);
    ASSERT_GT(pieces.size(), 2u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "a class attribute of 2 MB on <div> is too long to keep: only the first 32 KB of the "
                           "element's content is laid out with it");
    size_t copies = 0;
    for (const auto& p : pieces)
        copies += p.markup.size() > (2 << 20) ? 1 : 0;
    EXPECT_EQ(copies, 1u) << "the class is in the first piece only";
}

TEST(ChapterPieces, TheConverterPrintsTheWarningAndKeepsTheText)
{
    TestFolder folder;
    // LASTWORDS sits in the very last paragraph, after about 3000 others, so finding it in the PDF
    // shows that content beyond the first 32 KB was laid out too.
    const std::string html = Head + "<div style=\"color:#204080;" + std::string(8 * 1024, ' ') + "\">"
                             + Repeat("<p>Words of a paragraph in a long chapter.</p>\n", 3000) + "<p>LASTWORDS</p></div>" + Tail;
    const QString source = folder.WriteFile(QStringLiteral("long.htm"), QByteArray::fromStdString(html));
    const QString pdf = folder / QStringLiteral("long.pdf");
    const ToolResult result = RunTool(QStringLiteral(BRINDLE_EBOOK_CONVERT), {source, pdf});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The converter prints the same text as AppendPieces, prefixed with its name and "warning:",
    // as one full line on standard error.
    EXPECT_TRUE(result.err.contains("ebook-convert: warning: a style attribute of 8 KB on <div> is too long to keep: only "
                                    "the first 32 KB of the element's content is laid out with it\n"))
        << result.err.toStdString();
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("LASTWORDS")));
}

// ---- Any chapter, in pieces ---------------------------------------------------------------------

// A chapter body of random structure: containers (some with long attributes), paragraphs closed
// and not, inline elements, lists of items without end tags, tables, stray end tags, long runs of
// text, a document's own tags left open.
std::string RandomBody(std::mt19937& random)
{
    static const char* const containers[] = {"div", "section", "blockquote"};
    static const char* const inlines[] = {"b", "i", "span", "em"};
    static const char* const strays[] = {"</b>", "</i>", "</li>", "</td>", "</p>", "</section>", "</font>"};
    std::string body;
    std::vector<std::string> open;
    int word = 0;
    // Each word is "w" plus a running number, so every word is distinct and any lost, doubled or
    // moved text changes the compared strings.
    auto words = [&](int n) {
        for (int i = 0; i < n; ++i)
            body += "w" + std::to_string(word++) + " ";
    };
    const int steps = 200 + static_cast<int>(random() % 1500);
    for (int step = 0; step < steps; ++step) {
        switch (random() % 13) {
        case 0:
            // No more than 12 containers are open at once.
            if (open.size() < 12) {
                const std::string name = containers[random() % 3];
                // The id comes from the step number, so every id in the body is distinct and the
                // final id count can detect a copy.
                body += "<" + name + " id=\"x" + std::to_string(step) + "\" class=\"c\"";
                if (random() % 4 == 0)
                    body += " title=\"" + std::string(5000 + random() % 5000, 'T') + "\"";
                body += ">";
                open.push_back(name);
            }
            break;
        case 1:
            if (!open.empty()) {
                body += "</" + open.back() + ">";
                open.pop_back();
            }
            break;
        case 2:
        case 3:
            body += "<p>";
            words(5 + static_cast<int>(random() % 60));
            // Two paragraphs in three are closed, and the rest are left for a later element to
            // end.
            if (random() % 3)
                body += "</p>";
            break;
        case 4: {
            const std::string name = inlines[random() % 4];
            body += "<p><" + name + ">";
            words(3 + static_cast<int>(random() % 20));
            body += "</" + name + ">";
            words(2);
            body += "</p>";
            break;
        }
        case 5:
            body += "<ul>";
            // One list in eight holds 5000 items, far more than a piece; the others hold 0 to 29.
            // No item has an end tag.
            for (int i = static_cast<int>(random() % 8 == 0 ? 5000 : random() % 30); i > 0; --i) {
                body += "<li>";
                words(3);
            }
            body += "</ul>";
            break;
        case 6:
            body += strays[random() % 7];
            break;
        case 9:
            if (random() % 4 == 0) // a document's tags inside the body, left open, as joined files leave them
                body += "<html><head><guide></guide></head><body><section><p>";
            else if (random() % 8 == 0) // an element no one knows, left open by a broken tag
                body += "<know\x1d<html>";
            break;
        case 8:
            if (random() % 4 == 0) { // a table, now and then one of several pieces
                body += "<table border=\"1\">";
                // One table in eight has 3000 rows, and the others 1 to 30.
                for (int rows = random() % 8 == 0 ? 3000 : 1 + static_cast<int>(random() % 30); rows > 0; --rows) {
                    // One row in five starts with a cell that spans two rows.
                    body += random() % 5 == 0 ? "<tr><td rowspan=\"2\">" : "<tr><td>";
                    words(2);
                    body += "</td><td>";
                    words(3);
                    body += "</td></tr>\n";
                }
                body += "</table>";
            }
            break;
        case 7:
            if (random() % 8 == 0) { // a paragraph far longer than a piece
                body += "<p>";
                // This single paragraph holds 20000 to 39999 words.
                words(20000 + static_cast<int>(random() % 20000));
                body += "</p>";
            }
            break;
        default:
            body += "<p>";
            words(20);
            body += "</p>\n";
        }
    }
    // Closes the containers still open, innermost first. Paragraphs, items and the document tags
    // of case 9 stay open.
    while (!open.empty()) {
        body += "</" + open.back() + ">";
        open.pop_back();
    }
    return body;
}

TEST(ChapterPieces, HoldAnyChapterWholeOnceAndInPiecesOfBoundedSize)
{
    // Thirty fixed seeds, so any failure names a seed that reproduces it.
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 random(seed);
        const std::string body = RandomBody(random);
        std::vector<chapterpieces::Piece> pieces;
        chapterpieces::AppendPieces(Head + body + Tail, pieces);
        ASSERT_FALSE(pieces.empty());
        std::string text;
        size_t ids = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const chapterpieces::Piece& piece = pieces[i];
            // Only the first piece of a chapter starts a new page.
            EXPECT_EQ(piece.newPage, i == 0) << "seed " << seed;
            EXPECT_EQ(piece.markup.rfind(Head, 0), 0u) << "seed " << seed << " piece " << i;
            EXPECT_EQ(piece.markup.substr(piece.markup.size() - Tail.size()), Tail) << "seed " << seed << " piece " << i;
            const std::string inner = Body(piece);
            // The texts of all pieces, joined in order, must give the body's text. Carried start
            // tags may add tags but never text.
            text += TextOf(inner);
            ids += Count(inner, " id=");
            // Every piece stays near the piece size, whatever it holds.
            EXPECT_EQ(Count(inner, "<tr"), Count(inner, "</tr>")) << "seed " << seed << " piece " << i << ": a row cut";
            // The bound is twice the piece size plus 14336 bytes of room, for whatever the random
            // body holds.
            EXPECT_LT(inner.size(), 2 * chapterpieces::PieceSize + 12 * 1024 + 2048) << "seed " << seed << " piece " << i;
        }
        EXPECT_EQ(text, TextOf(body)) << "seed " << seed << ": text lost, doubled or moved";
        // Carried start tags drop their id, so the sum over all pieces must equal the body's own
        // count.
        EXPECT_EQ(ids, Count(body, " id=")) << "seed " << seed << ": an id in more than one piece";
    }
}

// In each group of three rows, the row with i % 3 == 0 opens a cell spanning all three, and the
// row with i % 3 == 1 carries 200 extra bytes. 3000 rows make 1000 groups.
TEST(ChapterPieces, CutALongTableBetweenRowsThatNoCellSpans)
{
    // Rows of three, the first cell of each three spanning them: a cut falls only after a third
    // row, though the second is the longest.
    std::string rows;
    for (int i = 0; i < 3000; ++i)
        rows += (i % 3 == 0 ? "<tr><td rowspan=\"3\">R" + std::to_string(i) + "</td>" : std::string("<tr>"))
                + "<td>cell " + std::to_string(i) + (i % 3 == 1 ? std::string(200, 'x') : "") + "</td></tr>\n";
    const std::string body = "<div><table border=\"1\" cellpadding=\"4\" id=\"t\">" + rows + "</table></div>";
    std::vector<chapterpieces::Piece> pieces;
    chapterpieces::AppendPieces(Head + body + Tail, pieces);
    ASSERT_GT(pieces.size(), 2u);
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string inner = Body(pieces[i]);
        EXPECT_LT(inner.size(), 3 * chapterpieces::PieceSize) << "piece " << i;
        EXPECT_EQ(Count(inner, "<tr"), Count(inner, "</tr>")) << "piece " << i;
        // A piece that holds only whole groups has one spanning cell per three row ends: 30 rows
        // give 10.
        EXPECT_EQ(Count(inner, "<td rowspan"), Count(inner, "</tr>") / 3) << "piece " << i << ": a span cut";
        if (i > 0) {
            // A later piece reopens the div and the table with top margin, padding and border
            // zeroed. Border and cellpadding are kept, the id is dropped and text-indent:0 is
            // added to the table. The piece begins at a group's first row, after the newline that
            // the row before left.
            EXPECT_EQ(inner.rfind("<div style=\"margin-top:0;padding-top:0;border-top-width:0\"><table border=\"1\" "
                                  "cellpadding=\"4\" style=\"margin-top:0;padding-top:0;border-top-width:0;text-indent:0\">"
                                  "\n<tr><td rowspan",
                                  0),
                      0u)
                << "piece " << i << ": " << inner.substr(0, 220);
        }
        text += TextOf(inner);
    }
    EXPECT_EQ(text, TextOf(body));
}

TEST(ChapterPieces, CutALongUnorderedListBetweenItemsButNeverAnOrderedOne)
{
    // Items with end tags and without. The layout numbers the items of an ordered list from 1 in
    // every piece: cut, its numbers would start again.
    std::string items;
    // Even items are left open and odd ones closed, 12000 in all.
    for (int i = 0; i < 12000; ++i)
        items += i % 2 ? "<li>item text</li>\n" : "<li>item text\n";
    // Each literal is copied into a string, so comparing list with "ul" compares text, not
    // pointers.
    for (const std::string list : {"ul", "ol"}) {
        const std::string body = "<div><" + list + " class=\"n\">" + items + "</" + list + "><p>after</p></div>";
        std::vector<chapterpieces::Piece> pieces;
        chapterpieces::AppendPieces(Head + body + Tail, pieces);
        std::string text;
        size_t count = 0, holding = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const std::string inner = Body(pieces[i]);
            text += TextOf(inner);
            count += Count(inner, "<li>");
            // Counts the pieces that hold at least one item: more than two for the cut list,
            // exactly one for the ordered list.
            holding += inner.find("<li>") != std::string::npos ? 1 : 0;
            if (list == "ul") {
                EXPECT_LT(inner.size(), 3 * chapterpieces::PieceSize) << "piece " << i;
            }
            if (i > 0 && list == "ul" && i + 1 < pieces.size()) {
                EXPECT_EQ(inner.rfind("<div style=\"margin-top:0;padding-top:0;border-top-width:0\"><ul class=\"n\" "
                                      "style=\"margin-top:0;padding-top:0;border-top-width:0;text-indent:0\"><li>",
                                      0),
                          0u)
                    << "piece " << i << ": " << inner.substr(0, 160);
            }
        }
        // Every item appears once across all pieces, whether or not the list was cut.
        EXPECT_EQ(count, 12000u) << list;
        EXPECT_EQ(text, TextOf(body)) << list;
        if (list == "ul")
            EXPECT_GT(holding, 2u);
        else
            EXPECT_EQ(holding, 1u) << "an ordered list in one piece";
    }
}

// The list must end at its own end tag despite its 3000 open items and the 3000 end tags of a b
// that was never opened. Every later piece then carries the div alone.
TEST(ChapterPieces, StrayEndTagsUnderManyOpenItemsChangeNothing)
{
    // Thousands of list items left open, then as many end tags of elements that are not open:
    // the list ends at its end tag, and the pieces after it continue only its container.
    const std::string body = "<div><ul>" + Repeat("<li>item text ", 3000) + "</ul>" + Repeat("</b>", 3000)
                             + Repeat("<p>Words after the list, enough for several pieces.</p>", 3000) + "</div>";
    std::vector<chapterpieces::Piece> pieces;
    chapterpieces::AppendPieces(Head + body + Tail, pieces);
    ASSERT_GT(pieces.size(), 3u);
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string inner = Body(pieces[i]);
        text += TextOf(inner);
        if (i > 0) {
            EXPECT_EQ(inner.rfind("<div style=\"margin-top:0;padding-top:0;border-top-width:0\">", 0), 0u)
                << "piece " << i << ": " << inner.substr(0, 120);
            // No later piece may reopen the list or carry an item.
            EXPECT_EQ(inner.find("<li"), std::string::npos) << "piece " << i;
        }
    }
    EXPECT_EQ(text, TextOf(body));
}

} // namespace
