/*
 * Small path and file helpers over POSIX calls, working on the bytes that QFile::encodeName gives.
 * DeleteFolderTree walks a tree depth first. It opens each folder's rights, lists the folder and
 * recurses into real folders. It removes files and links through DeleteFileQuiet and finally
 * removes the emptied folder with RemoveFolderQuiet.
 */
#include "util/Main.h"

#include "platform/Events.h"
#include "platform/VbError.h"
#include "util/FileAttributes.h"
#include "util/FileWrite.h"

#include <QFile>
#include <QTreeWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QChar sep = QLatin1Char('/');

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

} // namespace

bool PathExists(const QString& path)
{
    if (path.isEmpty() || path.endsWith(sep))
        return false;
    struct stat st {};
    return ::stat(Native(path).constData(), &st) == 0;
}

bool FolderExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    return ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString GetFileName(const QString& path) { return path.mid(path.lastIndexOf(sep) + 1); }

QString GetFolderPath(const QString& path) { return path.left(path.lastIndexOf(sep) + 1); }

QString StripExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 marks a leading-dot name, so ".profile" stays whole, while "a.tar.gz"
    // gives "a.tar".
    return dot >= 1 ? name.left(dot) : name;
}

QString CollapseBackslashes(const QString& path)
{
    const QString doubled = QStringLiteral("//");
    if (!path.startsWith(doubled)) {
        QString collapsed = path;
        return collapsed.replace(doubled, QString(sep));
    }
    // For "///a//b", rest stops at 3, "a//b" becomes "a/b" and the result is "//a/b".
    qsizetype rest = 1;
    while (rest < path.size() && path[rest] == sep)
        ++rest;
    return doubled + path.mid(rest).replace(doubled, QString(sep));
}

void DeleteFileQuiet(const QString& path)
{
    const QByteArray native = Native(path);
    struct stat st {};
    // lstat looks at the entry itself, so a link is judged, and later unlinked, as a link whatever
    // it points to.
    if (::lstat(native.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return;
    // A read-only file stays, as it would on any platform that honours the attribute.
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        return;
    ::unlink(native.constData());
}

void RemoveFolderQuiet(const QString& path) { ::rmdir(Native(path).constData()); }

void DeleteFolderTree(const QString& folder)
{
    const QByteArray native = Native(folder);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder goes itself; what it points to is not part of the tree.
        if (FolderExists(folder))
            ::unlink(native.constData());
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;

    // The folder must be readable to list and writable to delete its entries.
    SetNormalAttributes(folder, st);
    // This listing and the ReadFileFacts below raise on failure, with the entries before it
    // already gone.
    const QStringList entries = ListFolderEntries(folder);
    for (const QString& name : entries) {
        const QString entry = folder + sep + name;
        const FileFacts facts = ReadFileFacts(entry);
        // A link to a folder is not entered; DeleteFileQuiet unlinks it like a file and leaves its
        // target alone.
        if (facts.IsFolder && !facts.IsLink) {
            DeleteFolderTree(entry);
        } else {
            if (!facts.IsLink)
                SetNormalAttributes(entry, facts.Stat);
            DeleteFileQuiet(entry);
        }
    }
    // Every entry has been tried by now; rmdir still fails quietly when one of them stayed.
    RemoveFolderQuiet(folder);
}

void WriteFileIfAbsent(const QByteArray& bytes, const QString& path)
{
    DoEvents();
    // The check comes before the create so that an existing file returns without raising; O_EXCL
    // alone would turn it into an error.
    if (PathExists(path))
        return;
    const FileWrite write = WriteNewFile(path, bytes, 0644);
    if (!write.Failed())
        return;
    // A file that was made but could not be filled has been removed again.
    if (write.Created)
        RaiseError(vbErr::DiskFull);
    // Here the create itself failed, so errno picks the error: ENOENT means a missing folder,
    // EACCES means no permission, and anything else gives the general access error.
    RaiseError(write.Error == ENOENT ? vbErr::PathNotFound
               : write.Error == EACCES ? vbErr::PermissionDenied
                                       : vbErr::PathFileAccess);
}

bool ListContainsText(const QTreeWidget& list, const QString& text)
{
    bool found = false;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (list.topLevelItem(i)->text(0) == text)
            found = true;
    }
    return found;
}
