// Every dialog the program shows goes through one interface, so that tests can answer them. The
// window is given its dialogs in its Installation; the real ones (Qt dialogs) are its default.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Buttons, icons and answers of a message box, as numbers.
namespace vb {
constexpr int OKOnly = 0;
constexpr int YesNo = 4;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;

constexpr int OK = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace vb

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box; `buttons` is a sum of the values above. Answers vb::OK, vb::Yes, ...
    virtual int MsgBox(const QString& prompt, int buttons, const QString& title) = 0;

    // A message box whose `details` (a long text) are shown on request below the prompt. Those
    // that do not show details show the prompt alone.
    virtual int MsgBoxDetails(const QString& prompt, const QString& details, int buttons, const QString& title)
    {
        (void)details;
        return MsgBox(prompt, buttons, title);
    }

    // A one-line text prompt; "" when the user cancels.
    virtual QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) = 0;

    // A folder chooser; the chosen folder's path, or "" on Cancel.
    virtual QString BrowseFolder(QWidget* owner, const QString& title, const QString& startFolder) = 0;

    // A file chooser for opening existing files. `filter` is a list of description|pattern pairs
    // ("MOBI (*.mobi)|*.mobi|"); `flags` 0x200 allows several files. Answers as OpenFilesAnswer does.
    virtual QString OpenFiles(QWidget* owner, const QString& title, const QString& filter, int flags) = 0;
};

// The answer of the file chooser for the chosen full paths: "" for none, the full path for one,
// otherwise the folder (with a trailing "/" only when it is the root), then each name, all separated
// by single NUL characters. Files from several folders are named by their path below the deepest
// folder they share, so the folder, "/" and a name always make the path chosen. Raises error
// vbErr::FileNameBufferTooSmall when the answer is longer than 30000 characters.
QString OpenFilesAnswer(const QStringList& paths);

// A prompt as it is shown: "\r\n" and "\r" are line breaks.
QString ShownText(const QString& prompt);

// The real dialogs: Qt's message boxes, text prompt and file and folder choosers.
Dialogs& QtDialogs();

// A message box of `dialogs`, titled with the application title when `title` is empty.
int MsgBox(Dialogs& dialogs, const QString& prompt, int buttons = vb::OKOnly, const QString& title = {});

// A text prompt of `dialogs`, titled with the application title when `title` is empty; "" on Cancel.
QString InputBox(Dialogs& dialogs, const QString& prompt, const QString& defaultText = {}, const QString& title = {});
