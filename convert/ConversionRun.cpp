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

#include <algorithm>
#include <vector>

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

// The folder of the run folder where book slot `slot` (from 1) works: its PDF, its copy of ps, its
// converter's words. A slot serves one book at a time.
QString SlotFolder(const QString& runFolder, int slot) { return runFolder + QStringLiteral("/book-%1").arg(slot); }

// A run folder left by a run that died: the placement it had in progress in any of its slots is
// rolled back.
void RepairDeadSlots(const QString& runFolder)
{
    RepairDeadRun(runFolder);
    for (const QString& slot : QDir(runFolder).entryList({QStringLiteral("book-*")}, QDir::Dirs | QDir::NoSymLinks))
        RepairDeadRun(runFolder + QLatin1Char('/') + slot);
}

// One book of the run, from its start to its line.
struct Book {
    enum class Stage { Waiting, Converting, Converted, Rendering, Ended };
    int32_t Index = 0; // from 1
    QString Source;
    Stage At = Stage::Waiting;
    int Slot = 0; // held from the converter's start to the book's end; 0 for none
    QString Folder, Prefix, Pdf;
    launch::CommandLine Converter;
    pid_t Process = 0; // the converter or the page script while it runs
    bool Shown = false;
    // The bar as the book was shown, and the converter's poll intervals since then.
    QString BarText;
    int32_t BarValue = 0;
    int32_t Polls = 0;
    std::unique_ptr<PageImageStage> Pages;
    int Rendered = 0, PageCount = 0;
    int Written = 0;
    QString Reason;
};

// The books of a run, steps 124 to 140 for each. Up to host.Jobs() books work at once, each in a
// slot of the run folder, and a slot goes to the next book as soon as its book ends; books start
// in list order, so that a name's " (2)" goes to the later book as it would one at a time. They
// are shown (the bar, the console's status line) and their ends told in list order: a book that
// ends early waits until every book before it has ended. Placement
// happens here, on this thread, one book at a time.
class BookRun {
public:
    BookRun(RunHost& host, StepRunner& r, const QString& runFolder, const RunDestination& destination,
            const QString& unavailable, const QStringList& sources, const Installation& install)
        : host(host), r(r), runFolder(runFolder), destination(destination), install(install), unavailable(unavailable),
          books(static_cast<size_t>(sources.size())), slotsBusy(static_cast<size_t>(std::max(host.Jobs(), 1)), false),
          rendersAhead(host.RendersAhead()), bar(host.Bar())
    {
        for (size_t k = 0; k < books.size(); ++k) {
            books[k].Index = static_cast<int32_t>(k + 1);
            books[k].Source = sources[static_cast<qsizetype>(k)];
        }
    }

    void Run(RunOutcome& outcome)
    {
        size_t front = 0, next = 0;
        while (front < books.size()) {
            Book& shown = books[front];
            if (!shown.Shown)
                Show(shown);
            // A book starts when a slot is free; later books may end before the shown one, and
            // wait for it with their lines. None starts past a shown book that has ended (one that
            // could not even start), so that one job is exactly one book after the other.
            while (next < books.size() && FreeSlot() > 0 && shown.At != Book::Stage::Ended)
                Launch(books[next++]);
            for (size_t k = front; k < next; ++k)
                if (books[k].At == Book::Stage::Converted && (rendersAhead || k == front))
                    StartPages(books[k]);
            if (shown.At == Book::Stage::Ended) {
                host.BookEnded(shown.Source, shown.Written, shown.Reason);
                if (!shown.Reason.isEmpty())
                    outcome.Failures.append(shown.Source + QStringLiteral(" - ") + shown.Reason);
                shown.Pages.reset();
                ++front;
                continue;
            }
            WaitForAny(front, next);
        }
    }

private:
    // The first free slot (from 1), or 0.
    int FreeSlot() const
    {
        const auto it = std::find(slotsBusy.cbegin(), slotsBusy.cend(), false);
        return it == slotsBusy.cend() ? 0 : static_cast<int>(it - slotsBusy.cbegin()) + 1;
    }

