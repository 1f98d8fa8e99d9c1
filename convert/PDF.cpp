#include "convert/PDF.h"

#include "convert/Placement.h"
#include "convert/modProcess.h"
#include "platform/ErrorReport.h"
#include "platform/Events.h"
#include "platform/Pointer.h"
#include "platform/VbError.h"
#include "util/FileAttributes.h"
#include "util/FileWrite.h"
#include "util/FolderBrowsing.h"
#include "util/Main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Copies a file into the run folder over whatever stands at `to`, keeping its permission bits.
// The run folder is scratch that goes with the run, so the copy is not forced to the disk.
void CopyFile(const QString& from, const QString& to)
{
    if (CopyIntoPlace(from, to).Failed())
        RaiseError(PathExists(from) ? vbErr::PathFileAccess : vbErr::FileNotFound);
}

// Copies the folder `from` into `to` (created when missing), replacing files already there.
void CopyFolder(const QString& from, const QString& to)
{
    if (!FolderExists(from))
        RaiseError(vbErr::PathNotFound);
    QDir().mkpath(to);
    for (const QString& name : ListFolderEntries(from)) {
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        if (FolderExists(source))
            CopyFolder(source, target);
        else
            CopyFile(source, target);
    }
}

// Waits, letting the window work, until the file at `path` is gone, for at most the
// installation's page wait limit. Answers whether it went.
bool WaitForFileToGo(const QString& path, const Installation& install)
{
    QElapsedTimer waited;
    waited.start();
    while (IsExistingFile(path)) {
        if (waited.elapsed() >= install.PageWaitLimit)
            return false;
        DoEvents();
        Sleep(install.PollInterval);
    }
    return true;
}

void DeleteImages(const QString& work)
{
    for (const QString& name : ListFolderFiles(work, QStringLiteral("current*.jpg")))
        DeleteFileQuiet(work + QLatin1Char('/') + name);
}

} // namespace

// Follows the renderer's work while the script runs: the pages done so far, and the page count
// once the renderer has written it (current.count).
class PageWatch {
public:
    PageWatch(const QString& work, const PageSettings& settings) : work(work), settings(settings) {}
    void Poll()
    {
        if (!settings.PageRendered)
            return;
        if (count == 0)
            count = QString::fromLatin1(ReadCount()).trimmed().toInt();
        const int done =
            static_cast<int>(QDir(work).entryList({QStringLiteral("current-*.jpg")}, QDir::Files, QDir::NoSort).size());
        if (done > shown) {
            shown = done;
            settings.PageRendered(done, count);
        }
    }

private:
    QByteArray ReadCount() const
    {
        QFile f(work + QStringLiteral("/current.count"));
        return f.open(QIODevice::ReadOnly) ? f.read(32) : QByteArray();
    }
    QString work;
    const PageSettings& settings;
    int count = 0;
    int shown = 0;
};

QString PlaceImage(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::rename(source.constData(), target.constData()) == 0)
        return {};
    if (errno != EXDEV)
        return SystemReason(errno);
    if (const FileWrite copy = CopyIntoPlace(from, to); copy.Failed())
        return copy.Reason();
    ::unlink(source.constData());
    return {};
}


QString PageImageName(const QString& prefix, int page, int pageCount)
{
    const int width = pageCount >= 1000 ? static_cast<int>(QString::number(pageCount).size()) : 3;
    return prefix + QStringLiteral("-%1.jpg").arg(page, width, 10, QLatin1Char('0'));
}

PageImageStage::PageImageStage(const QString& pdfPath, const QString& runFolder, const QString& destinationFolder,
                               const QString& prefix, const PageSettings& settings)
    : r(QStringLiteral("PDF"), QStringLiteral("PDF_To_JPG"), settings.Install.Dialogs), pdfPath(pdfPath), runFolder(runFolder),
      destinationFolder(destinationFolder), prefix(prefix), settings(settings),
      work(runFolder + QStringLiteral("/ps")), current(work + QStringLiteral("/current.pdf")),
      errors(runFolder + QStringLiteral("/page-script-errors.txt")), watch(std::make_unique<PageWatch>(work, this->settings))
{
}

PageImageStage::~PageImageStage() = default;

