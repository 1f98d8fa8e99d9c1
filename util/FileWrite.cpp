/*
 * Writes files so that a failure leaves nothing half written. WriteAll and CopyAll loop until
 * every byte has moved, retrying on EINTR. Each public function reports the first errno met
 * through FileWrite. WriteNewFile creates with O_EXCL and removes its file again on failure.
 * CopyIntoPlace fills a temporary sibling of the destination and renames it over the destination
 * only when the copy and its close succeeded.
 */
#include "util/FileWrite.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all `size` bytes to `fd`. Answers 0 or the system's error.
int WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that moves zero bytes without an error would loop forever, so it is reported as
        // a full disk.
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Copies everything `in` holds to `out`. Answers 0 or the system's error.
int CopyAll(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (const int error = WriteAll(out, buffer, static_cast<size_t>(n)))
            return error;
    }
}

// Closes `fd`; answers `error`, or the close's own error when there was none before.
int CloseKeepingFirstError(int fd, int error)
{
    if (::close(fd) != 0 && error == 0)
        return errno;
    return error;
}

} // namespace

QString FileWrite::Reason() const { return Error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(Error)); }

FileWrite WriteNewFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the open fail with EEXIST when any entry, a link included, already stands at
    // the path.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return {errno, false};
    const int error = CloseKeepingFirstError(fd, WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size())));
    if (error != 0)
        ::unlink(native.constData());
    return {error, true};
}

FileWrite CopyIntoPlace(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return {errno, false};
    // mkostemp rewrites the X's of this buffer in place, so afterwards it holds the real temporary
    // name that rename and unlink use. Keeping it in the destination's folder keeps the rename on
    // one file system.
    QByteArray temporary = QFile::encodeName(QFileInfo(to).path() + QStringLiteral("/.brindlework-XXXXXX"));
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return {error, false};
    }
    struct stat st {};
    int error = ::fstat(in, &st) != 0 || ::fchmod(out, st.st_mode & 0777) != 0 ? errno : CopyAll(in, out);
    error = CloseKeepingFirstError(out, error);
    ::close(in);
    if (error == 0 && ::rename(temporary.constData(), QFile::encodeName(to).constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.constData());
    return {error, true};
}
