#include "platform/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

QStringList SplitParameters(const QString& parameters)
{
    QStringList args;
    QString current;
    bool quoted = false, any = false;
    for (const QChar c : parameters) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (any)
                args.append(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args.append(current);
    return args;
}

int ShellExecute(const QString& file, const QString& parameters, const QString& directory)
{
    QString path = file;
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    const QFileInfo info(path);
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? shellResult::FileNotFound : shellResult::PathNotFound;
    const QString workDir = QFileInfo(directory).isDir() ? directory : QDir::rootPath();

    if (info.isFile() && info.isExecutable()) {
        if (::access(QFile::encodeName(path).constData(), X_OK) != 0)
            return shellResult::AccessDenied;
        return QProcess::startDetached(info.absoluteFilePath(), SplitParameters(parameters), workDir)
                   ? shellResult::Opened
                   : shellResult::BadFormat;
    }
    if (!info.isReadable())
        return shellResult::AccessDenied;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return shellResult::NoAssociation;
    return QProcess::startDetached(opener, {info.absoluteFilePath()}, workDir) ? shellResult::Opened
                                                                                : shellResult::NoAssociation;
}

void OpenWithDesktop(const QString& path) { ShellExecute(path, QString(), QDir::rootPath()); }
