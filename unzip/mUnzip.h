// The binding between the unzip object and the unzip engine library (libvbuzip10.so): it fills
// the engine's records, runs the engine and turns the engine's callbacks into the object's
// events. One run at a time for the whole program.
#pragma once

#include "engine/vbuzip10.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class cUnzip;

// The options record as the unzip object keeps it: the engine's words, with its two texts as
// strings (the pointer fields of `Words` stay null here; a run points them at UTF-8 copies).
struct UnzipOptionsRecord {
    UnzipOptions Words{};
    QString ArchivePath;
    QString ExtractFolder;
};

namespace mUnzip {

// The object whose run is in progress; the callbacks address it.
extern cUnzip* CurrentUnzip;
// A password request was refused earlier in this run.
extern bool PasswordCancelled;

// A name list as the engine takes it, with the UTF-8 copies that its slots point at.
struct EngineNameList {
    NameList Slots{};
    std::vector<QByteArray> Texts;
};

// Puts names 1 to `count` (names[0] to names[count - 1]) into slots 0 to count - 1 and the empty
// text into slot `count`. Raises "Subscript out of range" when a name or the terminator would
// need slot 1024 or beyond, or `names` holds fewer than `count` names.
void FillNameList(EngineNameList& list, int32_t count, const QStringList& names);

// Runs the engine once for `unzip` with the options record and the include and exclude names,
// and copies the record back. The engine is loaded from the object's engine folder. Answers the engine's status. Any error (the library missing, no
// entry point, too many names) is raised again with its number and description and the source
// "<program name>.VBUnzip", after clearing CurrentUnzip.
int32_t RunUnzipEngine(cUnzip* unzip, UnzipOptionsRecord& options, int32_t includeCount,
                       const QStringList& includeNames, int32_t excludeCount, const QStringList& excludeNames);

// Fills the version record through the engine's UzpVersion2 (loading the engine from
// `engineFolder` as needed).
void CallUzpVersion2(const QString& engineFolder, EngineVersionInfo& version);

// Turns every "/" from the second position on into the platform's separator, in place.
// Answers the 1-based position just after the last one converted, or 1 when none was.
int32_t SlashesToBackslashes(QString& text);

// Splits a member path at its last separator into folder and name.
void SplitEntryPath(const QString& path, QString& folder, QString& name);

// The date of the engine's listing values: two-digit years are 2000-2029 and 1930-1999, and
// values beyond their range carry into the next larger unit; seconds are 0.
QDateTime EngineDate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute);

// A text from the engine: the bytes before its zero byte, at most `maxBytes` of them, never
// ending inside a UTF-8 sequence. A null or empty text gives "".
QString EngineText(const char* text, size_t maxBytes);

// The callbacks the engine calls while a run is in progress (see vbuzip10.h).
int32_t OnEnginePrint(const char* text, uint32_t length);
int32_t OnEngineReplace(const char* fileName);
int32_t OnEnginePassword(char* buffer, int32_t size, const char* prompt, const char* member);
void OnEngineListEntry(uint32_t packedSize, uint32_t size, int32_t ratio, int32_t month, int32_t day, int32_t year,
                       int32_t hour, int32_t minute, int32_t kind, const char* path, const char* method, uint32_t crc,
                       int32_t flags);
int32_t OnEngineService(const char* text, uint32_t count);

} // namespace mUnzip
