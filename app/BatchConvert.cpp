/*
 * Turns command-line paths into a list of books and converts them through the shared conversion
 * run, with a console host in place of the window. BatchBooks stats each path, walks folder trees
 * and has ReportUnscanned record what a scan cannot name. BatchConvert prints those as FAILED
 * lines, checks the destination, then runs ConvertBooks with a ConsoleRun, whose callbacks write
 * one result line per book to standard output and redraw a status line on standard error. Every
 * write goes through Print, whose per-stream flags stop output to a reader that has gone;
 * NameForLine escapes every name so each result stays on one line.
 */
#include "app/BatchConvert.h"

#include "convert/ConversionRun.h"
#include "filelist/AddFolder.h"
#include "filelist/BookExtensions.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Events.h"
#include "util/FolderBrowsing.h"
#include "util/Main.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Without a window there are no dialogs: nothing is asked, and an error report gives its
// description alone on the standard error (the book it concerns is named in its FAILED line).
constexpr Dialogs* NoWindow = nullptr;

// Whether a stream still takes output: once a reader has gone (EPIPE), nothing more is written to it.
bool stdoutOpen = true;
bool stderrOpen = true;

// Any stream other than stdout shares stderr's flag. Only EPIPE closes a stream for good; after
// any other write error the next write is still tried. EPIPE only arrives because BatchConvert
// ignores SIGPIPE, which would otherwise end the process.
void Print(std::FILE* to, const QString& text)
{
    bool& open = to == stdout ? stdoutOpen : stderrOpen;
    if (!open)
        return;
    if (std::fputs(text.toUtf8().constData(), to) < 0 || std::fflush(to) != 0)
        open = errno != EPIPE;
}

bool IsBook(const QString& path, const QStringList& extensions)
{
    // An empty extension list means every book format the converter reads.
    return HasBookExtension(path, extensions.isEmpty() ? BookExtensions() : extensions);
}

// Decoding replaces bad bytes with U+FFFD, so the round trip differs: a lone byte 0xFF comes back
// as three bytes and fails.
bool IsValidUtf8(const QByteArray& bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; }

// The path is encoded as the file system would be given it, then escaped.
QString Line(const QString& path) { return NameForLine(QFile::encodeName(path)); }

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

int32_t ProcessorsOnline()
{
    // sysconf answers -1 on error; the clamp turns that into 1 job, and 128 processors into
    // MostJobs, 64.
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return static_cast<int32_t>(std::clamp(online, 1L, static_cast<long>(MostJobs)));
}

// The run as the console drives it: the books found, one line for each as it ends, and on a
// terminal a status line that follows the book and the page being rendered.
class ConsoleRun final : public RunHost {
public:
    // Terminal decides whether a status line is drawn at all: piped or redirected standard error
    // gets only the result lines.
    ConsoleRun(const QStringList& books, int32_t jobs)
        : books(books), jobs(jobs), terminal(::isatty(STDERR_FILENO) == 1)
    {
        current = this;
        // However the program ends (Ctrl-C too), the status line is not left half-drawn.
        static const bool registered = [] {
            AddEndAction([] {
                if (current)
                    current->ClearStatus();
            });
            return true;
        }();
        (void)registered;
    }
    // Clearing before dropping current leaves no half-drawn status line behind a normal end
    // either.
    ~ConsoleRun() override
    {
        ClearStatus();
        current = nullptr;
    }
    QStringList Books() override { return books; }
    void KeepAlive() override {}
    // The console has no progress bar to update.
    ProgressBar* Bar() override { return nullptr; }
    int32_t Jobs() override { return jobs; }
    void BookStarted(int32_t i, int32_t n, const QString& source) override
    {
        // Fixed for the whole book, e.g. "[2/5] novel.epub: ", with each stage appended after it;
        // only the file name is shown, not the folder.
        status = QStringLiteral("[%1/%2] %3: ").arg(i).arg(n).arg(NameForLine(QFile::encodeName(GetFileName(source))));
        ShowStatus(QStringLiteral("converting"));
    }
    void PageRendered(int page, int pageCount) override
    {
        // A page count of zero or less means the total is not known, so only the page number is
        // shown.
        ShowStatus(pageCount > 0 ? QStringLiteral("page %1 of %2").arg(page).arg(pageCount)
                                 : QStringLiteral("page %1").arg(page));
    }
    void WaitingFor(const QString& folder) override
    {
        // The status line is erased first so the waiting message starts on a clean line.
        ClearStatus();
        Print(stderr, QStringLiteral("brindlework: waiting for %1, which another run is using\n").arg(Line(folder)));
    }
    void BookEnded(const QString& source, int pages, const QString& reason) override
    {
        ClearStatus();
        // An empty reason means the book converted.
        if (reason.isEmpty())
            Print(stdout, QStringLiteral("OK %1 -> %2 pages\n").arg(Line(source)).arg(pages));
        else
            Print(stdout, QStringLiteral("FAILED %1 - %2\n").arg(Line(source), reason));
    }

private:
    void ShowStatus(const QString& stage)
    {
        if (!terminal)
            return;
        // Carriage return plus erase-to-end-of-line with no newline: each stage overwrites the
        // last on the same line.
        Print(stderr, QStringLiteral("\r\033[K") + status + stage);
        shown = true;
    }
    void ClearStatus()
    {
        // Nothing is erased when nothing was drawn, so a non-terminal stream never receives the
        // escape sequence.
        if (shown)
            Print(stderr, QStringLiteral("\r\033[K"));
        shown = false;
    }

