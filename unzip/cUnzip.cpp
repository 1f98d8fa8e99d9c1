/*
 * Keeps one ZIP archive's listing and options and hands them to the unzip engine binding (mUnzip)
 * for listing or extracting. Directory asks the engine for a listing, and the engine reports each
 * member back through AddDirectoryEntry, which fills the 1-based file list that the File*
 * accessors read. Unzip turns the selected entries into an include list and runs the engine again
 * with the same options record, whose words the engine may change and which are stored back after
 * each run. The Raise* methods turn engine callbacks into the class's signals, and GetVersion
 * reads the engine's version record.
 */
#include "unzip/cUnzip.h"

#include "platform/VbError.h"

#include <QDir>

#include <cstring>
#include <utility>
#include <limits>

namespace {
// A lone NUL character counts as empty, as well as a truly empty string.
bool IsEmptyText(const QString& text) { return text.isEmpty() || text == QString(QChar(0)); }
} // namespace

cUnzip::cUnzip(QString engineFolder, QObject* parent) : QObject(parent), engineFolder(std::move(engineFolder)) {}

cUnzip::~cUnzip()
{
    // The binding reports to whichever object ran last; clearing the pointer stops later callbacks
    // from reaching a destroyed object.
    if (mUnzip::CurrentUnzip == this)
        mUnzip::CurrentUnzip = nullptr;
}

// Each option setter stores 1 or 0 in its word, and each getter treats any nonzero word as true.
bool cUnzip::ExtractOnlyNewer() const { return options.Words.ExtractOnlyNewer != 0; }
void cUnzip::ExtractOnlyNewer(bool bState) { options.Words.ExtractOnlyNewer = bState ? 1 : 0; }
bool cUnzip::SpaceToUnderScore() const { return options.Words.SpaceToUnderScore != 0; }
void cUnzip::SpaceToUnderScore(bool bState) { options.Words.SpaceToUnderScore = bState ? 1 : 0; }
bool cUnzip::PromptToOverwrite() const { return options.Words.PromptToOverwrite != 0; }
void cUnzip::PromptToOverwrite(bool bState) { options.Words.PromptToOverwrite = bState ? 1 : 0; }
int32_t cUnzip::MessageLevel() const { return options.Words.MessageLevel; }
void cUnzip::MessageLevel(int32_t eLevel) { options.Words.MessageLevel = eLevel; }
bool cUnzip::TestZip() const { return options.Words.TestZip != 0; }
void cUnzip::TestZip(bool bState) { options.Words.TestZip = bState ? 1 : 0; }
bool cUnzip::UseFolderNames() const { return options.Words.UseFolderNames != 0; }
void cUnzip::UseFolderNames(bool bState) { options.Words.UseFolderNames = bState ? 1 : 0; }
bool cUnzip::OverwriteExisting() const { return options.Words.OverwriteExisting != 0; }
void cUnzip::OverwriteExisting(bool bState) { options.Words.OverwriteExisting = bState ? 1 : 0; }
bool cUnzip::ConvertCRToCRLF() const { return options.Words.ConvertCRToCRLF != 0; }
void cUnzip::ConvertCRToCRLF(bool bState) { options.Words.ConvertCRToCRLF = bState ? 1 : 0; }
bool cUnzip::CaseSensitiveFileNames() const { return options.Words.CaseSensitiveFileNames != 0; }
void cUnzip::CaseSensitiveFileNames(bool bState) { options.Words.CaseSensitiveFileNames = bState ? 1 : 0; }

void cUnzip::AddDirectoryEntry(const QString& name, const QString& folder, const QDateTime& date, int32_t size,
                               int32_t crc, bool encrypted, int32_t ratio, const QString& method)
{
    // Folder members arrive with an empty name and are not listed.
    if (IsEmptyText(name))
        return;
    ArchiveEntry entry;
    entry.name = name;
    entry.folder = folder;
    entry.date = date;
    entry.size = size;
    entry.crc = crc;
    entry.encrypted = encrypted;
    entry.ratio = ratio;
    entry.method = method;
    // New entries start selected, so a fresh listing extracts everything unless the caller
    // deselects members.
    entry.selected = true;
    entries.append(entry);
}

// The signals pass answers by reference, so a directly connected slot can change answer or cancel
// before it goes back to the engine.
void cUnzip::RaiseOverwritePrompt(const QString& file, int32_t& answer) { emit OverwritePrompt(file, answer); }
// Progress always reports a count of 1 per message.
void cUnzip::RaiseProgress(const QString& message) { emit Progress(1, message); }
void cUnzip::RaiseCancel(const QString& message, bool& cancel) { emit Cancel(message, cancel); }
void cUnzip::RaisePasswordRequest(QString& password, bool& cancel) { emit PasswordRequest(password, cancel); }

int32_t cUnzip::FileCount() const { return static_cast<int32_t>(entries.size()); }

const cUnzip::ArchiveEntry& cUnzip::Entry(int32_t lIndex) const
{
    // Indexes are 1-based: index 1 is the first listed member.
    if (lIndex < 1 || lIndex > FileCount())
        RaiseError(vbErr::SubscriptOutOfRange);
    return entries[lIndex - 1];
}

