#include "PageChecks.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The runs of letters and digits of `text` (NFKC): pdftotext may split a word at a mark inside
// it (an apostrophe, a hyphen, a bracket) or not, so words are compared by these runs.
QStringList Fragments(const QString& text)
{
    QStringList runs;
    QString run;
    for (QChar c : text.normalized(QString::NormalizationForm_KC)) {
        if (c.isLetterOrNumber()) {
            run += c;
        } else if (!run.isEmpty()) {
            runs << run;
            run.clear();
        }
    }
    if (!run.isEmpty())
        runs << run;
    return runs;
}

} // namespace

QStringList OutsideTextArea(const QList<PdfWord>& words)
{
    QStringList outside;
    for (const PdfWord& w : words) {
        const double middle = (w.yMin + w.yMax) / 2;
        if (middle < AreaTop || middle > AreaBottom || w.xMin < AreaLeft - 2 || w.xMax > AreaRight + 2)
            outside << QStringLiteral("page %1: %2").arg(w.page).arg(w.text);
    }
    return outside;
}

QStringList OverlappingWords(const QList<PdfWord>& words)
{
    QStringList overlapping;
    for (qsizetype i = 0; i < words.size(); ++i)
        for (qsizetype j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
            const PdfWord& a = words[i];
            const PdfWord& b = words[j];
            const double across = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
            const double down = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
            // More than a sliver each way: words of a line touch at most.
            if (across > 1 && down > 0.5 * std::min(a.yMax - a.yMin, b.yMax - b.yMin))
                overlapping << QStringLiteral("page %1: %2 / %3").arg(a.page).arg(a.text, b.text);
        }
    return overlapping;
}

QList<int> BlankPages(const QString& pdfPath, const QList<PdfWord>& words)
{
    QSet<int> drawn;
    for (const PdfWord& w : words)
        drawn.insert(w.page);
    const ToolResult images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdfPath});
    const QList<QByteArray> lines = images.out.split('\n');
    for (int i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() > 2)
            drawn.insert(fields[0].toInt());
    }
    QList<int> blank;
    for (int page = 1; page <= PdfPageCount(pdfPath); ++page)
        if (!drawn.contains(page))
            blank << page;
    return blank;
}

QStringList ReadingOrder(const QList<PdfWord>& words)
{
    QList<PdfWord> sorted = words;
    std::stable_sort(sorted.begin(), sorted.end(), [](const PdfWord& a, const PdfWord& b) {
        return a.page != b.page ? a.page < b.page : a.yMax < b.yMax;
    });
    // Words whose bottoms are within 3 points of the line's first word share its line.
    QStringList read;
    for (int begin = 0; begin < sorted.size();) {
        int end = begin + 1;
        while (end < sorted.size() && sorted[end].page == sorted[begin].page
               && std::abs(sorted[end].yMax - sorted[begin].yMax) < 3)
            ++end;
        std::stable_sort(sorted.begin() + begin, sorted.begin() + end,
                         [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
        for (int i = begin; i < end; ++i) {
            QString text = sorted[i].text;
            text.replace(QStringLiteral("&apos;"), QStringLiteral("'")).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            read << Fragments(text);
        }
        begin = end;
    }
    return read;
}

QString TokenFault(const QStringList& tokens, const QStringList& read)
{
    // A token wider than its box is broken into pieces on lines of their own. A word that is no
    // token is read as the next piece of the word before it when together they begin the token
    // that comes next after the last token read before them: the pieces of "слово2264" read
    // "слово2", "26" and "4", and the first of them is a token itself.
    QHash<QString, int> position;
    for (int i = 0; i < tokens.size(); ++i)
        position.insert(tokens[i], i);
    QStringList joined;
    int before = -1; // the token read last before the last word of `joined`
    for (const QString& word : read) {
        const QString next = tokens.value(before + 1);
        if (!joined.isEmpty() && !position.contains(word) && !next.isEmpty()
            && next.startsWith(joined.last() + word)) {
            joined.last() += word;
            continue;
        }
        if (!joined.isEmpty())
            before = position.value(joined.last(), before);
        joined << word;
    }
    QHash<QString, QList<int>> where;
    for (int i = 0; i < joined.size(); ++i)
        where[joined[i]] << i;
    int last = -1;
    for (const QString& token : tokens) {
        const QList<int> at = where.value(token);
        if (at.size() != 1)
            return QStringLiteral("%1 is on the pages %2 times").arg(token).arg(at.size());
        if (at[0] < last)
            return QStringLiteral("%1 comes before the word ahead of it").arg(token);
        last = at[0];
    }
    return {};
}

QStringList UniqueBodyWords(const QByteArray& html, const QString& only)
{
    QString body = QString::fromUtf8(html);
    const int start = body.indexOf(QRegularExpression(QStringLiteral("<body[^>]*>")));
    if (start >= 0)
        body = body.mid(start);
    body.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    body.replace(QRegularExpression(QStringLiteral("&[#a-zA-Z0-9]+;")), QStringLiteral(" "));
    QStringList words;
    QHash<QString, int> count;
    // A stretch of more than 20 characters without a space may be given break opportunities by
    // the converter, which pdftotext may read as spaces: its runs are counted, not compared.
    QSet<QString> breakable;
    for (const QString& word : body.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        for (const QString& run : Fragments(word)) {
            words << run;
            ++count[run];
            if (word.size() > 20)
                breakable.insert(run);
        }
    const QRegularExpression wanted(QStringLiteral("^(%1)$").arg(only));
    QStringList unique;
    for (const QString& w : words)
        if (count.value(w) == 1 && !breakable.contains(w) && (only.isEmpty() || wanted.match(w).hasMatch()))
            unique << w;
    return unique;
}
