/*
 * Stands in for the program's dialogs: each call appends its arguments to public lists and takes
 * its answer from the front of a queue, falling back to a fixed answer when the queue is empty.
 */
#include "support/FakeDialogs.h"

int FakeDialogs::MsgBox(const QString& prompt, int buttons, const QString& title)
{
    MsgBoxes.append({prompt, buttons, title});
    if (WhileOpen)
        WhileOpen(prompt);
    if (!MsgBoxAnswers.isEmpty())
        return MsgBoxAnswers.takeFirst();
    // With no queued answer, the low four bits pick the button set: a Yes/No box answers No and
    // every other set answers OK.
    return (buttons & 0x0f) == vb::YesNo ? vb::No : vb::OK;
}

QString FakeDialogs::InputBox(const QString& prompt, const QString&, const QString& defaultText)
{
    InputPrompts.append(prompt);
    InputDefaults.append(defaultText);
    return InputAnswers.isEmpty() ? QString() : InputAnswers.takeFirst();
}

QString FakeDialogs::BrowseFolder(QWidget*, const QString& title, const QString& startFolder)
{
    BrowseTitles.append(title);
    BrowseStarts.append(startFolder);
    return BrowseAnswers.isEmpty() ? QString() : BrowseAnswers.takeFirst();
}

QString FakeDialogs::OpenFiles(QWidget*, const QString& title, const QString& filter, int flags)
{
    OpenTitles.append(title);
    OpenFilters.append(filter);
    OpenFlags.append(flags);
    // An empty queue gives an empty list, which OpenFilesAnswer turns into the empty string, the
    // answer of a cancelled chooser.
    return OpenFilesAnswer(OpenAnswers.isEmpty() ? QStringList() : OpenAnswers.takeFirst());
}
