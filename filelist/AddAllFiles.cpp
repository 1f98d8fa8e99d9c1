// "Add All MOBI File(s) In Folder": every file with the extension the user types, in the folder
// the user picks and every folder below it.
#include "app/Form1.h"

#include "filelist/AddFolder.h"
#include "controls/ListView.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Pointer.h"
#include "platform/Settings.h"
#include "util/FolderBrowsing.h"

// Asks for an extension and a folder, saving each answer as the next default, then appends every
// matching file of that folder's whole tree to the list under the busy pointer.
void Form1::PushButton4_Click()
{
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("PushButton4_Click"), install.Dialogs);
    QString extension;
    r.Step(100, [&] {
        extension = InputBox(*install.Dialogs, QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                                            "files, doc for all doc files, etc.)"),
                             GetSetting(QStringLiteral("Extension"), QStringLiteral("mobi")));
    });
    // An empty answer ends the click before anything is saved, so the stored extension stays as it
    // was.
    if (!r.Test(102, [&] { return !extension.isEmpty(); }))
        return;
    r.Step(104, [&] { SaveSetting(QStringLiteral("Extension"), extension); });
    QString folder;
    r.Step(106, [&] {
        folder = BrowseForFolder(*install.Dialogs, this, QStringLiteral("Please select folder:"),
                                 GetSetting(QStringLiteral("LastFolder")));
    });
    if (r.Test(108, [&] { return folder.isEmpty(); }))
        return;
    r.Step(110, [&] { SaveSetting(QStringLiteral("LastFolder"), folder); });
    // Starting from the default pointer means the last step restores that pointer if the busy step
    // never assigns it.
    int before = pointer::Default;
    r.Step(112, [&] { before = ShowBusyPointer(); });
    // The scan list begins with the chosen folder ending in "/", and GetSubDirectories2016 extends
    // it in place with every folder below.
    QStringList FolderScanList{FolderWithSeparator(folder)};
    r.Step(114, [&] { GetSubDirectories2016(FolderScanList, true, install.Dialogs); });
    // A typed "mobi" gives "*.mobi" and "*" gives "*.*"; folder listing errors are reported at 116
    // and single file errors at 118.
    AppendFolderFiles(*ListView1, FolderScanList, QStringLiteral("*.") + extension, r, 116);
    r.Step(120, [&] { EndBusyPointer(before); });
}
