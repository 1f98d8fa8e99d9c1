#include "util/FileAttributes.h"

#include "platform/VbError.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <mntent.h>

namespace {

// Calls `seen` with each entry of the system's table of mounted file systems.
template <class Seen> void ForEachMount(Seen seen)
{
    FILE* mounts = setmntent("/proc/self/mounts", "r");
    if (!mounts)
        return;
    while (const mntent* m = getmntent(mounts))
        seen(*m);
    endmntent(mounts);
}

// Device numbers of the mounted kernel pseudo file systems, read once.
const QSet<dev_t>& PseudoFileSystemDevices()
{
    static const QSet<dev_t> devices = [] {
        static const char* const kinds[] = {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2",
                                            "securityfs", "debugfs", "tracefs", "pstore", "bpf", "configfs",
                                            "fusectl", "mqueue", "hugetlbfs", "binfmt_misc", "efivarfs",
                                            "autofs", "rpc_pipefs", "nsfs", "selinuxfs"};
        QSet<dev_t> found;
        ForEachMount([&](const mntent& m) {
            const bool pseudo = std::any_of(std::begin(kinds), std::end(kinds),
                                            [&](const char* k) { return std::strcmp(k, m.mnt_type) == 0; });
            struct stat st {};
            if (pseudo && ::stat(m.mnt_dir, &st) == 0)
                found.insert(st.st_dev);
        });
        return found;
    }();
    return devices;
}

using FolderKey = QPair<dev_t, ino_t>;

// The folders file systems are mounted on. Read anew at each call, so that a drive mounted while
// the program runs is known; it is asked only for folders named like a trash folder.
QSet<FolderKey> MountPoints()
{
    QSet<FolderKey> found;
    ForEachMount([&](const mntent& m) {
        struct stat st {};
        if (::stat(m.mnt_dir, &st) == 0)
            found.insert({st.st_dev, st.st_ino});
    });
    return found;
}

bool SameFolder(const QString& path, const struct stat& st)
{
    struct stat other {};
    return ::stat(QFile::encodeName(path).constData(), &other) == 0 && other.st_dev == st.st_dev &&
           other.st_ino == st.st_ino;
}

// The freedesktop trash folders: $XDG_DATA_HOME/Trash, and .Trash and .Trash-UID at the top of a
// mounted file system. `st` is the folder's own (links followed).
bool IsTrashFolder(const QString& path, const QString& name, const struct stat& st)
{
    if (name == QLatin1String("Trash")) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty() || !data.startsWith(QLatin1Char('/')))
            data = qEnvironmentVariable("HOME") + QStringLiteral("/.local/share");
        return SameFolder(data + QStringLiteral("/Trash"), st);
    }
    static const QRegularExpression topTrash(QStringLiteral("^\\.Trash(-[0-9]+)?$"));
    if (!topTrash.match(name).hasMatch())
        return false;
    struct stat parent {};
    const QString parentPath = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    return ::stat(QFile::encodeName(parentPath.isEmpty() ? QStringLiteral(".") : parentPath).constData(),
                  &parent) == 0 &&
           MountPoints().contains({parent.st_dev, parent.st_ino});
}

int AttributesOf(const QString& name, const struct stat& st, bool isLink, bool isFolder)
{
    int a = 0;
    if (isLink)
        a |= attr::Link;
    if (isFolder)
        a |= attr::Directory;
    else if (S_ISREG(st.st_mode) || isLink)
        a |= attr::Archive;
    // The kernel's own folders: their mode bits are not a user's choice, so never read-only.
    if (isFolder && PseudoFileSystemDevices().contains(st.st_dev))
        return a | attr::System | attr::Hidden;
    if (!isLink && (st.st_mode & S_IWUSR) == 0)
        a |= attr::ReadOnly;
    if (name.startsWith(QLatin1Char('.')))
        a |= attr::Hidden;
    return a;
}

// Sorts names into the listing order: by name ignoring letter case, ties by bytes.
void SortListing(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        return QFile::encodeName(a) < QFile::encodeName(b);
    });
}

} // namespace

FileFacts ReadFileFacts(const QString& path)
{
    FileFacts facts;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &facts.Stat) != 0)
        RaiseError(vbErr::FileNotFound);
    facts.IsLink = S_ISLNK(facts.Stat.st_mode);
    struct stat target = facts.Stat;
    if (facts.IsLink && ::stat(native.constData(), &target) != 0)
        target = facts.Stat;
    facts.IsFolder = S_ISDIR(target.st_mode);
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    facts.Attributes = AttributesOf(name, facts.IsLink ? facts.Stat : target, facts.IsLink, facts.IsFolder);
    // The trash counts as a system folder, as the recycle bin does.
    if (facts.IsFolder && IsTrashFolder(path, name, target))
        facts.Attributes |= attr::System | attr::Hidden;
    return facts;
}

int GetAttr(const QString& path) { return ReadFileFacts(path).Attributes; }

QStringList ListFolderEntries(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        RaiseError(vbErr::PathNotFound);
    QStringList names;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.append(QFile::decodeName(e->d_name));
    }
    ::closedir(dir);
    SortListing(names);
    return names;
}

bool MatchesPattern(const QString& name, const QString& pattern)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    // Iterative wildcard match with one backtrack point for the last "*".
    qsizetype n = 0, p = 0, star = -1, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') ||
                                   pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            mark = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

void SetNormalAttributes(const QString& path, const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return;
    const mode_t wanted = S_ISDIR(st.st_mode) ? (S_IRUSR | S_IWUSR | S_IXUSR) : (S_IRUSR | S_IWUSR);
    if ((st.st_mode & wanted) == wanted)
        return;
    if (::chmod(QFile::encodeName(path).constData(), (st.st_mode & 07777 & ~(S_ISUID | S_ISGID)) | wanted) != 0)
        RaiseError(vbErr::PermissionDenied);
}
