// Where a run puts its results: one chosen folder (Option1, Text1) or beside each source (Option2).
// Every change is stored at once.
#include "app/Form1.h"

#include "controls/OptionButton.h"
#include "platform/ErrorReport.h"
#include "platform/Settings.h"
#include "util/FolderBrowsing.h"

#include <QGroupBox>
#include <QLineEdit>

void Form1::Option1_Click()
{
    Option2->setChecked(false);
    StoreOptionsAndFrame(QStringLiteral("Option1_Click"));
}

void Form1::Option2_Click()
{
    Option1->setChecked(false);
    StoreOptionsAndFrame(QStringLiteral("Option2_Click"));
}

void Form1::StoreOptionsAndFrame(const QString& handler)
{
    StepRunner r(QStringLiteral("Form1"), handler, install.Dialogs);
    r.Step(100, [&] { SaveSetting(QStringLiteral("Option1"), BooleanSetting(Option1->isChecked())); });
    r.Step(102, [&] { SaveSetting(QStringLiteral("Option2"), BooleanSetting(Option2->isChecked())); });
    r.Step(104, [&] { Frame3->setEnabled(Option1->isChecked()); });
}

void Form1::Text1_Change()
{
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("Text1_Change"), install.Dialogs);
    r.Step(100, [&] { SaveSetting(QStringLiteral("Text1"), Text1->text()); });
}

void Form1::PushButton9_Click()
{
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("PushButton9_Click"), install.Dialogs);
    QString folder;
    // A failed read leaves the start folder of the previous click.
    r.Step(100, [&] { lastFolderDotRead = GetSetting(QStringLiteral("LastFolderDot")); });
    r.Step(100, [&] {
        folder = BrowseForFolder(*install.Dialogs, this, QStringLiteral("Please select folder:"), lastFolderDotRead);
    });
    if (!r.Test(102, [&] { return !folder.isEmpty(); }))
        return;
    r.Step(104, [&] { SaveSetting(QStringLiteral("LastFolderDot"), folder); });
    if (r.Test(104, [&] { return !folder.endsWith(QLatin1Char('/')); }))
        r.Step(106, [&] { Text1->setText(folder + QLatin1Char('/')); });
    else
        r.Step(108, [&] { Text1->setText(folder); }); // the root already ends with "/"
}
