#include "convert/Provisioning.h"

#include "platform/ErrorReport.h"
#include "platform/Installation.h"
#include "unzip/cUnzip.h"
#include "util/Main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

QString ConverterArchivePath(const QString& runFolder) { return runFolder + QStringLiteral("/calibre.zip"); }

// Writes the archive to a new file. Answers "" or the system's reason; a failure leaves no file.
QString WriteArchive(const QByteArray& bytes, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    int error = 0;
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (errno != EINTR)
            error = errno;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return {};
    ::unlink(native.constData());
    return QString::fromLocal8Bit(std::strerror(error));
}

// The system's reason in the engine's last error line ("error:  cannot write X: <reason>").
QString EngineReason(const QString& message)
{
    const QString line = message.trimmed();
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
        if (bytes.isEmpty())
            return;
        // Written into the run's own fresh folder, so no earlier copy can stand there.
        const QString failure = WriteArchive(bytes, archive);
        if (!failure.isEmpty()) {
            reason = QStringLiteral("the converter could not be written to ") + archive + QStringLiteral(": ") + failure;
            RaiseError(vbErr::DiskFull, {}, failure); // in the common case
        }
        reason.clear();
    });
    run.Step(114, [&] { QDir::setCurrent(install.ProgramFolder); });
    if (reason.isEmpty()) {
        run.Step(116, [&] {
            reason = QStringLiteral("the converter could not be unpacked: the unzip engine failed");
            unzip = std::make_unique<cUnzip>(install.ProgramFolder);
            QObject::connect(unzip.get(), &cUnzip::Progress, [&](int32_t, const QString& message) {
                if (message.contains(QStringLiteral("error:")))
                    engineError = EngineReason(message);
            });
            unzip->ZipFile(archive);
            unzip->UseFolderNames(true);
            unzip->UnzipFolder(ConverterFolder(runFolder));
            const bool unpacked = unzip->Unzip();
            if (unpacked && QFileInfo(ConverterProgram(runFolder)).isExecutable())
                reason.clear();
            else
                reason = QStringLiteral("the converter could not be unpacked into ") + ConverterFolder(runFolder) +
                         QStringLiteral(": ") +
                         (engineError.isEmpty() ? QStringLiteral("the archive holds no converter") : engineError);
        });
    }
    run.Step(118, [&] { DeleteFileQuiet(archive); });
    run.Step(120, [&] { unzip.reset(); });
    return reason;
}