    // The run the end action reaches; each constructor takes it over and the destructor gives it
    // up.
    static inline ConsoleRun* current = nullptr;
    QStringList books;
    int32_t jobs;
    bool terminal;
    bool shown = false;
    QString status;
};

// What a scanned folder holds that the scan cannot name: the folder itself when it cannot be
// read, and books and folders whose names are not valid UTF-8.
void ReportUnscanned(const QString& folder, const QStringList& extensions, QStringList& skipped)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    // An unreadable folder is one skipped item carrying the system's reason, e.g. "permission
    // denied".
    if (dir == nullptr) {
        skipped.append(Line(folder) + QStringLiteral(" - ") + SystemReason(errno));
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Valid names are left to the scan itself; only names it cannot hold as text are reported
        // here.
        if (IsValidUtf8(name))
            continue;
        // Avoids a doubled separator when the folder path already ends with one.
        const QByteArray full = path.endsWith('/') ? path + name : path + '/' + name;
        struct stat st {};
        // lstat does not follow links: a link to a folder counts as a file here, and an entry that
        // has vanished is passed over.
        if (::lstat(full.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            skipped.append(NameForLine(full) + QStringLiteral(" - the folder's name is not valid UTF-8; not scanned"));
        else if (IsBook(QString::fromUtf8(name), extensions))
            skipped.append(NameForLine(full) + QStringLiteral(" - the name is not valid UTF-8"));
    }
    ::closedir(dir);
}

} // namespace

