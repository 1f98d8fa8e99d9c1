/*
 * Shows Qt dialogs behind the Dialogs interface and builds the file chooser's answer. OpenFiles
 * turns the description|pattern filter into Qt name filters, runs the dialog and packs the chosen
 * paths through OpenFilesAnswer, which names files from several folders relative to CommonFolder.
 * The free MsgBox and InputBox fill an empty title from AppInfo::Title.
 */
#include "platform/Dialogs.h"

#include "platform/AppInfo.h"
#include "platform/VbError.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace {

class QtDialogBoxes final : public Dialogs {
public:
    int MsgBox(const QString& prompt, int buttons, const QString& title) override
    {
        return MsgBoxDetails(prompt, QString(), buttons, title);
    }

    int MsgBoxDetails(const QString& prompt, const QString& details, int buttons, const QString& title) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setDetailedText(details);
        box.setWindowTitle(title);
        box.setText(ShownText(prompt));
        // The 0x70 bits pick the icon and the 0x0f bits the buttons: 36 (YesNo + Question) gives
        // 32, a question icon, and 4, Yes and No.
        switch (buttons & 0x70) {
        case vb::Critical: box.setIcon(QMessageBox::Critical); break;
        case vb::Question: box.setIcon(QMessageBox::Question); break;
        case vb::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case vb::Information: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        // Only YesNo gets two buttons; every other button value shows OK alone and answers vb::OK.
        if ((buttons & 0x0f) == vb::YesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            return box.exec() == QMessageBox::Yes ? vb::Yes : vb::No;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return vb::OK;
    }

    QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(QApplication::activeWindow(), title, ShownText(prompt),
                                                   QLineEdit::Normal, defaultText, &ok);
        // A cancelled prompt answers "" like an accepted empty one, so callers cannot tell them
        // apart.
        return ok ? text : QString();
    }

    QString BrowseFolder(QWidget* owner, const QString& title, const QString& startFolder) override
    {
        return QFileDialog::getExistingDirectory(owner, title, startFolder, QFileDialog::ShowDirsOnly);
    }

    QString OpenFiles(QWidget* owner, const QString& title, const QString& filter, int flags) override
    {
        QFileDialog dialog(owner, title);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(flags & MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setNameFilters(NameFilters(filter));
        // Cancel answers "", the same as OpenFilesAnswer gives for no paths.
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return OpenFilesAnswer(dialog.selectedFiles());
    }

private:
    static constexpr int MultiSelect = 0x200;

    // "MOBI (*.mobi)|*.mobi|" as the dialog's name filters: "MOBI (*.mobi)".
    static QStringList NameFilters(const QString& filter)
    {
        // Parts are read in description/pattern pairs: "Books|*.epub;*.mobi|" splits into Books,
        // *.epub;*.mobi and a trailing empty part, which has no partner and is dropped, giving
        // "Books (*.epub *.mobi)".
        const QStringList parts = filter.split(QLatin1Char('|'));
        QStringList filters;
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
            const QString shown = QStringLiteral("(%1)").arg(patterns);
            // A description that already ends with its bracketed patterns is kept as it is, so the
            // patterns are not shown twice.
            filters.append(parts[i].endsWith(shown) ? parts[i] : parts[i] + QLatin1Char(' ') + shown);
        }
        return filters;
    }
};

} // namespace

QString ShownText(const QString& prompt)
{
    // Replacing "\r\n" first makes it one line break; replacing "\r" first would turn it into two.
    return QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

Dialogs& QtDialogs()
{
    // One instance, built on the first call and shared by every caller.
    static QtDialogBoxes dialogs;
    return dialogs;
}

namespace {

// The deepest folder that holds every one of `paths` (full paths); "/" when they share no other.
QString CommonFolder(const QStringList& paths)
{
    // Callers pass at least one path; OpenFilesAnswer calls this only for two or more.
    QStringList common = QFileInfo(paths.first()).path().split(QLatin1Char('/'));
    for (const QString& path : paths) {
        const QStringList parts = QFileInfo(path).path().split(QLatin1Char('/'));
        qsizetype same = 0;
        // Example: "/a/b/x" and "/a/c/y" give folders split as "", a, b and "", a, c; two parts
        // match, leaving "/a".
        while (same < common.size() && same < parts.size() && common[same] == parts[same])
            ++same;
        common.resize(same);
    }
    const QString folder = common.join(QLatin1Char('/'));
    // "/a/x" and "/b/y" share only the leading empty part, which joins to "", so the root is
    // answered.
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

} // namespace

QString OpenFilesAnswer(const QStringList& paths)
{
    constexpr qsizetype BufferSize = 30000;
    QString answer;
    if (paths.size() == 1) {
        answer = paths.first();
    } else if (paths.size() > 1) {
        // Files chosen from several folders (typed paths, "Recent", search) are named from the folder
        // they all share, so that the folder and each name always give back the file chosen.
        answer = CommonFolder(paths);
        // The prefix length strips the folder and its slash: folder "/a" and path "/a/c/y" leave
        // "c/y"; the root "/" already ends in one.
        const QString prefix = answer.endsWith(QLatin1Char('/')) ? answer : answer + QLatin1Char('/');
        for (const QString& path : paths)
            answer += QChar(0) + path.mid(prefix.size());
    }
    if (answer.size() > BufferSize)
        RaiseError(vbErr::FileNameBufferTooSmall, {}, QStringLiteral("The file name buffer is too small for the files selected"));
    return answer;
}

QString InputBox(Dialogs& dialogs, const QString& prompt, const QString& defaultText, const QString& title)
{
    return dialogs.InputBox(prompt, title.isEmpty() ? AppInfo::Title() : title, defaultText);
}

int MsgBox(Dialogs& dialogs, const QString& prompt, int buttons, const QString& title)
{
    return dialogs.MsgBox(prompt, buttons, title.isEmpty() ? AppInfo::Title() : title);
}
