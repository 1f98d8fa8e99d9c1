// Files and folders dropped on the list from other programs: a file is appended as dropped, a
// folder with every file of its tree.
#include "app/Form1.h"

#include "filelist/AddFolder.h"
#include "filelist/ListView.h"
#include "platform/ErrorReport.h"
#include "util/Main.h"

#include <QMimeData>
#include <QUrl>

namespace {

// Only a list of local files is taken; links to web pages and the like are not files.
bool OffersFileList(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    return !urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) {
        return u.isLocalFile() && !u.toLocalFile().isEmpty();
    });
}

// The dropped paths in the order the data gives them; a folder's trailing "/" goes (the root keeps it).
QStringList DroppedPaths(const QMimeData& data)
{
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        QString path = url.toLocalFile();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        paths.append(path);
    }
    return paths;
}

} // namespace

void Form1::ListView1_OLEDragOver(const QMimeData& Data, int& Effect)
{
    if (!OffersFileList(Data))
        Effect = 0;
}

void Form1::ListView1_OLEDragDrop(const QMimeData& Data)
{
    if (!OffersFileList(Data))
        return;
    StepRunner r(QStringLiteral("Form1"), QStringLiteral("ListView1_OLEDragDrop"));
    for (const QString& path : DroppedPaths(Data)) {
        if (!FolderExists(path)) {
            ListView1->Append(path);
            continue;
        }
        QStringList FolderScanList{FolderWithSeparator(path)};
        r.Step(100, [&] { GetSubDirectories2016(FolderScanList, true); });
        AppendFolderFiles(*ListView1, FolderScanList, QStringLiteral("*.*"), r, 102);
    }
}
