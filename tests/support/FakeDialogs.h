// Dialogs answered by the test: every call is recorded, answers come from queues
// (or the defaults: OK / No, "" and Cancel).
#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QStringList>

struct MsgBoxCall {
    QString Prompt;
    int Buttons = 0;
    QString Title;
};

class FakeDialogs : public Dialogs {
public:
    FakeDialogs() { SetDialogs(this); }
    ~FakeDialogs() override { SetDialogs(nullptr); }

    int MsgBox(const QString& prompt, int buttons, const QString& title) override;
    QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString BrowseFolder(QWidget* owner, const QString& title, const QString& startFolder) override;
    QStringList OpenFiles(QWidget* owner, const QString& title, const QString& filter, bool multiSelect) override;

    QList<MsgBoxCall> MsgBoxes;
    QList<int> MsgBoxAnswers;

    QStringList InputPrompts, InputDefaults, InputAnswers;
    QStringList BrowseTitles, BrowseStarts, BrowseAnswers;
    QStringList OpenTitles, OpenFilters;
    QList<QStringList> OpenAnswers;
};
