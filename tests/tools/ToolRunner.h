// Running the built tools as processes, and comparing the text of books with the text of PDFs.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct ToolResult {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `arguments` in `workFolder` (the current folder when empty) and waits.
ToolResult RunTool(const QString& program, const QStringList& arguments, const QString& workFolder = {});

// Letters and digits of `text` only, ligatures split (NFKC): the same words compare equal
// whatever the line breaks, hyphenation and list bullets of a layout.
QString LettersOnly(const QString& text);

// The text of a PDF as pdftotext extracts it (UTF-8) in the order the pages draw it (-raw), or an
// empty string on failure. The converter draws in reading order; pdftotext's own reading order
// takes a justified line with wide spaces for columns and reads them apart.
QString PdfText(const QString& pdfPath);

// One word of a PDF as pdftotext -bbox gives it: its page (from 1), its box in points, its text.
struct PdfWord {
    int page;
    double xMin;
    double yMin;
    double xMax;
    double yMax;
    QString text;
};

// The words of a PDF in the order pdftotext -bbox lists them.
QList<PdfWord> PdfWords(const QString& pdfPath);

// A picture a PDF draws, as `pdfimages -list` lists it: its page, its size in pixels and its
// resolution on the page.
struct DrawnPicture {
    int page, width, height, xPpi, yPpi;
};

// Every picture `pdfPath` draws, in page order.
QList<DrawnPicture> DrawnPictures(const QString& pdfPath);

// The number of pages of a PDF as pdfinfo reports it, -1 on failure.
int PdfPageCount(const QString& pdfPath);

// The text blocks (paragraphs, headings, list items, ...) of XHTML or HTML markup, in order,
// each reduced to LettersOnly; blocks with fewer than 4 letters are left out.
QStringList MarkupBlocks(const QByteArray& markup);

// Files of `folder` whose names match `pattern`, sorted by name.
QStringList FilesIn(const QString& folder, const QString& pattern);
