// Checks of a converted book's pages: every word inside the text area, no blank page, and the
// words of the book each on a page once, in reading order.
#pragma once

#include "ToolRunner.h"

#include <QList>
#include <QString>
#include <QStringList>

// The text area of the converter's pages, in points: the 432 x 576 page less 36 on each side.
constexpr double AreaLeft = 36, AreaTop = 36, AreaRight = 396, AreaBottom = 540;

// The words of `words` that lie outside the text area (their middle above or below it, or an
// edge more than 2 points beyond its sides), as "page N: word".
QStringList OutsideTextArea(const QList<PdfWord>& words);

// The words of `words` drawn over another word of their line (a word wider than its table cell
// run into the next one), each pair as "page N: word / word".
QStringList OverlappingWords(const QList<PdfWord>& words);

// The pages (from 1) of `pdfPath` with neither a word nor a picture.
QList<int> BlankPages(const QString& pdfPath, const QList<PdfWord>& words);

// The words in reading order: page by page, lines top to bottom, each line left to right; each
// word as its runs of letters and digits (pdftotext may split a word at a mark inside it or not).
QStringList ReadingOrder(const QList<PdfWord>& words);

// Empty when each of `tokens` is exactly once in `read` and in the order given; otherwise what
// is wrong, for the first token at fault. A token broken into pieces (too wide for its box) is
// read whole.
QString TokenFault(const QStringList& tokens, const QStringList& read);

// The runs of letters and digits of the body of `html` that occur once in it, in order, leaving
// out those of stretches longer than 20 characters without a space (the converter may break
// those); only the runs matching `only` when it is not empty.
QStringList UniqueBodyWords(const QByteArray& html, const QString& only = {});
