// "Add MOBI File(s)": the files chosen in the open dialog are appended to the list.
#include "app/Form1.h"

#include "filelist/AddFolder.h"
#include "controls/ListView.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "util/Main.h"

#include <optional>

namespace {

// Read-only box ticked, several files, the platform's own dialog, long names.
constexpr int OpenFlags = 0x280201;

// The dialog's answer, or nothing when the chosen names did not fit its buffer.
std::optional<QString> ShowOpen(Dialogs& dialogs, QWidget* owner)
{
    try {
        return dialogs.OpenFiles(owner, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
                                 QStringLiteral("MOBI (*.mobi)|*.mobi|"), OpenFlags);
    } catch (const VbError& e) {
        if (e.Number != vbErr::FileNameBufferTooSmall)
            throw;
        return std::nullopt;
    }
}

} // namespace

void Form1::PushButton1_Click()
{
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("PushButton1_Click"), install.Dialogs);
    std::optional<QString> answer;
    r.Step(100, [&] { answer = ShowOpen(*install.Dialogs, this); });
    if (!answer) {
        MsgBox(*install.Dialogs, QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."));
        return;
    }
    if (r.Test(102, [&] { return answer->isEmpty(); }))
        return;
    QStringList parts;
    r.Step(104, [&] { parts = answer->split(QChar(0)); });
    if (r.Test(106, [&] { return parts.size() == 1; })) {
        r.Step(108, [&] { ListView1->Append(parts.first()); });
        return;
    }
    for (qsizetype i = 1; i < parts.size(); ++i)
        r.Step(110, [&] { ListView1->Append(CollapseBackslashes(FolderWithSeparator(parts[0]) + parts[i])); });
}
