#include "convert/ConversionRun.h"

#include "controls/ProgressBar.h"
#include "convert/BookArchive.h"
#include "convert/PDF.h"
#include "convert/Placement.h"
#include "convert/Provisioning.h"
#include "convert/modProcess.h"
#include "platform/AppInfo.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Events.h"
#include "platform/Process.h"
#include "convert/WorkFolder.h"
#include "util/FolderBrowsing.h"
#include "util/Main.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LongestMessageList = 20;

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
            const Installation& install, QSet<QString>& usedPrefixes)
        : host(host), r(r), runFolder(runFolder), destination(destination), install(install),
          usedPrefixes(usedPrefixes)
    {
    }

    void Convert(int32_t i, int32_t n, const QString& source, const QString& unavailable, int& pages, QString& reason)
    {
        QString folder, prefix, pdf;
        launch::CommandLine command;
        int32_t exitCode = 0;
        ProgressBar* bar = host.Bar();

        r.Step(124, [&] { host.KeepAlive(); });
        r.Step(126, [&] { host.BookStarted(i, n, source); });
        if (!unavailable.isEmpty()) {
            reason = unavailable;
            return;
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
            return;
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
            command = {ConverterProgram(runFolder), {source, pdf}, runFolder + QStringLiteral("/converter-errors.txt"), {}};
        });
        r.Step(138, [&] {
            ReserveErrorOutput(command.ErrorOutput);
            exitCode = ShellAndWait(command, 0, bar, bar ? bar->Text() : QString(),
                                    bar ? static_cast<int32_t>(std::nearbyint(bar->Value())) : 0, n,
                                    [&](int32_t polls) { host.Waiting(polls); }, install.PollInterval);
        });
        r.Step(140, [&] {
            if (IsExistingFile(pdf)) {
                // A book's own folder is made once there is something to put in it, and goes again
                // when it stays empty; one that cannot be made is named when the first image cannot
                // be placed.
                if (destination.FolderPerBook)
                    QDir().mkpath(folder);
                PageSettings settings;
                settings.Dpi = destination.Dpi;
                settings.Quality = destination.Quality;
                settings.PageRendered = [&](int page, int pageCount) { host.PageRendered(page, pageCount); };
                settings.WaitingForFolder = [&](const QString& held) { host.WaitingFor(held); };
                settings.Install = install;
                const PageImages images = destination.Cbz ? PDF_To_CBZ(pdf, runFolder, folder, prefix, settings)
                                                          : PDF_To_JPG(pdf, runFolder, folder, prefix, settings);
                reason = images.Failure;
                pages = images.Written;
                if (destination.FolderPerBook && !reason.isEmpty())
                    QDir().rmdir(folder);
            } else if (exitCode != 0) {
                QString why = LastErrorLine(command.ErrorOutput);
                if (why.isEmpty())
                    why = exitCode < 0 ? QStringLiteral("it could not be started")
                                       : QStringLiteral("exit status %1").arg(exitCode);
                reason = QStringLiteral("the converter failed: ") + why;
            }
            DeleteFileQuiet(command.ErrorOutput);
        });
    }

private:
    RunHost& host;
    StepRunner& r;
    QString runFolder;
    const RunDestination& destination;
    const Installation& install;
    QSet<QString>& usedPrefixes;
};

} // namespace

RunOutcome ConvertBooks(RunHost& host, const RunDestination& destination, StepRunner& r,
                        const Installation& install)
{
    RunOutcome outcome;
    std::unique_ptr<RunFolder> folder;
    QString unavailable = QStringLiteral("the work folder could not be made");
    QSet<QString> usedPrefixes;
    QStringList books;

    EndOnSignals();
    r.Step(108, [&] {
        QString work;
        try {
            work = install.WorkFolder.isEmpty() ? WorkFolder() : install.WorkFolder;
        } catch (const VbError& e) {
            unavailable += QStringLiteral(": ") + e.Description;
            throw;
        }
        // A run that died may have left a placement half done: it is rolled back before its
        // folder goes.
        folder = std::make_unique<RunFolder>(work, [&](const QString& held) { host.WaitingFor(held); }, RepairDeadRun);
        if (folder->Path().isEmpty()) {
            unavailable += QStringLiteral(": ") + folder->Failure();
            RaiseError(vbErr::PathFileAccess, {}, folder->Failure());
        }
        unavailable.clear();
    });
    if (unavailable.isEmpty())
        unavailable = ProvisionConverter(r, folder->Path(), install);
    if (unavailable.isEmpty() && !destination.BesideEachBook && destination.Folder.isEmpty())
        unavailable = QStringLiteral("no output folder was given");

    r.Step(122, [&] { books = host.Books(); });
    outcome.Books = static_cast<int32_t>(books.size());
    BookRun book(host, r, folder ? folder->Path() : QString(), destination, install, usedPrefixes);
    for (int32_t i = 1; i <= outcome.Books; ++i) {
        const QString& source = books[i - 1];
        QString reason;
        int pages = 0;
        book.Convert(i, outcome.Books, source, unavailable, pages, reason);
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

DestinationCheck CheckDestination(const QString& folder)
{
    DestinationCheck check;
    check.Exists = FolderExists(folder);
    if (!check.Exists)
        return check;
    QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".brindlework-check-XXXXXX")));
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        check.CannotWrite = QString::fromLocal8Bit(std::strerror(errno));
        return check;
    }
    ::close(fd);
    ::unlink(probe.constData());
    return check;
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

void ShowRunOutcome(const RunOutcome& outcome, Dialogs& dialogs)
{
    QString details;
    const QString text = NotConvertedMessage(outcome.Failures, outcome.Books, &details);
    if (details.isEmpty())
        MsgBox(dialogs, text);
    else
        dialogs.MsgBoxDetails(text, details, vb::OKOnly, AppInfo::Title());
}
