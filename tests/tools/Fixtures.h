// Small books made by the tests themselves with our MOBI writer.
#pragma once

#include "MobiWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The bytes of the book our MOBI writer makes of `source`.
QByteArray Written(const mobiwrite::MobiBookSource& source);

// A Mobipocket 6 book of `chapters` chapters, each on a page of its own; chapter k holds k
// paragraphs, so later pages carry more text. Every paragraph names its chapter and number.
QByteArray ChapterBook(int chapters, const QString& language = QStringLiteral("en"));

// The same book marked as encrypted (DRM), as a shop would sell it.
QByteArray ProtectedBook();

// A PalmDOC text book (type TEXtREAd, no Mobipocket header) holding `text`, uncompressed.
QByteArray PalmDocText(const QByteArray& text);

// A PDF of `objects` (numbered from 1, the catalogue first) with its cross-reference table.
QByteArray PdfOf(const QList<QByteArray>& objects);

// One page of a PDF written by the tests: its side in points and its content stream.
struct PdfPage {
    int side;
    QByteArray content;
};

// A PDF of `pages`, each square, with Helvetica as font F1 on every page, and as F3 a Type 3
// font whose glyph "a" is a square that paints itself red and whose "b" is a triangle in the
// text's colour.
QByteArray PdfOfPages(const QList<PdfPage>& pages);

// A PDF of `pages` empty pages, `side` points square (72: one inch).
QByteArray BlankPdf(int pages, int side = 72);

// A picture of `width` x `height` pixels (a colour gradient) in `format` ("JPG", "PNG", "BMP").
QByteArray Picture(int width, int height, const char* format);

// The paragraph text that ChapterBook writes for chapter `chapter`, paragraph `number`.
QString ChapterParagraph(int chapter, int number);
