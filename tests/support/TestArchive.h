// ZIP archives for the engine and unzip tests, written with libzip at run time.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct ArchiveMember {
    enum Kind { File, Folder, Link };
    ArchiveMember() = default;
    ArchiveMember(std::string n, QByteArray d = {}, Kind k = File, bool s = false)
        : name(std::move(n)), data(std::move(d)), kind(k), stored(s) {}

    std::string name;              // as stored, "/" separated; a folder ends in "/"
    QByteArray data;               // content; a link's target
    Kind kind = File;
    bool stored = false;           // stored instead of deflated
    uint32_t mode = 0;             // Unix permission bits; 0 gives 0644 (0755 for folders)
    uint16_t encryption = 0;       // ZIP_EM_TRAD_PKWARE, ZIP_EM_AES_256, ...
    std::string password;
    time_t mtime = 0;              // 0 gives TestArchive::DefaultTime()
};

namespace TestArchive {

// A member encrypted with `method` (ZIP_EM_AES_256 unless given).
ArchiveMember Encrypted(const std::string& name, const QByteArray& data, const std::string& password,
                        uint16_t method = 0x0103);

// 2021-08-31 14:25:00 local time, the default member time.
time_t DefaultTime();

// Writes the members, in order, to a new archive at `path`; answers `path`.
// Fails the calling test (and answers "") when libzip refuses.
QString Write(const QString& path, const std::vector<ArchiveMember>& members);

// The standard fixture: nested folders, stored and deflated members, a folder member,
// a non-ASCII name, an executable, a symbolic link, and the member "../evil".
std::vector<ArchiveMember> Standard();

// True when this libzip can write and read the encryption method.
bool CanEncrypt(uint16_t method);

// Overwrites `bytes` at `offset` of the file (negative: from the end).
void Damage(const QString& path, qint64 offset, const QByteArray& bytes);

// The offset of the first occurrence of `needle` in the file, or -1.
qint64 Find(const QString& path, const QByteArray& needle);

} // namespace TestArchive
