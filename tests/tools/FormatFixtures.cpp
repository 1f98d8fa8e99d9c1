/*
 * Builds one small book per input format in memory, all from the same material: FixturePhrases in
 * several scripts, FixtureCells as a two-by-two table, and gradient pictures from Picture. ZipOf
 * packs named members into a ZIP with libzip, and the EPUB, DOCX, ODT and comic books are ZipOf of
 * their members. FB2, plain text and HTML are returned as bare bytes. EpubMembers returns the
 * EPUB's members as a list, so a test can edit one before zipping. Each member's place in that
 * list is therefore something callers rely on.
 */
#include "FormatFixtures.h"

#include "Fixtures.h"

#include <zip.h>

const char* const FixtureEpubIdentifier = "urn:uuid:0f6a4c1e-2b7d-4e8a-9c3f-5d1e2a7b8c90";

const QStringList& FixturePhrases()
{
    // Built once on first call and returned by reference, so every caller compares against the
    // same strings. The last entry is one very long single word.
    static const QStringList phrases{
        QStringLiteral("The harbour lights came on at dusk"),
        QStringLiteral("Τα φώτα του λιμανιού άναψαν το σούρουπο"),
        QStringLiteral("Огни гавани зажглись в сумерках"),
        QStringLiteral("港の灯りが夕暮れにともった"),
        QStringLiteral("أضاءت أنوار الميناء عند الغسق"),
        QStringLiteral("Donaudampfschifffahrtselektrizitaetenhauptbetriebswerkbauunterbeamtengesellschaft"),
    };
    return phrases;
}

const QStringList& FixtureCells()
{
    // Cells 0 and 1 head the table and cells 2 and 3 form its body row in every format.
    static const QStringList cells{QStringLiteral("Tide"), QStringLiteral("Height"), QStringLiteral("Morning"),
                                   QStringLiteral("Evening")};
    return cells;
}

QByteArray ZipOf(const QList<QPair<QString, QByteArray>>& members)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable buffer source receives the archive, and ZIP_TRUNCATE starts it empty.
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    // The extra reference keeps the source alive through zip_close, which releases the archive's
    // own reference. The source is read back and freed at the end.
    zip_source_keep(out);
    bool first = true;
    for (const auto& [name, data] : members) {
        // With freep 0, libzip does not take ownership of the bytes. They belong to members, which
        // stays alive until zip_close writes them.
        zip_source_t* s = zip_source_buffer(zip, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        const zip_int64_t index = zip_file_add(zip, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        // Only the first member is stored uncompressed. EpubMembers and OdtBook put their mimetype
        // member first, and DocxBook puts [Content_Types].xml first.
        if (first)
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        first = false;
    }
    zip_close(zip);
    QByteArray bytes;
    zip_stat_t st;
    // After zip_close the source holds the finished archive. If it cannot be stat'ed or opened,
    // the result stays an empty QByteArray.
    if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
        bytes.resize(static_cast<qsizetype>(st.size));
        zip_source_read(out, bytes.data(), st.size);
        zip_source_close(out);
    }
    zip_source_free(out);
    zip_error_fini(&error);
    return bytes;
}

namespace {

QByteArray Paragraphs(const char* open, const char* close)
{
    QByteArray out;
    // Wraps every phrase in open and close, so Paragraphs("<p>", "</p>") gives six <p> elements in
    // the phrases' order.
    for (const QString& p : FixturePhrases())
        out += open + p.toUtf8() + close;
    return out;
}

QByteArray HtmlTable()
{
    const QStringList& c = FixtureCells();
    // A header row of cells 0 and 1, then a data row of cells 2 and 3.
    return "<table><tr><th>" + c[0].toUtf8() + "</th><th>" + c[1].toUtf8() + "</th></tr><tr><td>" + c[2].toUtf8()
           + "</td><td>" + c[3].toUtf8() + "</td></tr></table>";
}

} // namespace

