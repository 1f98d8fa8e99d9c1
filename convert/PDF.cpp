#include "convert/PDF.h"

#include "convert/Shell32.h"
#include "convert/modProcess.h"
#include "platform/AppInfo.h"
#include "platform/ErrorReport.h"
#include "platform/Events.h"
#include "platform/Pointer.h"
#include "platform/VbError.h"
#include "platform/WorkFolder.h"
#include "util/FileAttributes.h"
#include "util/FolderBrowsing.h"
#include "util/Main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

int pageWaitLimit = 5000;

// Copies a file over whatever stands at `to`, keeping its permission bits.
void CopyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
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

// Puts the script's image at `to`, replacing what stands there. The image is deleted afterwards
// anyway, so on the same file system it is moved, which costs nothing; across file systems it is
// copied.
void PlaceImage(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return;
    CopyFile(from, to);
}

// Waits, letting the window work, while `present(path)` differs from `untilPresent`, for at most the
// wait limit. Answers whether the wait ended as hoped.
bool WaitForFile(const QString& path, bool untilPresent)
{
    QElapsedTimer waited;
    waited.start();
    while (IsExistingFile(path) != untilPresent) {
        if (waited.elapsed() >= pageWaitLimit)
            return false;
        DoEvents();
        Sleep(modProcess::PollInterval());
    }
    return true;
}

void DeleteImages(const QString& work)
{
    for (const QString& name : ListFolderFiles(work, QStringLiteral("current*.jpg")))
        DeleteFileQuiet(work + QLatin1Char('/') + name);
}

// The work copy of the installation's ps folder.
QString PageWorkFolder() { return WorkFolder() + QStringLiteral("/ps"); }

} // namespace

void SetPageWaitLimit(int milliseconds) { pageWaitLimit = milliseconds; }

QString PageImageName(const QString& prefix, int page)
{
    return prefix + QStringLiteral("-%1.jpg").arg(page, 3, 10, QLatin1Char('0'));
}

int PDF_To_JPG(const QString& pdfPath, const QString& destinationFolder, const QString& prefix)
{
    StepRunner r(QStringLiteral("PDF"), QStringLiteral("PDF_To_JPG"));
    QString work;
    QString current;
    bool rendered = true;
    int written = 0;

    r.Step(100, [&] {
        work = PageWorkFolder();
        current = work + QStringLiteral("/current.pdf");
        CopyFolder(AppInfo::ProgramFolder() + QStringLiteral("/ps"), work);
    });
    if (work.isEmpty()) {
        DeleteFileQuiet(pdfPath);
        SetScreenPointer(pointer::Default);
        return 0;
    }
    r.Step(104, [&] {
        // Leftovers of an interrupted stage must not be taken for this book's pages.
        SetScreenPointer(pointer::Busy);
        DeleteFileQuiet(current);
        DeleteImages(work);
        SetScreenPointer(pointer::Busy);
        CopyFile(pdfPath, current);
    });
    r.Step(106, [&] { rendered = WaitForFile(current, true); });
    if (rendered) {
        r.Step(108, [&] {
            ShellOpenAndWait(QLatin1Char('"') + work + QStringLiteral("/pdf2tiff.sh\""), 0, work + QLatin1Char('/'));
        });
        r.Step(110, [&] {
            SetScreenPointer(pointer::Busy);
            // The script deletes current.pdf only when every page is there; a failed script leaves it.
            rendered = WaitForFile(current, false);
        });
    }
    QStringList images;
    if (rendered) {
        r.Step(112, [&] {
            images = ListFolderFiles(work, QStringLiteral("current*.jpg"));
            SetScreenPointer(pointer::Busy);
        });
        for (int page = 1; page <= images.size(); ++page) {
            r.Step(114, [&] {
                PlaceImage(work + QLatin1Char('/') + images[page - 1], destinationFolder + PageImageName(prefix, page));
                ++written;
            });
        }
    }
    r.Step(116, [&] {
        SetScreenPointer(pointer::Busy);
        DeleteImages(work);
        DeleteFileQuiet(current);
    });
    r.Step(118, [&] { DeleteFileQuiet(pdfPath); });
    r.Step(120, [&] { SetScreenPointer(pointer::Default); });
    return written;
}
