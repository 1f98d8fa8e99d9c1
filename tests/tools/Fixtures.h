// Small books made by the tests themselves with our MOBI writer.
#pragma once

#include <QByteArray>
#include <QString>

// A Mobipocket 6 book of `chapters` chapters, each on a page of its own; chapter k holds k
// paragraphs, so later pages carry more text. Every paragraph names its chapter and number.
QByteArray ChapterBook(int chapters, const QString& language = QStringLiteral("en"));

// The same book marked as encrypted (DRM), as a shop would sell it.
QByteArray ProtectedBook();

// A PalmDOC text book (type TEXtREAd, no Mobipocket header) holding `text`, uncompressed.
QByteArray PalmDocText(const QByteArray& text);

// A PDF of `pages` empty pages, one inch square.
QByteArray BlankPdf(int pages);

// The paragraph text that ChapterBook writes for chapter `chapter`, paragraph `number`.
QString ChapterParagraph(int chapter, int number);
