// Small books of every format the converter reads besides MOBI, written by the tests
// themselves: each holds the same text in several scripts, a long word, a table and a picture.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The sentences every fixture holds (Latin, Greek, Cyrillic, Japanese, Arabic, a long word).
const QStringList& FixturePhrases();
// The cells of the table every fixture holds, in reading order.
const QStringList& FixtureCells();

// A ZIP archive of `members` (name, bytes), in that order; the first stored uncompressed.
QByteArray ZipOf(const QList<QPair<QString, QByteArray>>& members);

// The members of an EPUB 3 of two chapters, listed in the manifest in the other order than the
// spine's, with a style sheet, a picture and a cover picture. `extra` members are added, and
// `opfExtra` goes into the manifest (an obfuscated font, say).
QList<QPair<QString, QByteArray>> EpubMembers(const QByteArray& chapterStyle = {}, const QByteArray& opfExtra = {},
                                              const QByteArray& spineAttributes = {}, const QByteArray& language = "en");
QByteArray EpubBook();
QByteArray Fb2Book();
QByteArray DocxBook();
QByteArray OdtBook();
QByteArray TextBook();
// An HTML file's markup; its picture is "pictures/harbour.png" and its style sheet "style.css".
QByteArray HtmlBook();
// Comic pages: pictures of widths 100, 200 and 300 named so that only natural order is right.
QByteArray ComicBook();

// The unique identifier of EpubMembers' package.
extern const char* const FixtureEpubIdentifier;
