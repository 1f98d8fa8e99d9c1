/*
 * Builds small books in memory for the tests: MOBI books through mobiwrite::WriteMobi, a PalmDOC
 * text book, PDFs assembled byte by byte with their cross-reference tables, and gradient pictures
 * encoded by QImage. ChapterBook passes its source to Written, and ProtectedBook patches the bytes
 * ChapterBook returns. PdfOfPages and BlankPdf hand their objects to PdfOf, which numbers them
 * from 1 in list order. The references written into each object must therefore agree with its
 * position in the list.
 */
#include "Fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

// The length is passed explicitly, so zero bytes inside the MOBI data are copied rather than
// ending the copy.
QByteArray Written(const mobiwrite::MobiBookSource& source)
{
    const std::string bytes = mobiwrite::WriteMobi(source);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString ChapterParagraph(int chapter, int number)
{
    // arg(number) fills %1 and arg(chapter) fills %2, so ChapterParagraph(2, 1) reads "Paragraph 1
    // of chapter 2 …".
    return QStringLiteral("Paragraph %1 of chapter %2 tells of the river, the ferry and the weather on the "
                          "crossing; it is long enough to wrap over several lines of the page.")
        .arg(number)
        .arg(chapter);
}

QByteArray ChapterBook(int chapters, const QString& language)
{
    QString html = QStringLiteral("<html><head></head><body>");
    for (int c = 1; c <= chapters; ++c) {
        // The page break goes only between chapters, never before the first. Chapter c gets c
        // paragraphs, so 3 chapters hold 1 + 2 + 3 = 6.
        if (c > 1)
            html += QStringLiteral("<mbp:pagebreak/>");
        html += QStringLiteral("<h2>Chapter %1</h2>").arg(c);
        for (int p = 1; p <= c; ++p)
            html += QStringLiteral("<p>%1</p>").arg(ChapterParagraph(c, p));
    }
    html += QStringLiteral("</body></html>");
    mobiwrite::MobiBookSource book;
    book.title = "Chapters";
    book.author = "Brindlework tests";
    book.language = language.toStdString();
    book.html = html.toStdString();
    return Written(book);
}

QByteArray ProtectedBook()
{
    QByteArray bytes = ChapterBook(1);
    // Record 0 starts where the first entry of the record list points; its PalmDOC header
    // carries the encryption type at offset 12 (2: Mobipocket DRM).
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    // The record list follows the 78-byte database header, so bytes 78 to 81 hold the first
    // entry's offset, assembled big-endian.
    const int record0 = (p[78] << 24) | (p[79] << 16) | (p[80] << 8) | p[81];
    // The encryption type is a big-endian 16-bit field: high byte 0, low byte 2.
    bytes[record0 + 12] = 0;
    bytes[record0 + 13] = 2;
    return bytes;
}

QByteArray PdfOf(const QList<QByteArray>& objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (const QByteArray& body : objects) {
        // The offset is taken before the object is appended, so it points at "N 0 obj". N is the
        // list's size after the append, which numbers objects from 1.
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the free head with generation 65535, and /Size counts it, so three objects give
    // /Size 4. Each entry is exactly 20 bytes, with offsets zero-padded to ten digits.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Root is object 1, so the first of the objects must be the catalogue. startxref gives the
    // byte offset of the xref keyword.
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray PdfOfPages(const QList<PdfPage>& pages)
{
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    // Numbers follow position: 1 is the catalogue, 2 the page tree, 3 Helvetica, then a page and
    // its content per page, so page i is 4 + 2i. With two pages the kids are 4 and 6, the Type 3
    // font is 8 and its glyphs are 9 and 10.
    for (qsizetype i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects << "<< /Type /Pages /Count " + QByteArray::number(pages.size()) + " /Kids [" + kids + "] >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const QByteArray type3 = QByteArray::number(4 + 2 * pages.size());
    for (const PdfPage& page : pages) {
        const QByteArray side = QByteArray::number(page.side);
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + side + " " + side
                       + "] /Resources << /Font << /F1 3 0 R /F3 " + type3 + " 0 R >> >> /Contents "
                       + QByteArray::number(objects.size() + 2) + " 0 R >>";
        // /Length counts the content only; the newline before endstream is not part of it.
        objects << "<< /Length " + QByteArray::number(page.content.size()) + " >>\nstream\n" + page.content
                       + "\nendstream";
    }
    // F3: a Type 3 font of two glyphs, each a drawing of its own. "a" is a square that paints
    // itself red (d0); "b" a triangle in the text's colour (d1).
    const QByteArray red = "1 0 0 rg 0 0 d0 0 0 750 750 re f";
    const QByteArray inked = "1000 0 0 0 750 750 d1 0 0 m 750 0 l 375 750 l f";
    // Differences maps code 97 to glyph a and 98 to b. The 0.001 FontMatrix makes 1000 glyph units
    // one text unit, matching the Widths of 1000.
    objects << "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs "
               "<< /a "
                   + QByteArray::number(type3.toInt() + 1) + " 0 R /b " + QByteArray::number(type3.toInt() + 2)
                   + " 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 "
                     "/Widths [1000 1000] /Resources << >> >>";
    for (const QByteArray& glyph : {red, inked})
        objects << "<< /Length " + QByteArray::number(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream";
    return PdfOf(objects);
}

QByteArray BlankPdf(int pages, int side)
{
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(i + 3) + " 0 R ";
    objects << "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>";
    // These pages have no resources or contents. With three pages they are objects 3, 4 and 5,
    // matching the kids written above.
    for (int i = 0; i < pages; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(side) + " "
                       + QByteArray::number(side) + "] >>";
    return PdfOf(objects);
}

QByteArray PalmDocText(const QByteArray& text)
{
    // Every PalmDOC number is big-endian; be32 writes the high half first.
    auto be16 = [](QByteArray& out, quint32 v) { out += char((v >> 8) & 0xFF); out += char(v & 0xFF); };
    auto be32 = [&](QByteArray& out, quint32 v) { be16(out, v >> 16); be16(out, v & 0xFFFF); };
    QByteArray record0;
    be16(record0, 1); // uncompressed
    be16(record0, 0);
    // The PalmDOC header gives the text's full length, then one text record and 4096 as the
    // largest record size.
    be32(record0, static_cast<quint32>(text.size()));
    be16(record0, 1);
    be16(record0, 4096);
    be32(record0, 0);
    QByteArray pdb = QByteArray("plain text").leftJustified(32, '\0');
    pdb += QByteArray(28, '\0');
    pdb += "TEXtREAd";
    be32(pdb, 0);
    be32(pdb, 0);
    be16(pdb, 2);
    const quint32 first = 78 + 2 * 8 + 2;
    be32(pdb, first);
    be32(pdb, 0);
    be32(pdb, first + static_cast<quint32>(record0.size()));
    be32(pdb, 2);
    be16(pdb, 0);
    return pdb + record0 + text;
}

QByteArray Picture(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(255 * x / width, 255 * y / height, 128);
    }
    QByteArray bytes;
    // The buffer writes the encoded image straight into bytes.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