    void End(Book& book)
    {
        if (book.Slot > 0)
            slotsBusy[static_cast<size_t>(book.Slot - 1)] = false;
        book.Slot = 0;
        book.Process = 0;
        book.At = Book::Stage::Ended;
    }

    // The book is the first of the list not yet ended: the bar and the host follow it now.
    void Show(Book& book)
    {
        book.Shown = true;
        const int32_t n = static_cast<int32_t>(books.size());
        r.Step(124, [&] { host.KeepAlive(); });
        r.Step(126, [&] { host.BookStarted(book.Index, n, book.Source); });
        if (!unavailable.isEmpty())
            return;
        r.Step(128, [&] {
            if (bar)
                bar->SetValue(static_cast<double>(book.Index) / n * 100);
        });
        r.Step(130, [&] {
            if (bar)
                bar->SetText(QStringLiteral("Processing: ") + GetFileName(book.Source));
        });
        r.Step(132, [&] { DoEvents(); });
        if (bar) {
            book.BarText = bar->Text();
            book.BarValue = static_cast<int32_t>(std::nearbyint(bar->Value()));
        }
        // Pages this book rendered while an earlier one was shown.
        if (book.Rendered > 0)
            host.PageRendered(book.Rendered, book.PageCount);
    }

    // Starts the book's converter in a free slot, or ends the book when it cannot be converted.
    void Launch(Book& book)
    {
        if (!unavailable.isEmpty()) {
            book.Reason = unavailable;
            End(book);
            return;
        }
        if (IsIrregularFile(book.Source)) {
            book.Reason = QStringLiteral("not a regular file");
            End(book);
            return;
        }
        book.Slot = FreeSlot();
        slotsBusy[static_cast<size_t>(book.Slot - 1)] = true;
        const QString slot = SlotFolder(runFolder, book.Slot);
        QDir().mkpath(slot);
        book.Reason = QStringLiteral("no PDF was written");
        r.Step(134, [&] {
            book.Folder = destination.BesideEachBook ? GetFolderPath(book.Source)
                                                     : CollapseBackslashes(destination.Folder + QLatin1Char('/'));
            book.Prefix = UniquePrefix(usedPrefixes, book.Folder, StripExtension(GetFileName(book.Source)));
            if (destination.FolderPerBook)
                book.Folder += book.Prefix + QLatin1Char('/');
            // The intermediate PDF stays in the run folder: a user's own PDF is never touched.
            book.Pdf = slot + QStringLiteral("/converted.pdf");
            DeleteFileQuiet(book.Pdf);
        });
        r.Step(136, [&] {
            book.Converter = {ConverterProgram(runFolder), {book.Source, book.Pdf},
                              slot + QStringLiteral("/converter-errors.txt"), {}};
        });
        book.At = Book::Stage::Converting;
        int32_t exitCode = 0;
        r.Step(138, [&] {
            ReserveErrorOutput(book.Converter.ErrorOutput);
            try {
                book.Process = StartProcess(book.Converter);
            } catch (const VbError& e) {
                exitCode = modProcess::StartErrorResult(e.Number);
            }
        });
        if (book.Process <= 0)
            ConverterEnded(book, exitCode);
    }

    void ConverterEnded(Book& book, int32_t exitCode)
    {
        book.Process = 0;
        book.At = Book::Stage::Converted;
        if (book.Shown && bar && book.Polls > 0)
            bar->SetText(book.BarText.isEmpty() ? QStringLiteral("Progress Bar") : book.BarText);
        if (IsExistingFile(book.Pdf))
            return; // its pages next, when its turn to render comes
        if (exitCode != 0) {
            QString why = LastErrorLine(book.Converter.ErrorOutput);
            if (why.isEmpty())
                why = exitCode < 0 ? QStringLiteral("it could not be started") : QStringLiteral("exit status %1").arg(exitCode);
            book.Reason = QStringLiteral("the converter failed: ") + why;
        }
        DeleteFileQuiet(book.Converter.ErrorOutput);
        End(book);
    }

