// Writing files whole: a new file from bytes, and a copy made under a temporary name and renamed
// into place. A failure leaves no partial file and gives the system's error number (errno).
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// What became of a write: Error is 0 when the file was written whole, otherwise the system's
// error number; Created tells a file that was made and then could not be filled (a full disk)
// from one that could not be made at all (a missing folder, no permission, a name taken).
struct FileWrite {
    int Error = 0;
    bool Created = false;
    bool Failed() const { return Error != 0; }
    // The system's reason ("No space left on device"), "" when the write succeeded.
    QString Reason() const;
};

// Makes a new file at `path` with permission bits `mode` holding `bytes`; refuses when anything
// stands at `path`. Interrupted writes are resumed.
FileWrite WriteNewFile(const QString& path, const QByteArray& bytes, mode_t mode = 0600);

// Copies the file `from`, its bytes and permission bits, to a temporary name in the folder of
// `to` and renames it to `to`: a file standing at `to` is replaced only by a whole copy.
FileWrite CopyIntoPlace(const QString& from, const QString& to);
