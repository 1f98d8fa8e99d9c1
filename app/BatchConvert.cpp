#include "app/BatchConvert.h"

#include "convert/ConversionRun.h"
#include "convert/ImageOptions.h"
#include "filelist/AddFolder.h"
#include "filelist/BookExtensions.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "util/FolderBrowsing.h"
#include "util/Main.h"

#include <QDir>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int ProgressInterval = 250; // milliseconds

void Print(std::FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

// Without a window, a message (an error report, say) goes to standard error and needs no answer.
class ConsoleDialogs final : public Dialogs {
public:
    int MsgBox(const QString& prompt, int buttons, const QString&) override
    {
        Print(stderr, QStringLiteral("brindlework: ") + ShownText(prompt) + QLatin1Char('\n'));
        return (buttons & vb::YesNo) == vb::YesNo ? vb::No : vb::OK;
    }
    QString InputBox(const QString&, const QString&, const QString&) override { return {}; }
    QString BrowseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString OpenFiles(QWidget*, const QString&, const QString&, int) override { return {}; }
};

// The run as the console drives it: the books found, one line for each as it ends, and on a
// terminal a status line that follows the book and the page being rendered.
class ConsoleRun final : public RunHost {
public:
    explicit ConsoleRun(const QStringList& books) : books(books), terminal(::isatty(STDERR_FILENO) == 1)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ShowStatus(); });
    }
    int32_t BookCount() override { return static_cast<int32_t>(books.size()); }
    QString Book(int32_t i) override
    {
        current = i;
        ShowStatus();
        return books[i - 1];
    }
    void KeepAlive() override {}
    ProgressBar* Bar() override { return nullptr; }
    void RunFolderMade(const QString& path) override
    {
        runFolder = path;
        if (terminal)
            timer.start(ProgressInterval);
    }
    void BookEnded(const QString& source, int pages, const QString& reason) override
    {
        ClearStatus();
        if (reason.isEmpty())
            Print(stdout, QStringLiteral("OK %1 -> %2 pages\n").arg(source).arg(pages));
        else
            Print(stdout, QStringLiteral("FAILED %1 - %2\n").arg(source, reason));
    }
    ~ConsoleRun() override { ClearStatus(); }

private:
    // "[2/5] name.mobi: converting", then "[2/5] name.mobi: page 12" while the page script runs.
    void ShowStatus()
    {
        if (!terminal || current < 1)
            return;
        QString stage = QStringLiteral("converting");
        const QString ps = runFolder + QStringLiteral("/ps");
        if (!runFolder.isEmpty() && IsExistingFile(ps + QStringLiteral("/current.pdf"))) {
            const int done = static_cast<int>(ListFolderFiles(ps, QStringLiteral("current-*.jpg")).size());
            stage = QStringLiteral("page %1").arg(done + 1);
        }
        Print(stderr, QStringLiteral("\r\033[K[%1/%2] %3: %4")
                          .arg(current)
                          .arg(books.size())
                          .arg(GetFileName(books[current - 1]), stage));
        shown = true;
    }
    void ClearStatus()
    {
        if (shown)
            Print(stderr, QStringLiteral("\r\033[K"));
        shown = false;
    }

    QStringList books;
    bool terminal;
    bool shown = false;
    int32_t current = 0;
    QString runFolder;
    QTimer timer;
};

} // namespace

QStringList BatchBooks(const QStringList& paths, QString* missing, const QStringList& extensions)
{
    StepRunner r(QStringLiteral("BatchConvert"), QStringLiteral("BatchBooks"));
    QStringList books;
    QSet<QString> seen;
    auto add = [&](const QString& book) {
        if (!seen.contains(book)) {
            seen.insert(book);
            books.append(book);
        }
    };
    for (const QString& path : paths) {
        if (FolderExists(path)) {
            QStringList FolderScanList{FolderWithSeparator(path)};
            r.Step(100, [&] { GetSubDirectories2016(FolderScanList, true); });
            ForEachFolderFile(FolderScanList, QStringLiteral("*"), r, 102, [&](const QString& file) {
                if (HasBookExtension(file, extensions.isEmpty() ? BookExtensions() : extensions))
                    add(file);
            });
        } else if (IsExistingFile(path)) {
            add(path);
        } else if (missing && missing->isEmpty()) {
            *missing = path;
        }
    }
    return books;
}

int BatchConvert(const BatchOptions& options, const QStringList& paths)
{
    ConsoleDialogs dialogs;
    SetDialogs(&dialogs);
    struct RestoreDialogs {
        ~RestoreDialogs() { SetDialogs(nullptr); }
    } restore;

    QString missing;
    const QStringList books = BatchBooks(paths, &missing, options.Extensions);
    if (!missing.isEmpty()) {
        Print(stderr, QStringLiteral("brindlework: no such file or folder: '%1'\n").arg(missing));
        return 2;
    }
    if (books.isEmpty()) {
        Print(stderr, QStringLiteral("brindlework: no books (%1) were found\n")
                          .arg((options.Extensions.isEmpty() ? BookExtensions() : options.Extensions).join(QStringLiteral(", "))));
        return 1;
    }
    RunDestination destination;
    destination.BesideEachBook = options.Beside;
    destination.Folder = options.To.isEmpty() ? QDir::currentPath() : options.To;
    destination.FolderPerBook = options.FolderPerBook;
    destination.Cbz = options.Cbz;
    if (!destination.BesideEachBook) {
        QDir().mkpath(destination.Folder);
        if (!IsWritableFolder(destination.Folder)) {
            Print(stderr, QStringLiteral("brindlework: cannot write into the folder '%1'\n").arg(destination.Folder));
            return 2;
        }
    }
    if (options.Dpi)
        SetPageDpi(*options.Dpi);
    if (options.Quality)
        SetJpegQuality(*options.Quality);

    StepRunner r(QStringLiteral("BatchConvert"), QStringLiteral("BatchConvert"));
    ConsoleRun host(books);
    const RunOutcome outcome = ConvertBooks(host, destination, r);
    return outcome.Failures.isEmpty() && outcome.Books == books.size() ? 0 : 1;
}
