/*
 * Starts programs and opens files for ShellExecute, answering a code above 32 on success and a
 * small error code otherwise. An executable file runs directly through StartProcess, with its
 * parameter text split into an argument vector; other readable files and folders go to xdg-open
 * found on the PATH. Start turns the errors that StartProcess raises into these codes.
 * OpenWithDesktop hands a path to xdg-open and does not track the process.
 */
#include "platform/Shell.h"

#include "platform/Process.h"
#include "platform/VbError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Splits a parameter text into arguments: blanks separate, double quotes group.
QStringList SplitParameters(const QString& parameters)
{
    QStringList args;
    QString current;
    // `any` is set by a quote too, so `a "" b` gives three arguments, the middle one empty, and
    // `x"y z"` gives the single argument "xy z".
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

QString Unquoted(const QString& file)
{
    if (file.size() >= 2 && file.startsWith(QLatin1Char('"')) && file.endsWith(QLatin1Char('"')))
        return file.mid(1, file.size() - 2);
    return file;
}

// Only Path not found and Permission denied keep their own codes; any other raised error becomes
// `failure`, which is BadFormat for a program run directly and NoAssociation for xdg-open.
ShellStart Start(const launch::CommandLine& command, const QString& directory, int failure)
{
    try {
        return {shellResult::Opened, StartProcess(command, directory)};
    } catch (const VbError& e) {
        if (e.Number == vbErr::PathNotFound)
            return {shellResult::PathNotFound, 0};
        if (e.Number == vbErr::PermissionDenied)
            return {shellResult::AccessDenied, 0};
        return {failure, 0};
    }
}

} // namespace

ShellStart ShellExecute(const QString& file, const QString& parameters, const QString& directory)
{
    const QString path = Unquoted(file);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return {QFileInfo(info.absolutePath()).isDir() ? shellResult::FileNotFound : shellResult::PathNotFound, 0};
    if (!directory.isEmpty() && !QFileInfo(directory).isDir())
        return {shellResult::PathNotFound, 0};

    // A folder is not a file, so it skips this branch and goes to xdg-open even though folders are
    // usually executable.
    if (info.isFile() && info.isExecutable())
        return Start({info.absoluteFilePath(), SplitParameters(parameters), {}, {}}, directory, shellResult::BadFormat);
    if (!info.isReadable())
        return {shellResult::AccessDenied, 0};
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return {shellResult::NoAssociation, 0};
    return Start({opener, {info.absoluteFilePath()}, {}, {}}, directory, shellResult::NoAssociation);
}

void OpenWithDesktop(const QString& path)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        QProcess::startDetached(opener, {QFileInfo(Unquoted(path)).absoluteFilePath()}, QDir::rootPath());
}
