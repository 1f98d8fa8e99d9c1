/*
 * Binds the unzip engine, a shared library loaded by full path, to cUnzip: it loads the library,
 * fills the name lists and options the engine takes, runs it, and translates its C callbacks into
 * calls on the cUnzip object that started the run. RunUnzipEngine sets CurrentUnzip before the
 * run, and each callback reports through it while the engine works. Engine texts are read as UTF-8
 * with a byte limit, paths have their '/' separators replaced, and listing dates are normalised
 * into QDateTime. Each callback catches every exception and returns a plain status code, so
 * nothing is thrown back into the engine.
 */
#include "unzip/mUnzip.h"

#include "platform/AppInfo.h"
#include "platform/VbError.h"
#include "unzip/cUnzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace mUnzip {

// The object the callbacks report to; set at the start of each run and left in place after a
// successful one.
cUnzip* CurrentUnzip = nullptr;
// Reset before each run; once a password prompt is cancelled, every later password request in that
// run fails without asking again.
bool PasswordCancelled = false;

namespace {

constexpr const char* kLibraryName = "libvbuzip10.so";
constexpr size_t kMemberPathBytes = 4096; // the platform's path limit
constexpr size_t kMethodBytes = 256;
constexpr size_t kReplaceNameBytes = 32801;
// Print and service messages longer than this many bytes are dropped.
constexpr uint32_t kLongestMessage = 1023;
// A password given to the engine is cut to at most this many bytes.
constexpr int kLongestPassword = 254;

using WizSingleEntryUnzipFn = int32_t (*)(int32_t, const NameList, int32_t, const NameList, UnzipOptions*,
                                          UnzipCallbacks*);
using UzpVersion2Fn = void (*)(EngineVersionInfo*);

// The engine, loaded on first use from `folder` (the program folder) by its full path and kept loaded.
void* EngineHandle(const QString& folder)
{
    // One library stays loaded for the process; asking for a different folder loads again and
    // replaces the cached handle.
    static void* handle = nullptr;
    static QString loadedFrom;
    const QString path = folder + QLatin1Char('/') + QLatin1String(kLibraryName);
    if (handle != nullptr && path == loadedFrom)
        return handle;
    // The file is checked first so a missing library reports FileNotFound with its name instead of
    // a generic load failure.
    if (!QFileInfo(path).isFile())
        RaiseError(vbErr::FileNotFound, {}, QStringLiteral("File not found: ") + QLatin1String(kLibraryName));
    // RTLD_NOW resolves every symbol at load, so a library with unresolved references fails here
    // rather than on a later call.
    void* loaded = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr)
        RaiseError(vbErr::DllLoadFailed);
    handle = loaded;
    loadedFrom = path;
    return handle;
}

template <class Fn> Fn EngineEntry(const QString& folder, const char* name)
{
    void* symbol = dlsym(EngineHandle(folder), name);
    if (symbol == nullptr)
        RaiseError(vbErr::DllEntryPointNotFound, {},
                   QStringLiteral("Can't find DLL entry point %1 in %2").arg(QLatin1String(name), QLatin1String(kLibraryName)));
    return reinterpret_cast<Fn>(symbol);
}

// A copy of `length` bytes of an engine text, as a string.
QString EngineBytes(const char* text, uint32_t length) { return QString::fromUtf8(text, static_cast<qsizetype>(length)); }

QChar Separator() { return QDir::separator(); }

} // namespace

void FillNameList(EngineNameList& list, int32_t count, const QStringList& names)
{
    // count must leave at least one slot free for the entry that follows the last name.
    if (count < 0 || count >= VBUZIP_NAMELIST_SLOTS || count > names.size())
        RaiseError(vbErr::SubscriptOutOfRange);
    std::fill(std::begin(list.Slots), std::end(list.Slots), nullptr);
    // Texts owns the bytes that Slots point into, so the list must outlive the engine call; with
    // count 2, slots 0 and 1 hold the names, slot 2 points to an empty text and the rest stay
    // null.
    list.Texts.assign(static_cast<size_t>(count) + 1, QByteArray(""));
    for (int32_t i = 0; i < count; ++i)
        list.Texts[static_cast<size_t>(i)] = names[i].toUtf8();
    for (int32_t i = 0; i <= count; ++i)
        list.Slots[i] = list.Texts[static_cast<size_t>(i)].constData();
}

