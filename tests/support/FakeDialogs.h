// Dialogs answered by the test, given to the window or the run in their Installation: every call
// is recorded, answers come from queues (or the defaults: OK / No, "" and Cancel).
#pragma once

#include "support/QtPrinters.h"

#include "platform/Dialogs.h"

#include <QList>
#include <QStringList>

#include <functional>

struct MsgBoxCall {
    QString Prompt;
    int Buttons = 0;
    QString Title;
};

class FakeDialogs : public Dialogs {
public:
    int MsgBox(const QString& prompt, int buttons, const QString& title) override;
    QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString BrowseFolder(QWidget* owner, const QString& title, const QString& startFolder) override;
    // Answers the next queued choice of full paths as the real chooser does (OpenFilesAnswer).
    QString OpenFiles(QWidget* owner, const QString& title, const QString& filter, int flags) override;

    QList<MsgBoxCall> MsgBoxes;
    QList<int> MsgBoxAnswers;
    // Called with each message box's prompt while the box is open, before it is answered.
    std::function<void(const QString& prompt)> WhileOpen;

    QStringList InputPrompts, InputDefaults, InputAnswers;
    QStringList BrowseTitles, BrowseStarts, BrowseAnswers;
    QStringList OpenTitles, OpenFilters;
    QList<int> OpenFlags;
    QList<QStringList> OpenAnswers;
};