QString cUnzip::Filename(int32_t lIndex) const { return Entry(lIndex).name; }
QString cUnzip::FileDirectory(int32_t lIndex) const { return Entry(lIndex).folder; }
int32_t cUnzip::FileSize(int32_t lIndex) const { return Entry(lIndex).size; }

int32_t cUnzip::FilePackedSize(int32_t lIndex) const
{
    const ArchiveEntry& entry = Entry(lIndex);
    // The product is formed in 64 bits so a large size times ratio cannot wrap: size 1000 with
    // ratio 45 gives 450, while size 2,000,000,000 with ratio 200 gives 4e9 and raises Overflow.
    const int64_t packed = int64_t{entry.size} * entry.ratio / 100;
    if (packed < std::numeric_limits<int32_t>::min() || packed > std::numeric_limits<int32_t>::max())
        RaiseError(vbErr::Overflow);
    return static_cast<int32_t>(packed);
}

int32_t cUnzip::FileCompressionRatio(int32_t lIndex) const { return Entry(lIndex).ratio; }
QDateTime cUnzip::FileDate(int32_t lIndex) const { return Entry(lIndex).date; }
int32_t cUnzip::FileCRC(int32_t lIndex) const { return Entry(lIndex).crc; }
QString cUnzip::FileCompressionMethod(int32_t lIndex) const { return Entry(lIndex).method; }
bool cUnzip::FileEncrypted(int32_t lIndex) const { return Entry(lIndex).encrypted; }
bool cUnzip::FileSelected(int32_t lIndex) const { return Entry(lIndex).selected; }

void cUnzip::FileSelected(int32_t lIndex, bool bState)
{
    // Called only for its range check, before the entry is changed.
    Entry(lIndex);
    entries[lIndex - 1].selected = bState;
}

bool cUnzip::Directory()
{
    options.ArchivePath = archivePath;
    // A listing extracts nothing, so the extract folder is cleared and ListOnly is set; earlier
    // entries are kept, so a second listing appends duplicates.
    options.ExtractFolder.clear();
    options.Words.ListOnly = 1;
    return mUnzip::RunUnzipEngine(this, options, 0, {}, 0, {}) == VBUZIP_OK;
}

bool cUnzip::Unzip()
{
    if (archivePath.isEmpty())
        return false;
    QStringList include;
    for (const ArchiveEntry& entry : entries)
        if (entry.selected)
            include.append(BuildEntryName(entry.folder, entry.name));
    // An empty include list is passed for both all selected and none selected, so for example 3 of
    // 3 selected and 0 of 3 selected both extract every member.
    if (include.size() == entries.size())
        include.clear();
    options.ArchivePath = archivePath;
    options.Words.ListOnly = 0;
    options.ExtractFolder = destinationFolder;
    return mUnzip::RunUnzipEngine(this, options, static_cast<int32_t>(include.size()), include, 0, {}) == VBUZIP_OK;
}

QString cUnzip::BuildEntryName(const QString& folder, const QString& name) const
{
    if (IsEmptyText(folder))
        return name;
    // Folders come from the binding with their separators replaced by QDir::separator(); this puts
    // '/' back, so "docs" and "a.txt" give "docs/a.txt".
    QString path = folder + QLatin1Char('/') + name;
    path.replace(QDir::separator(), QLatin1Char('/'));
    return path;
}

void cUnzip::UnzipFolder(const QString& sFolder) { destinationFolder = sFolder; }
QString cUnzip::UnzipFolder() const { return destinationFolder; }
QString cUnzip::ZipFile() const { return archivePath; }

void cUnzip::ZipFile(const QString& sFIle)
{
    archivePath = sFIle;
    // A new archive makes the old listing meaningless, so the list is emptied.
    entries.clear();
}

void cUnzip::GetVersion(int32_t& lMajor, int32_t& lMinor, int32_t& lRevision, QDateTime& dDate, QString& sExtraInfo)
{
    // The record is zeroed, then each text field is filled with spaces except its last byte, which
    // stays zero, so every field is terminated whatever the engine writes.
    EngineVersionInfo version{};
    version.Length = sizeof version;
    std::memset(version.ExtraInfo, ' ', sizeof version.ExtraInfo - 1);
    std::memset(version.Date, ' ', sizeof version.Date - 1);
    std::memset(version.LibVersion, ' ', sizeof version.LibVersion - 1);
    mUnzip::CallUzpVersion2(engineFolder, version);

    lMajor = version.Group4[0];
    lMinor = version.Group4[1];
    lRevision = version.Group4[2];

    const char* extra = version.ExtraInfo;
    const size_t length = strnlen(extra, sizeof version.ExtraInfo);
    // With no terminator inside the field the whole field is taken as it is; otherwise the text is
    // padded with spaces to at least 10 characters, so "abc" becomes "abc" followed by seven
    // spaces and an empty text stays empty.
    if (length == sizeof version.ExtraInfo)
        sExtraInfo = QString::fromUtf8(extra, static_cast<qsizetype>(length));
    else
        sExtraInfo = mUnzip::EngineText(extra, length).leftJustified(length == 0 ? 0 : 10, QLatin1Char(' '));

    const QDate released = QDate::fromString(mUnzip::EngineText(version.Date, sizeof version.Date), Qt::ISODate);
    // dDate keeps its old value when the engine's date field does not parse as an ISO date.
    if (released.isValid())
        dDate = QDateTime(released, QTime(0, 0));
}
