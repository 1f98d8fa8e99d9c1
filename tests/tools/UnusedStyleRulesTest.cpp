// A book's style rules that can style nothing in it are left out before layout: its pages look
// the same as they do with every rule, drawn by MuPDF and compared pixel for pixel.
#include "BookLayout.h"
#include "MarkupPasses.h"

#include <mupdf/fitz.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// Rules that apply to the chapter below in ways a careless judgement would miss: elements the
// parser adds (tbody), a class written with a character reference, the second word of a class,
// a class and an element the passes add, a comma list with one selector that applies, pseudo-
// classes, attributes.
const char* const UsedRules =
    "tbody td { color: #c00000 }\n"
    ".caf\xC3\xA9 { margin-left: 4em }\n"
    ".second { font-weight: bold }\n"
    "h4.missing, div > p.lead { text-indent: 3em }\n"
    ".x-brindle-block { border: 2px solid }\n"
    "p[title] { text-align: right }\n"
    "html body h2 { text-align: center; font-size: 30pt }\n"
    "#intro { margin-top: 5em }\n"
    "@media print { .anything { color: red } }\n";

// Rules that name what the chapter lacks: a class in another case, an id, an element, a part of
// a compound or of a descendant selector.
std::string UnusedRules()
{
    std::string css;
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        css += ".c" + n + " { color: red }\n.Second { font-size: 40pt }\n#outro" + n + " { margin: 9em }\n"
               "h6 { color: blue }\ndiv.lead" + n + " p { border: 3px solid }\nul > li.lead { color: red }\n";
    }
    return css;
}

const char* const Chapter =
    "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/></head><body>"
    "<h2 id=\"intro\">Title</h2>"
    "<div><p class=\"lead\">A lead paragraph with some words to indent.</p></div>"
    "<p class=\"caf&#xE9;\">Margins from a class written with a reference.</p>"
    "<p class=\"first second\">Bold from the second word of the class.</p>"
    "<p title=\"t\">Right-aligned by its attribute.</p>"
    "<span><h4>Heading in a span</h4>text after it</span>"
    "<table><tr><td>Red cell</td><td>Another</td></tr></table>"
    "</body></html>";

mobibook::Book MakeBook(const std::string& css)
{
    mobibook::Book book;
    book.language = "en";
    book.chapters = {{"part00000.html", "application/xhtml+xml", Chapter}};
    book.others = {{"style.css", "text/css", css}};
    return book;
}

// The MD5 of each page of the PDF drawn in grey at 72 dpi.
std::vector<std::string> PageDigests(const std::string& pdfPath)
{
    std::vector<std::string> digests;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_document* doc = nullptr;
    fz_pixmap* pix = nullptr;
    fz_var(doc);
    fz_var(pix);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, pdfPath.c_str());
        for (int i = 0; i < fz_count_pages(ctx, doc); ++i) {
            pix = fz_new_pixmap_from_page_number(ctx, doc, i, fz_identity, fz_device_gray(ctx), 0);
            unsigned char digest[16];
            fz_md5_pixmap(ctx, pix, digest);
            digests.emplace_back(reinterpret_cast<const char*>(digest), sizeof digest);
            fz_drop_pixmap(ctx, pix);
            pix = nullptr;
        }
    }
    fz_always(ctx)
    {
        fz_drop_pixmap(ctx, pix);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) digests.clear();
    fz_drop_context(ctx);
    return digests;
}

std::vector<std::string> LaidOut(const mobibook::Book& book, const QString& path)
{
    std::string reason;
    std::vector<std::string> warnings;
    EXPECT_TRUE(booklayout::WriteBookPdf(book, path.toStdString().c_str(), reason, warnings)) << reason;
    return PageDigests(path.toStdString());
}

TEST(UnusedStyleRules, PagesLookTheSameWithAndWithoutTheRulesLeftOut)
{
    const std::string css = UsedRules + UnusedRules();
    mobibook::Book pruned = MakeBook(css);
    markuppasses::PrepareBook(pruned);
    ASSERT_LT(pruned.others[0].data.size(), 1000u) << "the unused rules are left out";
    EXPECT_EQ(pruned.others[0].data, UsedRules) << "and every rule that applies is kept";

    // The same book with the whole sheet, as the sheet passes leave it.
    mobibook::Book whole = MakeBook(css);
    markuppasses::PrepareBook(whole);
    whole.others[0].data = css;
    // And without any rule, to show that the rules kept change the pages.
    mobibook::Book bare = MakeBook(css);
    markuppasses::PrepareBook(bare);
    bare.others[0].data.clear();

    QTemporaryDir dir;
    const std::vector<std::string> prunedPages = LaidOut(pruned, dir.filePath("pruned.pdf"));
    ASSERT_FALSE(prunedPages.empty());
    EXPECT_EQ(prunedPages, LaidOut(whole, dir.filePath("whole.pdf")));
    EXPECT_NE(prunedPages, LaidOut(bare, dir.filePath("bare.pdf")));
}

} // namespace
