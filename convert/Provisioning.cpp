/*
 * Unpacks the converter that ships inside the installation into the run folder and reports why it
 * could not be made ready. ProvisionConverter runs numbered steps that share a local `reason`: a
 * step sets it to the failure that stands if the step goes no further, and clears it on success.
 * Later steps read it to decide whether to go on. The unzip engine's progress messages go through
 * EngineReason, which keeps only the system's reason from an error line.
 */
#include "convert/Provisioning.h"

#include "platform/ErrorReport.h"
#include "platform/Installation.h"
#include "unzip/cUnzip.h"
#include "util/FileWrite.h"
#include "util/Main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

QString ConverterArchivePath(const QString& runFolder) { return runFolder + QStringLiteral("/calibre.zip"); }

// The system's reason in the engine's last error line ("error:  cannot write X: <reason>").
QString EngineReason(const QString& message)
{
    // Trimmed first, so a trailing newline does not end up in the reason.
    const QString line = message.trimmed();
    // The last ": " is taken, so a colon inside the path X does not cut the reason short; with no
    // ": " the whole line is the reason.
    const qsizetype colon = line.lastIndexOf(QStringLiteral(": "));
    return colon >= 0 ? line.mid(colon + 2) : line;
}

} // namespace

QString ConverterFolder(const QString& runFolder) { return runFolder + QStringLiteral("/calibre"); }

QString ConverterProgram(const QString& runFolder)
{
    return ConverterFolder(runFolder) + QStringLiteral("/ebook-convert");
}

QString ProvisionConverter(StepRunner& run, const QString& runFolder, const Installation& install)
{
    const QString archive = ConverterArchivePath(runFolder);
    QByteArray bytes;
    std::unique_ptr<cUnzip> unzip;
    QString reason = QStringLiteral("the converter could not be written: the program carries no converter");
    QString engineError;

    run.Step(110, [&] { bytes = install.ConverterArchive(); });
    run.Step(112, [&] {
        // No archive in the installation: `reason` keeps its "carries no converter" text, and
        // unpacking is skipped.
        if (bytes.isEmpty())
            return;
        // Written into the run's own fresh folder, so no earlier copy can stand there.
        const QString failure = WriteNewFile(archive, bytes).Reason();
        if (!failure.isEmpty()) {
            reason = QStringLiteral("the converter could not be written to ") + archive + QStringLiteral(": ") + failure;
            RaiseError(vbErr::DiskFull, {}, failure); // in the common case
        }
        reason.clear();
    });
    run.Step(114, [&] { QDir::setCurrent(install.ProgramFolder); });
    // Unpacking runs only when the archive step cleared `reason`.
    if (reason.isEmpty()) {
        run.Step(116, [&] {
            // Set before the work starts, so this text is the answer if the step is cut short.
            reason = QStringLiteral("the converter could not be unpacked: the unzip engine failed");
            unzip = std::make_unique<cUnzip>(install.ProgramFolder);
            QObject::connect(unzip.get(), &cUnzip::Progress, [&](int32_t, const QString& message) {
                // Each error line overwrites the last one, so the reason comes from the engine's
                // final error.
                if (message.contains(QStringLiteral("error:")))
                    engineError = EngineReason(message);
            });
            unzip->ZipFile(archive);
            unzip->UseFolderNames(true);
            unzip->UnzipFolder(ConverterFolder(runFolder));
            const bool unpacked = unzip->Unzip();
            // Both checks must pass: the engine reporting success is not enough unless an
            // executable converter program now exists.
            if (unpacked && QFileInfo(ConverterProgram(runFolder)).isExecutable())
                reason.clear();
            else
                reason = QStringLiteral("the converter could not be unpacked into ") + ConverterFolder(runFolder) +
                         QStringLiteral(": ") +
                         (engineError.isEmpty() ? QStringLiteral("the archive holds no converter") : engineError);
        });
    }
    // Runs whatever happened above, so no archive copy is left in the run folder.
    run.Step(118, [&] { DeleteFileQuiet(archive); });
    // Destroys the engine, and its connection that captures locals by reference, before returning.
    run.Step(120, [&] { unzip.reset(); });
    return reason;
}
