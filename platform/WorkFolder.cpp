/*
 * Picks the folder a run works in: TEMP when it names an existing folder owned by the user that
 * group and others cannot write, otherwise a brindlework folder under the cache folder. That
 * folder is created, checked and narrowed to owner-only access, raising an error when this cannot
 * be done.
 */
#include "platform/WorkFolder.h"

#include "platform/VbError.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsPrivateFolder(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

QString WorkFolder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    if (!temp.isEmpty() && IsPrivateFolder(temp))
        return temp;

    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/brindlework");
    const QByteArray native = QFile::encodeName(folder);
    QDir().mkpath(cache);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        RaiseError(vbErr::PathNotFound);
    struct stat st {};
    // lstat does not follow links, so a symbolic link or a plain file standing where the folder
    // should be is refused here rather than used.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        RaiseError(vbErr::PermissionDenied);
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        RaiseError(vbErr::PermissionDenied);
    return folder;
}
