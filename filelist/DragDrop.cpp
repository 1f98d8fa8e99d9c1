// Files and folders dropped on the list from other programs: a file is appended as dropped, a
// folder with every file of its tree.
#include "filelist/DragDrop.h"

#include "app/Form1.h"

#include "filelist/AddFolder.h"
#include "controls/ListView.h"
#include "platform/ErrorReport.h"
#include "util/Main.h"

#include <QMimeData>
#include <QUrl>

#include <optional>

namespace {

// Only a list of local files is taken; links to web pages and the like are not files.
bool OffersFileList(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    return !urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) {
        return u.isLocalFile() && !u.toLocalFile().isEmpty();
    });
}

} // namespace

std::optional<QString> DroppedPath(QString path)
{
    // A name whose bytes are not valid in the platform's encoding cannot be named again: the scan
    // refuses such names, and so does a drop.
    if (path.isEmpty() || !QStringView(path).isValidUtf16() || path.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

void Form1::ListView1_OLEDragOver(const QMimeData& Data, int& Effect)
{
    if (!OffersFileList(Data))
        Effect = 0;
}

void Form1::ListView1_OLEDragDrop(const QMimeData& Data)
{
    if (!OffersFileList(Data))
        return;
    QStringList paths;
    for (const QUrl& url : Data.urls()) {
        if (const std::optional<QString> path = DroppedPath(url.toLocalFile()))
            paths.append(*path);
    }
    AddDroppedPaths(paths);
}

void Form1::AddDroppedPaths(const QStringList& paths)
{
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("ListView1_OLEDragDrop"), install.Dialogs);
    const int before = ShowBusyPointer();
    for (const QString& path : paths) {
        if (!FolderExists(path)) {
            ListView1->Append(path);
            continue;
        }
        QStringList FolderScanList{FolderWithSeparator(path)};
        r.Step(100, [&] { GetSubDirectories2016(FolderScanList, true, install.Dialogs); });
        AppendFolderFiles(*ListView1, FolderScanList, QStringLiteral("*.*"), r, 102);
    }
    EndBusyPointer(before);
}
