#include "convert/Provisioning.h"

#include "platform/AppInfo.h"
#include "platform/ErrorReport.h"
#include "platform/LoadResData.h"
#include "unzip/cUnzip.h"
#include "util/Main.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>

namespace {

// True when the file at `path` holds exactly `bytes`.
bool HoldsBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    constexpr qint64 chunk = 1 << 20;
    for (qint64 at = 0; at < bytes.size(); at += chunk) {
        if (file.read(chunk) != QByteArrayView(bytes).sliced(at, std::min(chunk, bytes.size() - at)))
            return false;
    }
    return true;
}

QString ConverterArchivePath(const QString& work) { return work + QStringLiteral("/calibre.zip"); }

} // namespace

QString ConverterFolder(const QString& work) { return work + QStringLiteral("/calibre"); }

QString ConverterProgram(const QString& work) { return ConverterFolder(work) + QStringLiteral("/ebook-convert"); }

void ProvisionConverter(StepRunner& run, const QString& work)
{
    const QString archive = ConverterArchivePath(work);
    QByteArray bytes;
    std::unique_ptr<cUnzip> unzip;

    run.Step(110, [&] { bytes = LoadResData(101, QStringLiteral("CUSTOM")); });
    run.Step(112, [&] {
        // A copy left by an interrupted run is used only when it is this program's archive.
        if (PathExists(archive) && !HoldsBytes(archive, bytes))
            QFile::remove(archive);
        WriteFileIfAbsent(bytes, archive);
    });
    run.Step(114, [&] { QDir::setCurrent(AppInfo::ProgramFolder()); });
    run.Step(116, [&] {
        // A converter folder left by an interrupted run goes first, so nothing stale is mixed in.
        DeleteFolderTree(ConverterFolder(work));
        unzip = std::make_unique<cUnzip>();
        unzip->ZipFile(archive);
        unzip->UseFolderNames(true);
        unzip->UnzipFolder(ConverterFolder(work));
        unzip->Unzip();
    });
    run.Step(118, [&] { DeleteFileQuiet(archive); });
    run.Step(120, [&] { unzip.reset(); });
}
