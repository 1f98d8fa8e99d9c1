/*
 * Packs a book's page JPGs into a CBZ and puts it in the destination folder. PDF_To_CBZ renders
 * the pages into the run folder's pages folder with PDF_To_JPG, then hands them to
 * PackBookArchive. PackBookArchive lists the images by page number, writes the archive beside them
 * and moves it into place with PlaceImage. It deletes the loose images whatever the outcome. A
 * failure to write or place the archive turns the result into 0 pages with the reason, and removes
 * the archive.
 */
#include "convert/BookArchive.h"

#include "util/FolderBrowsing.h"
#include "util/Main.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <zip.h>

namespace {

QString ZipReason(zip_t* zip) { return QString::fromLocal8Bit(zip_strerror(zip)); }

// The permission bits a new file of this user gets.
mode_t NewFileMode()
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once; a mask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

QString WriteBookArchive(const QStringList& images, const QString& archive)
{
    const QByteArray path = QFile::encodeName(archive);
    ::unlink(path.constData());
    int error = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        return reason;
    }
    for (const QString& image : images) {
        // A length of -1 reads the file to its end.
        zip_source_t* source = zip_source_file(zip, QFile::encodeName(image).constData(), 0, -1);
        const zip_int64_t index =
            source ? zip_file_add(zip, GetFileName(image).toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) {
            const QString reason = ZipReason(zip);
            // Once zip_file_add succeeds, the archive owns the source, so it is freed here only
            // when adding failed.
            if (source && index < 0)
                zip_source_free(source);
            zip_discard(zip);
            return reason;
        }
    }
    // On a failed close the handle is still open: it is discarded, and the partial file is
    // unlinked.
    if (zip_close(zip) != 0) {
        const QString reason = ZipReason(zip);
        zip_discard(zip);
        ::unlink(path.constData());
        return reason;
    }
    ::chmod(path.constData(), NewFileMode());
    return {};
}

QString BookArchivePages(const QString& runFolder)
{
    // The pages are placed in the run folder, so that none is ever seen beside the archive.
    const QString pages = runFolder + QStringLiteral("/pages/");
    QDir().mkpath(pages);
    return pages;
}

PageImages PackBookArchive(const PageImages& rendered, const QString& pagesFolder, const QString& destinationFolder,
                           const QString& prefix)
{
    PageImages result = rendered;
    QStringList images;
    // PageImageName is given the page total as well as the page number, so the member names sort
    // in page order.
    for (int page = 1; page <= result.Written; ++page)
        images.append(pagesFolder + PageImageName(prefix, page, result.Written));
    if (result.Failure.isEmpty()) {
        const QString archive = pagesFolder + prefix + QStringLiteral(".cbz");
        const QString target = destinationFolder + prefix + QStringLiteral(".cbz");
        QString reason = WriteBookArchive(images, archive);
        if (reason.isEmpty())
            reason = PlaceImage(archive, target);
        if (!reason.isEmpty()) {
            result = {0, QStringLiteral("cannot write ") + target + QStringLiteral(": ") + reason};
            DeleteFileQuiet(archive);
        }
    }
    // Runs on success and failure alike, so no page image is left in the pages folder.
    for (const QString& image : std::as_const(images))
        DeleteFileQuiet(image);
    return result;
}

PageImages PDF_To_CBZ(const QString& pdfPath, const QString& runFolder, const QString& destinationFolder,
                      const QString& prefix, const PageSettings& settings)
{
    const QString pages = BookArchivePages(runFolder);
    return PackBookArchive(PDF_To_JPG(pdfPath, runFolder, pages, prefix, settings), pages, destinationFolder, prefix);
}
