/*
 * Gives each test a private temporary folder, with helpers that write files and make folders at
 * relative paths and create the parents first. The destructor restores owner read, write and
 * execute bits on every entry that is not a link, so the QTemporaryDir member can then delete the
 * whole tree.
 */
#include "support/TestFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TestFolder::TestFolder() : dir(QDir::tempPath() + QStringLiteral("/brindle-case-XXXXXX")) {}

TestFolder::~TestFolder()
{
    // Make everything writable again so that the temporary folder can go.
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Links are skipped because setting permissions on a link follows it to its target.
        if (!QFileInfo(path).isSymLink())
            QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::ReadOwner |
                                            QFile::ExeOwner);
    }
}

QString TestFolder::WriteFile(const QString& relative, const QByteArray& content) const
{
    const QString path = *this / relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

QString TestFolder::MakeFolder(const QString& relative) const
{
    const QString path = *this / relative;
    QDir().mkpath(path);
    return path;
}
