#include "convert/ConversionRun.h"

#include "controls/ProgressBar.h"
#include "convert/BookArchive.h"
#include "convert/PDF.h"
#include "convert/Provisioning.h"
#include "convert/modProcess.h"
#include "platform/AppInfo.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Events.h"
#include "platform/Process.h"
#include "platform/WorkFolder.h"
#include "util/FolderBrowsing.h"
#include "util/Main.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LongestMessageList = 20;

// The last non-empty line a program wrote to its error output file.
QString LastLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QByteArray line = it->trimmed();
        if (!line.isEmpty())
            return QString::fromUtf8(line);
    }
    return {};
}

// `text` cut to at most `bytes` bytes of UTF-8, on a character boundary.
QString FitBytes(QString text, int bytes)
{
    while (QFile::encodeName(text).size() > bytes) {
        text.chop(1);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// The image name prefix for a book: its stem (shortened so the image names fit the name limit),
// with " (2)", " (3)", ... when an earlier book of this run already wrote images under that
// prefix into the same folder.
QString UniquePrefix(QSet<QString>& used, const QString& folder, const QString& stem)
{
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    QString prefix = FitBytes(stem, LongestPrefixBytes);
    for (int k = 2; used.contains(base + prefix); ++k) {
        const QString suffix = QStringLiteral(" (%1)").arg(k);
        prefix = FitBytes(stem, LongestPrefixBytes - static_cast<int>(suffix.size())) + suffix;
    }
    used.insert(base + prefix);
    return prefix;
}

// True when `path` names something other than a regular file (a FIFO, a device, a folder).
bool IsIrregularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// One book: steps 124 to 140. Answers "" when it was converted, otherwise why not.
class BookRun {
public:
    BookRun(RunHost& host, StepRunner& r, const QString& runFolder, const RunDestination& destination,
            QSet<QString>& usedPrefixes)
        : host(host), r(r), runFolder(runFolder), destination(destination), usedPrefixes(usedPrefixes)
    {
    }

    // False when position i could not be read (it is skipped, nothing is said of it).
    bool Convert(int32_t i, int32_t n, const QString& unavailable, QString& source, int& pages, QString& reason)
    {
        QString folder, prefix, pdf;
        CommandLine command;
        int32_t exitCode = 0;
        bool haveSource = false;
        ProgressBar* bar = host.Bar();

        r.Step(124, [&] { host.KeepAlive(); });
        r.Step(126, [&] {
            source = host.Book(i);
            haveSource = true;
        });
        if (!haveSource)
            return false;
        if (!unavailable.isEmpty()) {
            reason = unavailable;
            return true;
        }
        r.Step(128, [&] {
            if (bar)
                bar->SetValue(static_cast<double>(i) / n * 100);
        });
        r.Step(130, [&] {
            if (bar)
                bar->SetText(QStringLiteral("Processing: ") + GetFileName(source));
        });
        r.Step(132, [&] { DoEvents(); });
        if (IsIrregularFile(source)) {
            reason = QStringLiteral("not a regular file");
            return true;
        }
        reason = QStringLiteral("no PDF was written");
        r.Step(134, [&] {
            folder = destination.BesideEachBook ? GetFolderPath(source)
                                                : CollapseBackslashes(destination.Folder + QLatin1Char('/'));
            prefix = UniquePrefix(usedPrefixes, folder, StripExtension(GetFileName(source)));
            if (destination.FolderPerBook)
                folder += prefix + QLatin1Char('/');
            // The intermediate PDF stays in the run folder: a user's own PDF is never touched.
            pdf = runFolder + QStringLiteral("/converted.pdf");
            DeleteFileQuiet(pdf);
        });
        r.Step(136, [&] {
            command = {ConverterProgram(runFolder), {source, pdf}, runFolder + QStringLiteral("/converter-errors.txt")};
        });
        r.Step(138, [&] {
            exitCode = ShellAndWait(command, 0, bar, bar ? bar->Text() : QString(),
                                    bar ? static_cast<int32_t>(std::nearbyint(bar->Value())) : 0, n);
        });
        r.Step(140, [&] {
            if (IsExistingFile(pdf)) {
                // A book's own folder is made once there is something to put in it, and goes again
                // when it stays empty; one that cannot be made is named when the first image cannot
                // be placed.
                if (destination.FolderPerBook)
                    QDir().mkpath(folder);
                const PageImages images = destination.Cbz ? PDF_To_CBZ(pdf, runFolder, folder, prefix)
                                                          : PDF_To_JPG(pdf, runFolder, folder, prefix);
                reason = images.Failure;
                pages = images.Written;
                if (destination.FolderPerBook && !reason.isEmpty())
                    QDir().rmdir(folder);
            } else if (exitCode != 0) {
                QString why = LastLine(command.ErrorOutput);
                if (why.isEmpty())
                    why = exitCode < 0 ? QStringLiteral("it could not be started")
                                       : QStringLiteral("exit status %1").arg(exitCode);
                reason = QStringLiteral("the converter failed: ") + why;
            }
            DeleteFileQuiet(command.ErrorOutput);
        });
        return true;
    }

private:
    RunHost& host;
    StepRunner& r;
    QString runFolder;
    const RunDestination& destination;
    QSet<QString>& usedPrefixes;
};

} // namespace

RunOutcome ConvertBooks(RunHost& host, const RunDestination& destination, StepRunner& r)
{
    RunOutcome outcome;
    std::unique_ptr<RunFolder> folder;
    QString unavailable = QStringLiteral("the work folder could not be made");
    QSet<QString> usedPrefixes;

    EndOnSignals();
    r.Step(108, [&] {
        folder = std::make_unique<RunFolder>(WorkFolder());
        if (folder->Path().isEmpty()) {
            unavailable += QStringLiteral(": ") + folder->Failure();
            RaiseError(vbErr::PathFileAccess, {}, folder->Failure());
        }
        unavailable.clear();
        host.RunFolderMade(folder->Path());
    });
    if (unavailable.isEmpty())
        unavailable = ProvisionConverter(r, folder->Path());
    if (unavailable.isEmpty() && !destination.BesideEachBook && destination.Folder.isEmpty())
        unavailable = QStringLiteral("no output folder was given");

    r.Step(122, [&] { outcome.Books = host.BookCount(); });
    BookRun book(host, r, folder ? folder->Path() : QString(), destination, usedPrefixes);
    for (int32_t i = 1; i <= outcome.Books; ++i) {
        QString source, reason;
        int pages = 0;
        if (!book.Convert(i, outcome.Books, unavailable, source, pages, reason))
            continue;
        host.BookEnded(source, pages, reason);
        if (!reason.isEmpty())
            outcome.Failures.append(source + QStringLiteral(" - ") + reason);
    }
    r.Step(142, [&] { folder.reset(); });
    return outcome;
}

QString AbsoluteOutputFolder(const QString& typed)
{
    if (typed.isEmpty())
        return {};
    return QDir(StartFolder()).absoluteFilePath(typed);
}

bool IsWritableFolder(const QString& folder)
{
    return FolderExists(folder) && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString NotConvertedMessage(const QStringList& failures, int total, QString* details)
{
    if (details)
        details->clear();
    if (failures.isEmpty())
        return QStringLiteral("Done.");
    QString text = QStringLiteral("Done.\n\nNot converted (%1 of %2):\n").arg(failures.size()).arg(total) +
                   failures.mid(0, LongestMessageList).join(QLatin1Char('\n'));
    if (failures.size() > LongestMessageList) {
        text += QStringLiteral("\n... and %1 more").arg(failures.size() - LongestMessageList);
        if (details)
            *details = failures.join(QLatin1Char('\n'));
    }
    return text;
}

void ShowRunOutcome(const RunOutcome& outcome)
{
    QString details;
    const QString text = NotConvertedMessage(outcome.Failures, outcome.Books, &details);
    if (details.isEmpty())
        MsgBox(text);
    else
        CurrentDialogs().MsgBoxDetails(text, details, vb::OKOnly, AppInfo::Title());
}