// Walks the bytes, copying plain ASCII, escaping control characters, and keeping a multi-byte
// sequence only when it is whole and valid: "a", 0xC3 0xA9, 0xFF gives "a", "é", "\xff".
QString NameForLine(const QByteArray& name)
{
    QByteArray out;
    // Two lowercase hex digits, padded: byte 7 gives "\x07".
    auto hex = [&](unsigned char c) { out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0'); };
    for (qsizetype i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            if (c == '\\')
                out += "\\\\";
            else if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else if (c == '\t')
                out += "\\t";
            else if (c < 0x20 || c == 0x7f)
                hex(c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // One whole, valid UTF-8 character is kept; any other byte is shown by its value.
        const qsizetype length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        const QByteArray character = length > 0 ? name.mid(i, length) : QByteArray();
        // The size test catches a sequence cut off at the end: 0xE2 0x82 as the last two bytes
        // yields two bytes where three are needed, so 0xE2 and then 0x82 are each shown as \xNN.
        if (length > 0 && character.size() == length && IsValidUtf8(character)) {
            out += character;
            i += length;
        } else {
            hex(c);
            ++i;
        }
    }
    return QString::fromUtf8(out);
}

// The seen set keeps each book's first place only, whether it is named directly, found in a
// folder, or both.
BatchItems BatchBooks(const QStringList& paths, const QStringList& extensions)
{
    StepRunner r(QStringLiteral("BatchConvert"), QStringLiteral("BatchBooks"), NoWindow);
    BatchItems items;
    QSet<QString> seen;
    auto add = [&](const QString& book) {
        if (!seen.contains(book)) {
            seen.insert(book);
            items.Books.append(book);
        }
    };
    auto skip = [&](const QString& path, const QString& reason) {
        items.Skipped.append(Line(path) + QStringLiteral(" - ") + reason);
    };
    for (const QString& path : paths) {
        struct stat st {};
        // stat follows links, so a link to a book or folder is taken as what it points to.
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            skip(path, errno == ENOENT ? QStringLiteral("no such file or folder") : SystemReason(errno));
        } else if (S_ISDIR(st.st_mode)) {
            // The scan list starts with the folder itself, ending in a separator; the call extends
            // it with the folders of the tree.
            QStringList FolderScanList{FolderWithSeparator(path)};
            r.Step(100, [&] { GetSubDirectories2016(FolderScanList, true, NoWindow); });
            // Every folder of the tree is checked before its files are gathered.
            for (const QString& folder : std::as_const(FolderScanList))
                ReportUnscanned(folder, extensions, items.Skipped);
            // Every file is listed and then filtered by extension, so letter case is left to
            // HasBookExtension.
            ForEachFolderFile(FolderScanList, QStringLiteral("*"), r, 102, [&](const QString& file) {
                if (IsBook(file, extensions))
                    add(file);
            });
        } else if (!S_ISREG(st.st_mode)) {
            skip(path, QStringLiteral("not a regular file"));
        } else if (::access(QFile::encodeName(path).constData(), R_OK) != 0) {
            skip(path, SystemReason(errno));
        } else {
            add(path);
        }
    }
    return items;
}

int BatchConvert(const BatchOptions& options, const QStringList& paths)
{
    // A reader that goes away (`| head`) stops the lines, not the run: the books still convert
    // and the run folder is still removed.
    std::signal(SIGPIPE, SIG_IGN);

    BatchItems items = BatchBooks(paths, options.Extensions);
    // Prepending puts each unusable name ahead of the scan's items, in reverse order: names A then
    // B print B's line first.
    for (const QByteArray& name : options.UnusableNames)
        items.Skipped.prepend(NameForLine(name) + QStringLiteral(" - the name is not valid UTF-8"));
    for (const QString& skipped : std::as_const(items.Skipped))
        Print(stdout, QStringLiteral("FAILED ") + skipped + QLatin1Char('\n'));
    // When items were skipped, their FAILED lines already explain the empty run, so the extra
    // message is left out; the status is 1 either way.
    if (items.Books.isEmpty()) {
        if (items.Skipped.isEmpty())
            Print(stderr, QStringLiteral("brindlework: no books (%1) were found\n")
                              .arg((options.Extensions.isEmpty() ? BookExtensions() : options.Extensions)
                                       .join(QStringLiteral(", "))));
        return 1;
    }
    RunDestination destination;
    destination.BesideEachBook = options.Beside;
    // An empty To means the folder the program was started in.
    destination.Folder = options.To.isEmpty() ? QDir::currentPath() : options.To;
    destination.FolderPerBook = options.FolderPerBook;
    destination.Cbz = options.Cbz;
    destination.Dpi = options.Dpi.value_or(DefaultPageDpi);
    destination.Quality = options.Quality.value_or(DefaultJpegQuality);
    // Books written beside each source need no single folder, so only the shared destination is
    // made and checked up front.
    if (!destination.BesideEachBook) {
        // mkpath's own result is not used; CheckDestination decides whether the folder can be
        // used.
        QDir().mkpath(destination.Folder);
        const DestinationCheck check = CheckDestination(destination.Folder);
        if (!check.Usable()) {
            Print(stderr, QStringLiteral("brindlework: cannot write into the folder %1: %2\n")
                              .arg(Line(destination.Folder),
                                   check.Exists ? check.CannotWrite : QStringLiteral("no such folder")));
            return 2;
        }
    }

    StepRunner r(QStringLiteral("BatchConvert"), QStringLiteral("BatchConvert"), NoWindow);
    RunOutcome outcome;
    {
        // The braces end the ConsoleRun before the exit status is worked out, so its destructor
        // clears the status line first.
        ConsoleRun host(items.Books, options.Jobs.value_or(ProcessorsOnline()));
        outcome = ConvertBooks(host, destination, r, Installation{.Dialogs = NoWindow});
    }
    // A run that stops early, converting fewer books than were found, also yields 1, even with no
    // failures reported.
    return outcome.Failures.isEmpty() && items.Skipped.isEmpty() && outcome.Books == items.Books.size() ? 0 : 1;
}
