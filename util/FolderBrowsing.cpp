#include "util/FolderBrowsing.h"

#include "platform/Dialogs.h"
#include "platform/VbError.h"
#include "util/FileAttributes.h"

#include <QFile>

#include <sys/stat.h>

QString BrowseForFolder(Dialogs& dialogs, QWidget* owner, const QString& title, const QString& startFolder)
{
    QString folder = dialogs.BrowseFolder(owner, title, startFolder);
    // Callers add the separator themselves; only the root keeps its own.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern)
{
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QStringList names;
    try {
        names = ListFolderEntries(base);
    } catch (const VbError&) {
        return {};
    }
    QStringList kept;
    for (const QString& name : names) {
        if (MatchesPattern(name, pattern) && IsExistingFile(base + name))
            kept.append(name);
    }
    return kept;
}

bool IsExistingFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    // A name whose bytes are not valid in the encoding does not survive the round trip.
    if (QFile::decodeName(native) != path)
        return false;
    struct stat st {};
    return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode);
}