int32_t RunUnzipEngine(cUnzip* unzip, UnzipOptionsRecord& options, int32_t includeCount,
                       const QStringList& includeNames, int32_t excludeCount, const QStringList& excludeNames)
{
    // Errors raised while preparing or running are raised again with this program's ".VBUnzip"
    // source, and allocation failures become OutOfMemory; both paths clear CurrentUnzip first.
    try {
        CurrentUnzip = unzip;
        UnzipCallbacks callbacks{};
        callbacks.Print = OnEnginePrint;
        callbacks.Replace = OnEngineReplace;
        callbacks.Password = OnEnginePassword;
        callbacks.ListEntry = OnEngineListEntry;
        callbacks.Service = OnEngineService;

        EngineNameList include, exclude;
        FillNameList(include, includeCount, includeNames);
        FillNameList(exclude, excludeCount, excludeNames);
        // Cleared here so a cancel from an earlier run does not refuse passwords in this one.
        PasswordCancelled = false;

        // These byte arrays hold the path texts the engine options point to, so they must stay
        // alive until the engine returns.
        const QByteArray archive = options.ArchivePath.toUtf8();
        const QByteArray folder = options.ExtractFolder.toUtf8();
        UnzipOptions engineOptions = options.Words;
        engineOptions.ArchivePath = archive.constData();
        engineOptions.ExtractFolder = folder.constData();

        const auto run = EngineEntry<WizSingleEntryUnzipFn>(unzip->EngineFolder(), "Wiz_SingleEntryUnzip");
        const int32_t status = run(includeCount, include.Slots, excludeCount, exclude.Slots, &engineOptions, &callbacks);

        // The engine may have changed the path pointers, so their texts are read back without a
        // length limit; the pointers are then nulled so the stored words keep no pointer to these
        // local buffers.
        options.ArchivePath = EngineText(engineOptions.ArchivePath, static_cast<size_t>(-1));
        options.ExtractFolder = EngineText(engineOptions.ExtractFolder, static_cast<size_t>(-1));
        engineOptions.ArchivePath = nullptr;
        engineOptions.ExtractFolder = nullptr;
        options.Words = engineOptions;
        return status;
    } catch (const VbError& error) {
        CurrentUnzip = nullptr;
        RaiseError(error.Number, AppInfo::ProgramName() + QStringLiteral(".VBUnzip"), error.Description);
    } catch (const std::bad_alloc&) {
        CurrentUnzip = nullptr;
        RaiseError(vbErr::OutOfMemory, AppInfo::ProgramName() + QStringLiteral(".VBUnzip"));
    }
}

void CallUzpVersion2(const QString& engineFolder, EngineVersionInfo& version)
{
    EngineEntry<UzpVersion2Fn>(engineFolder, "UzpVersion2")(&version);
}

// Replaces each '/' after the first character with the platform separator and returns the 1-based
// position just after the last one replaced, or 1 when none was: "a/b/c.txt" returns 5.
int32_t SlashesToBackslashes(QString& text)
{
    int32_t after = 1;
    for (qsizetype i = text.indexOf(QLatin1Char('/')); i >= 0; i = text.indexOf(QLatin1Char('/'), i + 1)) {
        // A "/" in the first place stays (it is the root, not a separator); the scan moves on.
        if (i == 0)
            continue;
        text[i] = Separator();
        after = static_cast<int32_t>(i) + 2;
    }
    return after;
}

// With "a/b/c.txt" the last separator sits at position 4, so folder becomes "a" + separator + "b"
// and name "c.txt"; a path with no inner '/' gives an empty folder and the whole text as name.
void SplitEntryPath(const QString& path, QString& folder, QString& name)
{
    QString text = path;
    // Anything after an embedded NUL is dropped before splitting.
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    const int32_t after = SlashesToBackslashes(text);
    if (after >= 2) {
        folder = text.left(after - 2);
        name = text.mid(after - 1);
    } else {
        folder.clear();
        name = text;
    }
}

QDateTime EngineDate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute)
{
    // Two-digit years are widened: 0 to 29 become 2000 to 2029 and 30 to 99 become 1930 to 1999,
    // so 7 gives 2007 and 95 gives 1995; other values are used as they are.
    if (year >= 0 && year <= 29)
        year += 2000;
    else if (year >= 30 && year <= 99)
        year += 1900;
    const int64_t minutes = int64_t{hour} * 60 + minute;
    // Minutes outside one day carry whole days by floor division: hour 25 minute 30 gives 1530
    // minutes, one day and 01:30, while hour -1 gives day -1 and 23:00.
    const int64_t days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    const int64_t rest = minutes - days * 1440;
    // Month and day are added as offsets from 1 January, so month 13 or day 32 roll into the next
    // year or month instead of failing.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1 + days);
    return QDateTime(date, QTime(static_cast<int>(rest / 60), static_cast<int>(rest % 60)));
}

