#include "filelist/AddFolder.h"

#include "controls/ListView.h"
#include "platform/ErrorReport.h"
#include "platform/Events.h"
#include "util/FileAttributes.h"
#include "util/FolderBrowsing.h"
#include "util/Main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <optional>

#include <sys/stat.h>

namespace {

const QChar sep = QLatin1Char('/');
constexpr qsizetype MaxPathBytes = 4096; // including the terminating NUL
constexpr qsizetype MaxNameBytes = 255;
constexpr int HiddenSystemFolder = attr::Directory | attr::Hidden | attr::System;
constexpr int HiddenSystemLink = HiddenSystemFolder | attr::Link;
constexpr int HiddenArchive = attr::Hidden | attr::Archive;
constexpr qint64 EventInterval = 20; // milliseconds

// Folders already taken into the scan, by device and inode.
using FolderIds = QSet<QPair<quint64, quint64>>;

bool IsRoot(const QString& entry) { return entry == QString(sep); }

// The identity of the folder `path` names, following a link only when `follow` is set; nothing
// when it is not a folder.
std::optional<QPair<quint64, quint64>> FolderId(const QString& path, bool follow)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if ((follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return QPair<quint64, quint64>(st.st_dev, st.st_ino);
}

// Hidden system folders are not entered; the root carries the same attributes and is.
bool MayEnter(const QString& entry)
{
    if (IsRoot(entry))
        return true;
    const int a = GetAttr(entry.chopped(1));
    return a != HiddenSystemFolder && a != HiddenSystemLink;
}

bool TooLong(const QString& path) { return QFile::encodeName(path).size() >= MaxPathBytes; }

bool AcceptableName(const QString& name)
{
    return QFile::encodeName(name).size() <= MaxNameBytes && !HasUnsafeChars(name) &&
           !name.contains(QLatin1Char('?')) && name != QLatin1String(".") && name != QLatin1String("..");
}

class Scan {
public:
    Scan(FolderIds& seen, Dialogs* dialogs)
        : seen(seen), dialogs(dialogs),
          r(QStringLiteral("AddFolder"), QStringLiteral("GetSubDirectories2016"), dialogs, ProjectLabel::Scan)
    {
    }

    void Run(QStringList& L, bool recurse)
    {
        QStringList N; // the subfolders found at this level
        for (qsizetype i = 0; i < L.size(); ++i) {
            const QString F = L[i];
            if (!Guarded(104, [&] { return FolderExists(F); }))
                continue;
            if (Guarded(106, [&] { return TooLong(F); }))
                continue;
            DoEvents();
            if (!Guarded(110, [&] { return MayEnter(F); }))
                continue;
            QStringList names;
            try {
                names = ListFolderEntries(F);
            } catch (const VbError& e) {
                // The rest of this pass reports nothing; a folder that cannot be read goes.
                quiet = true;
                if (e.Number == vbErr::PermissionDenied || e.Number == vbErr::PathNotFound) {
                    const qsizetype at = L.indexOf(F);
                    L.removeAt(at);
                    if (at <= i)
                        --i;
                }
                continue;
            }
            for (const QString& name : names) {
                const QString sub = F + name;
                // A link to a folder is not a subfolder: the scan stays inside the folder chosen.
                const auto id = FolderId(sub, false);
                if (!id)
                    continue;
                DoEvents();
                if (!AcceptableName(name) || seen.contains(*id))
                    continue;
                seen.insert(*id);
                N.append(sub + sep);
            }
        }
        if (recurse && !N.isEmpty())
            Scan(seen, dialogs).Run(N, true);
        for (const QString& G : N) {
            if (!FolderExists(G))
                continue;
            DoEvents();
            if (Guarded(118, [&] { return MayEnter(G); }))
                L.append(G);
        }
    }

private:
    // Runs a test of the scan: an error in it is reported (unless this pass already went quiet)
    // and counts as false.
    template <class Test> bool Guarded(int line, Test&& test)
    {
        if (quiet) {
            try {
                return test();
            } catch (const VbError&) {
                return false;
            }
        }
        bool result = false;
        r.Step(line, [&] { result = test(); });
        return result;
    }

    FolderIds& seen;
    Dialogs* dialogs;
    StepRunner r;
    bool quiet = false;
};

} // namespace

bool HasUnsafeChars(const QString& name)
{
    if (!QStringView(name).isValidUtf16())
        return true;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || (u >= 127 && u <= 159) || u == u'?' || u == QChar::ReplacementCharacter)
            return true;
    }
    return false;
}

QString FolderWithSeparator(const QString& folder) { return folder.endsWith(sep) ? folder : folder + sep; }

void GetSubDirectories2016(QStringList& FolderScanList, bool recurse, Dialogs* dialogs)
{
    FolderIds seen;
    for (const QString& entry : FolderScanList) {
        if (const auto id = FolderId(entry, true))
            seen.insert(*id);
    }
    Scan(seen, dialogs).Run(FolderScanList, recurse);
}

void ForEachFolderFile(const QStringList& FolderScanList, const QString& pattern, StepRunner& r, int line,
                       const std::function<void(const QString&)>& found)
{
    // The window handles its events between folders, but not more often than every few
    // milliseconds: each turn lays out the whole list again, which grows with every folder.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (const QString& entry : FolderScanList) {
        if (sinceEvents.elapsed() >= EventInterval) {
            DoEvents();
            sinceEvents.restart();
        }
        const QString F = entry.chopped(1);
        QStringList names;
        r.Step(line, [&] { names = ListFolderFiles(F, pattern); });
        for (const QString& name : names) {
            if (name.startsWith(QLatin1Char('~')))
                continue;
            const QString path = F + sep + name;
            r.Step(line + 2, [&] {
                if (IsExistingFile(path) && GetAttr(path) != HiddenArchive)
                    found(CollapseBackslashes(path));
            });
        }
    }
}

void AppendFolderFiles(ListView& list, const QStringList& FolderScanList, const QString& pattern, StepRunner& r,
                       int line)
{
    ForEachFolderFile(FolderScanList, pattern, r, line, [&list](const QString& path) { list.Append(path); });
}
