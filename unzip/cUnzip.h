// The unzip object: one ZIP archive, listed into an in-memory file list and extracted, wholly or
// the selected members, into a folder, by the unzip engine through its binding (mUnzip). The
// engine's questions and notices arrive as the four signals while Directory or Unzip runs.
#pragma once

#include "platform/Installation.h"
#include "unzip/mUnzip.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>

class cUnzip : public QObject {
    Q_OBJECT

public:
    // The engine library is loaded from `engineFolder` (the program folder) by its full path.
    explicit cUnzip(QString engineFolder = InstalledProgramFolder(), QObject* parent = nullptr);
    const QString& EngineFolder() const { return engineFolder; }
    // The binding keeps the last run's object; a dropped object is no longer addressed.
    ~cUnzip() override;

    // Options; each lives in its word of the options record (1 true, 0 false).
    bool ExtractOnlyNewer() const;
    void ExtractOnlyNewer(bool bState);
    bool SpaceToUnderScore() const;
    void SpaceToUnderScore(bool bState);
    bool PromptToOverwrite() const;
    void PromptToOverwrite(bool bState);
    int32_t MessageLevel() const;
    void MessageLevel(int32_t eLevel);
    bool TestZip() const;
    void TestZip(bool bState);
    bool UseFolderNames() const;
    void UseFolderNames(bool bState);
    bool OverwriteExisting() const;
    void OverwriteExisting(bool bState);
    bool ConvertCRToCRLF() const;
    void ConvertCRToCRLF(bool bState);
    bool CaseSensitiveFileNames() const;
    void CaseSensitiveFileNames(bool bState);

    // For the binding: one listed member, and the four events.
    void AddDirectoryEntry(const QString& name, const QString& folder, const QDateTime& date, int32_t size,
                           int32_t crc, bool encrypted, int32_t ratio, const QString& method);
    void RaiseOverwritePrompt(const QString& file, int32_t& answer);
    void RaiseProgress(const QString& message);
    void RaiseCancel(const QString& message, bool& cancel);
    void RaisePasswordRequest(QString& password, bool& cancel);

    // The file list; an index outside 1 to FileCount raises "Subscript out of range".
    int32_t FileCount() const;
    QString Filename(int32_t lIndex) const;
    QString FileDirectory(int32_t lIndex) const;
    int32_t FileSize(int32_t lIndex) const;
    // Size times ratio / 100, truncated; raises "Overflow" when that leaves 32 bits.
    int32_t FilePackedSize(int32_t lIndex) const;
    int32_t FileCompressionRatio(int32_t lIndex) const;
    QDateTime FileDate(int32_t lIndex) const;
    int32_t FileCRC(int32_t lIndex) const;
    QString FileCompressionMethod(int32_t lIndex) const;
    bool FileEncrypted(int32_t lIndex) const;
    bool FileSelected(int32_t lIndex) const;
    void FileSelected(int32_t lIndex, bool bState);

    // Lists the archive, appending to the file list; true when the engine reports success.
    bool Directory();
    // Extracts the selected members (all of them when all or none are selected) into UnzipFolder;
    // true when the engine reports success, false at once when no archive is set.
    bool Unzip();

    void UnzipFolder(const QString& sFolder);
    QString UnzipFolder() const;
    QString ZipFile() const;
    // Sets the archive and empties the file list.
    void ZipFile(const QString& sFIle);

    // The engine's version; dDate becomes the engine's release date when it gives one.
    void GetVersion(int32_t& lMajor, int32_t& lMinor, int32_t& lRevision, QDateTime& dDate, QString& sExtraInfo);

    // The options record, as the engine gets it.
    const UnzipOptionsRecord& Options() const { return options; }

signals:
    void Cancel(const QString& sMsg, bool& bCancel);
    void OverwritePrompt(const QString& sFIle, int32_t& eResponse);
    void PasswordRequest(QString& sPassword, bool& bCancel);
    void Progress(int32_t lCount, const QString& sMsg);

private:
    struct ArchiveEntry {
        QString name;
        QString folder;
        int32_t size = 0;
        int32_t ratio = 0;
        QString method;
        QDateTime date;
        int32_t crc = 0;
        bool encrypted = false;
        bool selected = false;
    };

    const ArchiveEntry& Entry(int32_t lIndex) const;
    QString BuildEntryName(const QString& folder, const QString& name) const;

    QString engineFolder;
    QString archivePath;
    QString destinationFolder;
    QVector<ArchiveEntry> entries;
    UnzipOptionsRecord options;
};