QList<QPair<QString, QByteArray>> EpubMembers(const QByteArray& chapterStyle, const QByteArray& opfExtra,
                                              const QByteArray& spineAttributes, const QByteArray& language)
{
    // Every chapter shares this head. It links ../Styles/book.css relative to OEBPS/Text, and
    // chapterStyle is inserted just before </head>.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                            "<title>t</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/>"
                            + chapterStyle + "</head><body>";
    // Callers index the list: 0 is mimetype, 1 the container, 2 the package, 3 Text/one.xhtml, 4
    // Text/two.xhtml. The manifest lists two before one, while the spine reads one then two.
    // spineAttributes lands right after <spine, so it needs its own leading space. The picture's
    // href is percent-encoded, while its member name holds a real space.
    return {
        {QStringLiteral("mimetype"), "application/epub+zip"},
        {QStringLiteral("META-INF/container.xml"),
         "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
         "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
         "</container>"},
        {QStringLiteral("OEBPS/content.opf"),
         "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"uid\">"
         "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier id=\"uid\">"
         + QByteArray(FixtureEpubIdentifier) + "</dc:identifier><dc:title>Harbour</dc:title><dc:language>" + language
         + "</dc:language></metadata><manifest>"
           "<item id=\"two\" href=\"Text/two.xhtml\" media-type=\"application/xhtml+xml\"/>"
           "<item id=\"one\" href=\"Text/one.xhtml\" media-type=\"application/xhtml+xml\"/>"
           "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>"
           "<item id=\"pic\" href=\"Images/harbour%20map.png\" media-type=\"image/png\"/>"
           "<item id=\"cover\" href=\"Images/cover.jpg\" media-type=\"image/jpeg\" properties=\"cover-image\"/>"
         + opfExtra + "</manifest><spine" + spineAttributes + "><itemref idref=\"one\"/><itemref idref=\"two\"/></spine></package>"},
        {QStringLiteral("OEBPS/Text/one.xhtml"), head + "<h1>Chapter One</h1>" + Paragraphs("<p>", "</p>") + "</body></html>"},
        {QStringLiteral("OEBPS/Text/two.xhtml"),
         head + "<h1>Chapter Two</h1>" + HtmlTable() + "<p><img src=\"../Images/harbour%20map.png\" alt=\"map\"/></p></body></html>"},
        {QStringLiteral("OEBPS/Styles/book.css"), "h1 { text-align: center; }\n"},
        {QStringLiteral("OEBPS/Images/harbour map.png"), Picture(300, 200, "PNG")},
        {QStringLiteral("OEBPS/Images/cover.jpg"), Picture(600, 800, "JPG")},
    };
}

QByteArray EpubBook()
{
    return ZipOf(EpubMembers());
}

QByteArray Fb2Book()
{
    const QStringList& c = FixtureCells();
    // Both pictures are binary elements carrying base64, reached by #id links. The note link #n1
    // points into a second body named notes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
           "<description><title-info><book-title>Harbour</book-title><lang>en</lang>"
           "<coverpage><image l:href=\"#cover.jpg\"/></coverpage></title-info></description>"
           "<body><title><p>Harbour</p></title>"
           "<section><title><p>Chapter One</p></title>"
           "<epigraph><p>Light keeps the sea honest.</p><text-author>Keeper</text-author></epigraph>"
           + Paragraphs("<p>", "</p>")
           + "<poem><stanza><v>Wave on the wall</v><v>Salt on the stair</v></stanza></poem>"
             "<p>A note follows<a l:href=\"#n1\" type=\"note\">1</a>.</p></section>"
             "<section><title><p>Chapter Two</p></title>"
             "<table><tr><th>" + c[0].toUtf8() + "</th><th>" + c[1].toUtf8() + "</th></tr><tr><td>" + c[2].toUtf8()
           + "</td><td>" + c[3].toUtf8() + "</td></tr></table>"
             "<image l:href=\"#map.png\"/></section></body>"
             "<body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>The keeper's note.</p></section></body>"
             "<binary id=\"map.png\" content-type=\"image/png\">" + Picture(300, 200, "PNG").toBase64() + "</binary>"
             "<binary id=\"cover.jpg\" content-type=\"image/jpeg\">" + Picture(600, 800, "JPG").toBase64() + "</binary>"
             "</FictionBook>\n";
}

