/*
 * Helpers for tests that launch programs with QProcess and read what they print. RunTool collects
 * the exit code, a crash flag and both output streams, and PdfText, PdfWords, PdfPageCount and
 * DrawnPictures each run a command-line PDF tool through it and parse its text. LettersOnly and
 * MarkupBlocks reduce text to letters and digits, so that the text of source markup and the text
 * of a PDF compare equal whatever the layout did to spacing and line breaks.
 */
#include "ToolRunner.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

ToolResult RunTool(const QString& program, const QStringList& arguments, const QString& workFolder)
{
    ToolResult result;
    QProcess process;
    if (!workFolder.isEmpty())
        process.setWorkingDirectory(workFolder);
    process.start(program, arguments);
    // If the program does not start within 10 s, exitCode stays -1 and err names the program, so a
    // caller asserting exit code 0 prints that reason.
    if (!process.waitForStarted(10000)) {
        result.err = "cannot start " + program.toUtf8();
        return result;
    }
    // Waits up to five minutes; both outputs are read only after this wait, from what QProcess has
    // buffered.
    process.waitForFinished(300000);
    // crashed is true when the process ended abnormally rather than by returning an exit code.
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString LettersOnly(const QString& text)
{
    // NFKC splits ligatures ("ﬁ" becomes "fi") and composes e plus a combining acute into é, so
    // the same word compares equal however it was encoded.
    const QString folded = text.normalized(QString::NormalizationForm_KC);
    QString out;
    out.reserve(folded.size());
    for (QChar c : folded)
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

QString PdfText(const QString& pdfPath)
{
    const ToolResult r = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                                               QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
    // On failure the text is empty, so a contains() check on it fails instead of passing by
    // accident.
    return r.exitCode == 0 ? QString::fromUtf8(r.out) : QString();
}

QList<PdfWord> PdfWords(const QString& pdfPath)
{
    const ToolResult r = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")});
    // pdftotext -bbox writes one word element per line; captures 1 to 4 are the box and 5 is the
    // word's text exactly as written in that output.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    int page = 0;
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
        // The count rises at each page element, so the words of the first page get 1.
        if (line.contains(QStringLiteral("<page ")))
            ++page;
        const QRegularExpressionMatch m = word.match(line);
        if (m.hasMatch())
            words.append({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                          m.captured(4).toDouble(), m.captured(5)});
    }
    return words;
}

int PdfPageCount(const QString& pdfPath)
{
    const ToolResult r = RunTool(QStringLiteral("pdfinfo"), {pdfPath});
    // MultilineOption lets ^ match at any line start, since the Pages line sits inside the pdfinfo
    // report; "Pages:   12" gives 12.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(r.out));
    return r.exitCode == 0 && m.hasMatch() ? m.captured(1).toInt() : -1;
}

namespace {

// Numeric references are decoded first, in decimal or, after x, in hex ("&#233;" and "&#xE9;" both
// give é); then five named entities are replaced and any other named entity is removed. Because
// &amp; is replaced last, "&amp;#65;" gives "&#65;", not "A". A number that toUInt cannot read
// drops the reference.
QString DecodeEntities(QString text)
{
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    QString out;
    qsizetype last = 0;
    for (auto it = numeric.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        bool ok = false;
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        if (ok)
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        last = m.capturedEnd();
    }
    out += text.mid(last);
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    static const QRegularExpression other(QStringLiteral("&[a-zA-Z]+;"));
    out.remove(other);
    return out;
}

} // namespace

QStringList MarkupBlocks(const QByteArray& markup)
{
    QString text = QString::fromUtf8(markup);
    // Head, style and script elements go with their content; the lazy match with the back
    // reference ends each one at its own closing tag.
    static const QRegularExpression hidden(QStringLiteral("<(head|style|script)\\b.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    text.remove(hidden);
    static const QRegularExpression block(
        QStringLiteral("</?(p|h[1-6]|li|ul|ol|div|blockquote|table|tr|td|th|dt|dd|br|body|hr|pre)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QStringList blocks;
    // The text is split at block tags, opening or closing; inline tags are then removed without a
    // split, so "<p>A <b>bold</b> word</p>" becomes the one block "Aboldword".
    for (const QString& piece : text.split(block)) {
        QString plain = piece;
        plain.remove(tag);
        const QString letters = LettersOnly(DecodeEntities(plain));
        // Pieces with fewer than 4 letters or digits, such as a page number "12" or a lone bullet,
        // are left out.
        if (letters.size() >= 4)
            blocks << letters;
    }
    return blocks;
}

QStringList FilesIn(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

QList<DrawnPicture> DrawnPictures(const QString& pdfPath)
{
    QList<DrawnPicture> out;
    const ToolResult r = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdfPath});
    // The first two lines of the listing are headers; each remaining line is split on single
    // spaces after simplified(). Only lines of at least 14 fields whose type column reads "image"
    // count, taking page from field 0, width and height from 3 and 4, and the two resolutions from
    // 12 and 13.
    for (const QByteArray& row : r.out.split('\n').mid(2)) {
        const QList<QByteArray> f = row.simplified().split(' ');
        if (f.size() >= 14 && f[2] == "image")
            out.push_back({f[0].toInt(), f[3].toInt(), f[4].toInt(), f[12].toInt(), f[13].toInt()});
    }
    return out;
}
