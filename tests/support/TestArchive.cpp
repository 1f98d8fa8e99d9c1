/*
 * Writes zip archives for tests with libzip from a list of members, each a file, a folder or a
 * symbolic link with its own mode, time, compression and encryption. It also gives a standard set
 * of members, a helper for encrypted members, and byte-level helpers that find and overwrite parts
 * of a written archive. Any failure is reported as a test failure, after which the writer answers
 * an empty path.
 */
#include "support/TestArchive.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

namespace TestArchive {

// The fixed local time given to members without their own; tm_mon counts from 0 and tm_year from
// 1900, and tm_isdst = -1 lets mktime work out daylight saving.
time_t DefaultTime()
{
    struct tm when {};
    when.tm_year = 2021 - 1900;
    when.tm_mon = 7;
    when.tm_mday = 31;
    when.tm_hour = 14;
    when.tm_min = 25;
    when.tm_isdst = -1;
    return mktime(&when);
}

QString Write(const QString& path, const std::vector<ArchiveMember>& members)
{
    int error = 0;
    // ZIP_TRUNCATE empties a file already at `path`, so each call writes the archive afresh.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        ADD_FAILURE() << "zip_open " << error;
        return {};
    }
    for (const ArchiveMember& m : members) {
        zip_int64_t index = -1;
        uint32_t type = S_IFREG;
        // A mode of 0 means none was given: files get 0644, folders 0755, and links always 0777.
        uint32_t mode = m.mode != 0 ? m.mode : 0644;
        if (m.kind == ArchiveMember::Folder) {
            index = zip_dir_add(archive, m.name.c_str(), ZIP_FL_ENC_UTF_8);
            type = S_IFDIR;
            mode = m.mode != 0 ? m.mode : 0755;
        } else {
            // The buffer is not copied here (freep 0), so m.data must stay alive until zip_close
            // writes it; `members` is held by reference up to the close.
            zip_source_t* source = zip_source_buffer(archive, m.data.constData(), static_cast<zip_uint64_t>(m.data.size()), 0);
            index = zip_file_add(archive, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            // A failed add leaves the source with the caller, who must free it; after a successful
            // add the archive owns it.
            if (index < 0)
                zip_source_free(source);
            // A link is stored like a file whose data is the target path; only the external
            // attributes mark it as a link.
            if (m.kind == ArchiveMember::Link) {
                type = S_IFLNK;
                mode = 0777;
            }
        }
        if (index < 0) {
            ADD_FAILURE() << "cannot add " << m.name << ": " << zip_strerror(archive);
            zip_discard(archive);
            return {};
        }
        const auto i = static_cast<zip_uint64_t>(index);
        // Unix attributes keep the type and permission bits in the upper 16 bits; a default file
        // gives (0100000 | 0644) << 16.
        zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, (type | mode) << 16);
        zip_set_file_compression(archive, i, m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        // libzip 1.7 writes a wrong password check byte for traditional encryption when the
        // time is set, so such members keep the time of writing.
        if (m.encryption != ZIP_EM_TRAD_PKWARE)
            zip_file_set_mtime(archive, i, m.mtime != 0 ? m.mtime : DefaultTime(), 0);
        // An encryption method of 0 means none; a failure to encrypt is reported, but the member
        // stays in the archive.
        if (m.encryption != 0 && zip_file_set_encryption(archive, i, m.encryption, m.password.c_str()) != 0)
            ADD_FAILURE() << "cannot encrypt " << m.name << ": " << zip_strerror(archive);
    }
    // zip_close is where the members are compressed and written; if it fails the archive is still
    // open and must be discarded.
    if (zip_close(archive) != 0) {
        ADD_FAILURE() << "zip_close: " << zip_strerror(archive);
        zip_discard(archive);
        return {};
    }
    return path;
}

// Eight members: a folder entry, nested files, a stored file, a non-ASCII name, an executable, a
// link, and a name that climbs above the archive's root with "..".
std::vector<ArchiveMember> Standard()
{
    std::vector<ArchiveMember> m(8);
    m[0].name = "docs/";
    m[0].kind = ArchiveMember::Folder;
    m[1].name = "docs/a/b.txt";
    m[1].data = QByteArray(2000, 'b');
    m[2].name = "top.txt";
    m[2].data = "top\n";
    m[2].stored = true;
    m[3].name = "docs/a/deep/c.txt";
    m[3].data = "deep\n";
    m[4].name = "Grüße/ü.txt";
    m[4].data = "hello\n";
    m[5].name = "bin/tool";
    m[5].data = "#!/bin/sh\necho tool\n";
    m[5].mode = 0755;
    m[6].name = "docs/link";
    // The link's data is its target relative to the link's own folder, which makes it point at
    // docs/a/b.txt.
    m[6].data = "a/b.txt";
    m[6].kind = ArchiveMember::Link;
    m[7].name = "../evil";
    m[7].data = "evil\n";
    return m;
}

ArchiveMember Encrypted(const std::string& name, const QByteArray& data, const std::string& password, uint16_t method)
{
    ArchiveMember m{name, data};
    m.encryption = method;
    m.password = password;
    return m;
}

bool CanEncrypt(uint16_t method)
{
    // True only when this libzip can both encrypt (1) and decrypt (0) with the method.
    return zip_encryption_method_supported(method, 1) && zip_encryption_method_supported(method, 0);
}

void Damage(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A negative offset counts from the end: -4 on a 100-byte file writes at 96.
    ASSERT_TRUE(file.seek(offset >= 0 ? offset : file.size() + offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

qint64 Find(const QString& path, const QByteArray& needle)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The whole file is read; the answer is the offset of the first match, or -1 when there is
    // none or the file cannot be opened.
    return file.readAll().indexOf(needle);
}

} // namespace TestArchive