QByteArray DocxBook()
{
    const QStringList& c = FixtureCells();
    // Namespace declarations shared by the document, styles, numbering and footnotes parts.
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                         "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                         "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
    // One run per paragraph. xml:space="preserve" keeps the text's leading and trailing spaces.
    auto para = [](const QString& text, const QByteArray& pPr = {}) {
        return "<w:p><w:pPr>" + pPr + "</w:pPr><w:r><w:t xml:space=\"preserve\">" + text.toUtf8() + "</w:t></w:r></w:p>";
    };
    auto cell = [&](const QString& text) { return "<w:tc>" + para(text) + "</w:tc>"; };
    QByteArray body = para(QStringLiteral("Chapter One"), "<w:pStyle w:val=\"Heading1\"/>");
    for (const QString& p : FixturePhrases())
        body += para(p, "<w:pStyle w:val=\"BodyText\"/>");
    // Both items use numId 1, which numbering.xml maps to abstract list 0 with decimal numbers.
    body += para(QStringLiteral("First step"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>");
    body += para(QStringLiteral("Second step"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>");
    body += "<w:tbl><w:tr>" + cell(c[0]) + cell(c[1]) + "</w:tr><w:tr>" + cell(c[2]) + cell(c[3]) + "</w:tr></w:tbl>";
    // The footnote reference with w:id 2 matches footnote 2 in footnotes.xml, where id 0 is the
    // separator.
    body += "<w:p><w:r><w:t xml:space=\"preserve\">A note follows</w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/>"
            "</w:rPr><w:footnoteReference w:id=\"2\"/></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>in bold.</w:t></w:r></w:p>";
    // The extent is in EMU, 9525 per pixel at 96 dpi: 2857500 / 9525 = 300 and 1905000 / 9525 =
    // 200, the picture's size. r:embed names the relationship rIdPic, whose target is
    // media/map.png.
    body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"2857500\" cy=\"1905000\"/><wp:docPr id=\"1\" name=\"map\" "
            "descr=\"map\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rIdPic\"/></pic:blipFill>"
            "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
    return ZipOf({
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
         "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
         "wordprocessingml.document.main+xml\"/></Types>"},
        {QStringLiteral("word/document.xml"), "<?xml version=\"1.0\"?><w:document " + w + "><w:body>" + body + "</w:body></w:document>"},
        {QStringLiteral("word/styles.xml"),
         "<?xml version=\"1.0\"?><w:styles " + w + "><w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val=\"en-GB\"/></w:rPr>"
         "</w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
         "<w:rPr><w:b/></w:rPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"BodyText\"><w:name w:val=\"Body Text\"/>"
         "<w:pPr><w:jc w:val=\"both\"/></w:pPr></w:style></w:styles>"},
        {QStringLiteral("word/numbering.xml"),
         "<?xml version=\"1.0\"?><w:numbering " + w + "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\">"
         "<w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
         "</w:numbering>"},
        {QStringLiteral("word/footnotes.xml"),
         "<?xml version=\"1.0\"?><w:footnotes " + w + "><w:footnote w:type=\"separator\" w:id=\"0\"><w:p/></w:footnote>"
         "<w:footnote w:id=\"2\"><w:p><w:r><w:t>The keeper's note.</w:t></w:r></w:p></w:footnote></w:footnotes>"},
        {QStringLiteral("word/_rels/document.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rIdPic\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
         "Target=\"media/map.png\"/></Relationships>"},
        {QStringLiteral("word/media/map.png"), Picture(300, 200, "PNG")},
    });
}

QByteArray OdtBook()
{
    const QStringList& c = FixtureCells();
    const QByteArray ns = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                          "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                          "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                          "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                          "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    auto cell = [](const QString& text) { return "<table:table-cell><text:p>" + text.toUtf8() + "</text:p></table:table-cell>"; };
    QByteArray body = "<text:h text:outline-level=\"1\">Chapter One</text:h>";
    for (const QString& p : FixturePhrases())
        body += "<text:p text:style-name=\"P1\">" + p.toUtf8() + "</text:p>";
    // L1 is a numbered list style declared in content.xml's automatic styles. P1 justifies its
    // paragraphs and T1 makes its span bold.
    body += "<text:list text:style-name=\"L1\"><text:list-item><text:p>First step</text:p></text:list-item>"
            "<text:list-item><text:p>Second step</text:p></text:list-item></text:list>";
    body += "<table:table><table:table-row>" + cell(c[0]) + cell(c[1]) + "</table:table-row><table:table-row>" + cell(c[2])
            + cell(c[3]) + "</table:table-row></table:table>";
    // The note's body sits inline in its paragraph, whereas DocxBook keeps it in footnotes.xml.
    body += "<text:p>A note follows<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
            "<text:note-body><text:p>The keeper's note.</text:p></text:note-body></text:note> <text:span "
            "text:style-name=\"T1\">in bold.</text:span></text:p>";
    // 7.9 cm by 5.3 cm is the 300 by 200 picture at 96 dpi: 300 / 96 × 2.54 ≈ 7.94 and 200 / 96 ×
    // 2.54 ≈ 5.29.
    body += "<text:p><draw:frame svg:width=\"7.9cm\" svg:height=\"5.3cm\"><draw:image xlink:href=\"Pictures/map.png\"/>"
            "</draw:frame></text:p>";
    return ZipOf({
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
        {QStringLiteral("content.xml"),
         "<?xml version=\"1.0\"?><office:document-content " + ns + "><office:automatic-styles>"
         "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"justify\"/>"
         "</style:style><style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/>"
         "</style:style><text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\"/></text:list-style>"
         "</office:automatic-styles><office:body><office:text>" + body + "</office:text></office:body></office:document-content>"},
        {QStringLiteral("META-INF/manifest.xml"),
         "<?xml version=\"1.0\"?><manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
         "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
         "</manifest:manifest>"},
        {QStringLiteral("Pictures/map.png"), Picture(300, 200, "PNG")},
    });
}

QByteArray TextBook()
{
    QByteArray text;
    // A continuation line and a blank line follow each phrase, so each reads as a paragraph
    // wrapped by hand.
    for (const QString& p : FixturePhrases())
        text += p.toUtf8() + "\nand the sentence goes on.\n\n";
    const QStringList& c = FixtureCells();
    // The padding lines the second column up: Tide plus 7 spaces and Morning plus 4 spaces are 11
    // characters each, so the two rows read as text laid out in columns.
    text += c[0].toUtf8() + "       " + c[1].toUtf8() + "\n" + c[2].toUtf8() + "    " + c[3].toUtf8() + "\n";
    return text;
}

QByteArray HtmlBook()
{
    // Carries the same phrases and table as the other formats, with a stylesheet and a picture
    // named by relative paths.
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Harbour</title>"
           "<link rel=\"stylesheet\" href=\"style.css\"></head><body><h1>Chapter One</h1>"
           + Paragraphs("<p>", "</p>") + HtmlTable() + "<p><img src=\"pictures/harbour.png\" alt=\"map\"></p></body></html>\n";
}

QByteArray ComicBook()
{
    // Pages are listed out of order, each with its own width (page1 100, page2 200, page10 300
    // pixels), so the order a reader takes can be read from the sizes. A __MACOSX entry and
    // ComicInfo.xml sit among them.
    return ZipOf({
        {QStringLiteral("page10.png"), Picture(300, 200, "PNG")},
        {QStringLiteral("page2.png"), Picture(200, 200, "PNG")},
        {QStringLiteral("page1.png"), Picture(100, 200, "PNG")},
        {QStringLiteral("__MACOSX/._page1.png"), Picture(50, 50, "PNG")},
        {QStringLiteral("ComicInfo.xml"), "<ComicInfo/>"},
    });
}