    void StartPages(Book& book)
    {
        book.At = Book::Stage::Rendering;
        r.Step(140, [&] {
            // A book's own folder is made once there is something to put in it, and goes again
            // when it stays empty; one that cannot be made is named when the first image cannot
            // be placed.
            if (destination.FolderPerBook)
                QDir().mkpath(book.Folder);
            PageSettings settings;
            settings.Dpi = destination.Dpi;
            settings.Quality = destination.Quality;
            settings.PageRendered = [this, &book](int page, int pageCount) {
                book.Rendered = page;
                book.PageCount = pageCount;
                if (book.Shown)
                    host.PageRendered(page, pageCount);
            };
            settings.WaitingForFolder = [this](const QString& held) { host.WaitingFor(held); };
            settings.Install = install;
            const QString slot = SlotFolder(runFolder, book.Slot);
            book.Pages = std::make_unique<PageImageStage>(
                book.Pdf, slot, destination.Cbz ? BookArchivePages(slot) : book.Folder, book.Prefix, settings);
            book.Process = book.Pages->Start();
        });
        if (book.Process <= 0)
            PagesEnded(book, 0);
    }

    void PagesEnded(Book& book, int32_t exitCode)
    {
        book.Process = 0;
        r.Step(140, [&] {
            if (book.Pages) {
                PageImages images = book.Pages->Finish(exitCode);
                if (destination.Cbz)
                    images = PackBookArchive(images, BookArchivePages(SlotFolder(runFolder, book.Slot)), book.Folder,
                                             book.Prefix);
                book.Reason = images.Failure;
                book.Written = images.Written;
            }
            if (destination.FolderPerBook && !book.Reason.isEmpty())
                QDir().rmdir(book.Folder);
            DeleteFileQuiet(book.Converter.ErrorOutput);
        });
        End(book);
    }

    // Waits one poll interval at most, cut short when a converter or page script ends, and takes
    // every book whose program has ended on to its next stage.
    void WaitForAny(size_t front, size_t next)
    {
        QList<pid_t> running;
        for (size_t k = front; k < next; ++k)
            if (books[k].Process > 0)
                running.append(books[k].Process);
        if (!running.isEmpty() && !WaitForAnyProcessEnd(running, install.PollInterval)) {
            // A whole interval passed: the shown book's converter counts it, as a lone wait does.
            Book& shown = books[front];
            if (shown.At == Book::Stage::Converting && shown.Process > 0) {
                ++shown.Polls;
                host.Waiting(shown.Polls);
                if (bar) {
                    DoEvents();
                    modProcess::ShowPollsOnBar(bar, shown.BarText, shown.BarValue, static_cast<int32_t>(books.size()),
                                               shown.Polls);
                }
            }
            DoEvents();
        }
        for (size_t k = front; k < next; ++k) {
            Book& book = books[k];
            if (book.Process <= 0)
                continue;
            const int32_t exitCode = GetExitCodeProcess(book.Process).value_or(0);
            if (book.At == Book::Stage::Rendering)
                book.Pages->Poll();
            if (exitCode == StillActive)
                continue;
            if (book.At == Book::Stage::Converting)
                ConverterEnded(book, exitCode);
            else
                PagesEnded(book, exitCode);
        }
    }

    RunHost& host;
    StepRunner& r;
    QString runFolder;
    const RunDestination& destination;
    const Installation& install;
    QString unavailable;
    std::vector<Book> books;
    std::vector<bool> slotsBusy;
    bool rendersAhead;
    ProgressBar* bar;
    QSet<QString> usedPrefixes;
};

} // namespace

RunOutcome ConvertBooks(RunHost& host, const RunDestination& destination, StepRunner& r,
                        const Installation& install)
{
    RunOutcome outcome;
    std::unique_ptr<RunFolder> folder;
    QString unavailable = QStringLiteral("the work folder could not be made");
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
        folder = std::make_unique<RunFolder>(work, [&](const QString& held) { host.WaitingFor(held); },
                                             RepairDeadSlots);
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
    BookRun(host, r, folder ? folder->Path() : QString(), destination, unavailable, books, install).Run(outcome);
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
