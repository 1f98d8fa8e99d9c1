// Every dialog the program shows goes through one interface, so that tests can answer them.
// The real implementation (Qt dialogs) is the only one the program itself uses.
#pragma once

#include <QString>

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

    // A one-line text prompt; "" when the user cancels.
    virtual QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) = 0;

    // A folder chooser; the chosen folder's path, or "" on Cancel.
    virtual QString BrowseFolder(QWidget* owner, const QString& title, const QString& startFolder) = 0;

    // A file chooser for opening files: the chosen full paths (several when `multiSelect`),
    // none on Cancel.
    virtual QStringList OpenFiles(QWidget* owner, const QString& title, const QString& filter,
                                  bool multiSelect) = 0;
};

// The dialogs in use: the Qt ones unless a test installed its own.
Dialogs& CurrentDialogs();
// Installs `dialogs` (not owned); nullptr restores the Qt dialogs.
void SetDialogs(Dialogs* dialogs);

// A message box titled with the application title when `title` is empty.
int MsgBox(const QString& prompt, int buttons = vb::OKOnly, const QString& title = {});