pid_t PageImageStage::Start()
{
    pid_t process = 0;
    r.Step(100, [&] {
        // The installation's ps folder is copied once per run folder, for its first book.
        if (!IsExistingFile(work + QStringLiteral("/pdf2tiff.sh")))
            CopyFolder(settings.Install.ProgramFolder + QStringLiteral("/ps"), work);
    });
    r.Step(104, [&] {
        // Leftovers of an earlier book must not be taken for this book's pages.
        SetScreenPointer(pointer::Busy);
        DeleteFileQuiet(current);
        DeleteFileQuiet(work + QStringLiteral("/current.count"));
        DeleteImages(work);
        SetScreenPointer(pointer::Busy);
        // The script's input is the converter's PDF under a second name where the folder allows
        // it: the script only reads it and deletes its own name.
        if (::link(QFile::encodeName(pdfPath).constData(), QFile::encodeName(current).constData()) != 0)
            CopyFile(pdfPath, current);
        rendered = IsExistingFile(current);
    });
    if (!rendered)
        return 0;
    r.Step(108, [&] {
        // The settings reach the script through its own environment, never through ours, so a
        // PDF2JPG_* of the user's never overrides them.
        const launch::CommandLine script{work + QStringLiteral("/pdf2tiff.sh"), {}, errors,
                                 {{"PDF2JPG_DPI", QByteArray::number(settings.Dpi)},
                                  {"PDF2JPG_QUALITY", QByteArray::number(settings.Quality)}}};
        ReserveErrorOutput(errors);
        try {
            process = StartProcess(script, work);
        } catch (const VbError& e) {
            exitCode = modProcess::StartErrorResult(e.Number);
            started = false;
            return;
        }
        started = true;
    });
    return process;
}

void PageImageStage::Poll() { watch->Poll(); }

PageImages PageImageStage::Finish(int32_t scriptExitCode)
{
    const QString noImages = QStringLiteral("no page images were made");
    PageImages result{0, noImages};
    if (rendered) {
        if (started)
            exitCode = scriptExitCode;
        watch->Poll();
        r.Step(110, [&] {
            SetScreenPointer(pointer::Busy);
            // A failed script says so by its status and leaves current.pdf; one that ended well has
            // deleted it, or is given a few seconds to.
            rendered = exitCode == 0 && WaitForFileToGo(current, settings.Install);
            // The script's own words say why (a full work folder gives the system's reason).
            if (!rendered)
                if (const QString why = LastErrorLine(errors); !why.isEmpty())
                    result.Failure = noImages + QStringLiteral(": ") + why;
        });
    }
    QStringList images;
    if (rendered) {
        r.Step(112, [&] {
            images = ListFolderFiles(work, QStringLiteral("current*.jpg"));
            SetScreenPointer(pointer::Busy);
        });
    }
    const int pageCount = static_cast<int>(images.size());
    if (pageCount > 0) {
        r.Step(114, [&] {
            QStringList pages;
            for (const QString& image : std::as_const(images))
                pages.append(work + QLatin1Char('/') + image);
            result.Failure = PlacePages(pages, destinationFolder, prefix, runFolder, settings.WaitingForFolder);
            // One report for the book at most; the folder is already as it was before it.
            if (!result.Failure.isEmpty())
                RaiseError(vbErr::PathFileAccess, {}, result.Failure);
            result.Written = pageCount;
        });
    }
    r.Step(118, [&] {
        SetScreenPointer(pointer::Busy);
        DeleteImages(work);
        DeleteFileQuiet(current);
        DeleteFileQuiet(work + QStringLiteral("/current.count"));
        DeleteFileQuiet(errors);
    });
    r.Step(120, [&] { DeleteFileQuiet(pdfPath); });
    r.Step(122, [&] { SetScreenPointer(pointer::Default); });
    return result;
}

PageImages PDF_To_JPG(const QString& pdfPath, const QString& runFolder, const QString& destinationFolder,
                      const QString& prefix, const PageSettings& settings)
{
    PageImageStage stage(pdfPath, runFolder, destinationFolder, prefix, settings);
    const pid_t process = stage.Start();
    int32_t exitCode = 0;
    if (process > 0)
        exitCode = modProcess::WaitForProcess(process, nullptr, {}, 0, 1, [&](int32_t) { stage.Poll(); },
                                              settings.Install.PollInterval);
    return stage.Finish(exitCode);
}
