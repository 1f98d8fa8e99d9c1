#include "platform/Dialogs.h"

#include "platform/AppInfo.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

class QtDialogs final : public Dialogs {
public:
    int MsgBox(const QString& prompt, int buttons, const QString& title) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title);
        box.setText(prompt);
        switch (buttons & 0x70) {
        case vb::Critical: box.setIcon(QMessageBox::Critical); break;
        case vb::Question: box.setIcon(QMessageBox::Question); break;
        case vb::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case vb::Information: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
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
        const QString text = QInputDialog::getText(QApplication::activeWindow(), title, prompt,
                                                   QLineEdit::Normal, defaultText, &ok);
        return ok ? text : QString();
    }

    QString BrowseFolder(QWidget* owner, const QString& title, const QString& startFolder) override
    {
        return QFileDialog::getExistingDirectory(owner, title, startFolder, QFileDialog::ShowDirsOnly);
    }

    QStringList OpenFiles(QWidget* owner, const QString& title, const QString& filter,
                          bool multiSelect) override
    {
        if (multiSelect)
            return QFileDialog::getOpenFileNames(owner, title, QString(), filter);
        const QString one = QFileDialog::getOpenFileName(owner, title, QString(), filter);
        return one.isEmpty() ? QStringList() : QStringList{one};
    }
};

QtDialogs qtDialogs;
Dialogs* current = nullptr;

} // namespace

Dialogs& CurrentDialogs() { return current ? *current : qtDialogs; }

void SetDialogs(Dialogs* dialogs) { current = dialogs; }

int MsgBox(const QString& prompt, int buttons, const QString& title)
{
    return CurrentDialogs().MsgBox(prompt, buttons, title.isEmpty() ? AppInfo::Title() : title);
}