QString EngineText(const char* text, size_t maxBytes)
{
    if (text == nullptr)
        return {};
    size_t n = strnlen(text, maxBytes);
    // Reaching maxBytes means the text had no terminator inside the limit; a character whose bytes
    // run past the limit is then dropped: with limit 4, "ab" then a 3-byte character starting at
    // byte 2 keeps only "ab".
    if (n == maxBytes) {
        // Cut: drop a character whose bytes run past the limit.
        size_t start = n;
        while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0) {
            const auto lead = static_cast<unsigned char>(text[start - 1]);
            const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (need > 1 && n - (start - 1) < need)
                n = start - 1;
        }
    }
    return QString::fromUtf8(text, static_cast<qsizetype>(n));
}

int32_t OnEnginePrint(const char* text, uint32_t length)
{
    // Messages of 0 or 1 byte, or longer than the limit, are ignored; the engine always gets 0.
    if (length <= 1 || length > kLongestMessage)
        return 0;
    try {
        QString message = EngineBytes(text, length);
        SlashesToBackslashes(message);
        if (CurrentUnzip != nullptr)
            CurrentUnzip->RaiseProgress(message);
    } catch (...) {
    }
    return 0;
}

int32_t OnEngineReplace(const char* fileName)
{
    // When no slot answers, the engine is told not to replace the file.
    int32_t answer = VBUZIP_REPLACE_NO;
    try {
        QString name = EngineText(fileName, kReplaceNameBytes);
        SlashesToBackslashes(name);
        if (CurrentUnzip != nullptr)
            CurrentUnzip->RaiseOverwritePrompt(name, answer);
    } catch (...) {
    }
    return answer;
}

int32_t OnEnginePassword(char* buffer, int32_t size, const char*, const char*)
{
    if (PasswordCancelled)
        return 1;
    try {
        QString password;
        bool cancel = false;
        try {
            if (CurrentUnzip != nullptr)
                CurrentUnzip->RaisePasswordRequest(password, cancel);
        } catch (...) {
        }
        // Only spaces are trimmed from both ends; other whitespace stays part of the password.
        qsizetype first = 0, last = password.size();
        while (first < last && password[first] == QLatin1Char(' '))
            ++first;
        while (last > first && password[last - 1] == QLatin1Char(' '))
            --last;
        password = password.mid(first, last - first);
        // An empty password counts as a cancel, so every later request in the run fails too.
        if (password.isEmpty() || cancel) {
            PasswordCancelled = true;
            return 1;
        }
        // The buffer must hold at least one byte plus the terminator.
        if (buffer == nullptr || size < 2)
            return 1;
        const QByteArray bytes = password.toUtf8();
        // The byte count is the smallest of the password, 254 and the buffer's room; it then backs
        // off continuation bytes so no character is split: "ab€" into a 4-byte buffer keeps "ab".
        qsizetype n = std::min<qsizetype>({bytes.size(), kLongestPassword, size - 1});
        // Never end inside a character.
        while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(buffer, bytes.constData(), static_cast<size_t>(n));
        buffer[n] = '\0';
        return 0;
    } catch (...) {
        return 1;
    }
}

void OnEngineListEntry(uint32_t, uint32_t size, int32_t ratio, int32_t month, int32_t day, int32_t year, int32_t hour,
                       int32_t minute, int32_t, const char* path, const char* method, uint32_t crc, int32_t flags)
{
    // Engine words are read as signed 16-bit values, so 0xFFFF becomes -1.
    auto low16 = [](int32_t value) { return static_cast<int32_t>(static_cast<int16_t>(value & 0xFFFF)); };
    try {
        QString folder, name;
        SplitEntryPath(EngineText(path, kMemberPathBytes), folder, name);
        const QDateTime date = EngineDate(low16(year), low16(month), low16(day), low16(hour), low16(minute));
        const QString methodText = EngineText(method, kMethodBytes);
        if (CurrentUnzip != nullptr)
            CurrentUnzip->AddDirectoryEntry(name, folder, date, static_cast<int32_t>(size), static_cast<int32_t>(crc),
                                            (flags & 64) != 0, low16(ratio), methodText);
    } catch (...) {
    }
}

int32_t OnEngineService(const char* text, uint32_t count)
{
    // Same length rule as print messages; the reply is 1 when a slot sets cancel and 0 otherwise.
    if (count <= 1 || count > kLongestMessage)
        return 0;
    bool cancel = false;
    try {
        QString message = EngineBytes(text, count);
        // The message may contain a NUL before its stated length, and the text stops there.
        const qsizetype zero = message.indexOf(QChar(0));
        if (zero >= 0)
            message.truncate(zero);
        SlashesToBackslashes(message);
        if (CurrentUnzip != nullptr)
            CurrentUnzip->RaiseCancel(message, cancel);
    } catch (...) {
    }
    return cancel ? 1 : 0;
}

} // namespace mUnzip
