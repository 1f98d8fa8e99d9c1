/*
 * Builds the names of a run's files and writes each file whole. Image names carry a zero-padded
 * page number whose width NumberWidth takes from the page count. WriteWhole writes through a .part
 * file and a rename; WriteCount and RemoveAll build their names with the same functions, so
 * RemoveAll finds what a run of that many pages can leave.
 */
#include "OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace outputfiles {

int NumberWidth(int pageCount)
{
    int width = 4;
    // Each power of ten from 10,000 up adds a digit: 9,999 pages give 4, 10,000 give 5, 123,456
    // give 6.
    for (int n = pageCount; n >= 10000; n /= 10)
        ++width;
    return width;
}

std::string ImageName(const std::string& prefix, int width, int page)
{
    std::string number = std::to_string(page + 1);
    // With width 4, page 6 becomes "0007"; a longer number is kept whole.
    if (number.size() < static_cast<size_t>(width))
        number.insert(0, static_cast<size_t>(width) - number.size(), '0');
    return prefix + "-" + number + ".jpg";
}

std::string CountName(const std::string& prefix)
{
    return prefix + ".count";
}

bool WriteWhole(const std::string& path, const void* data, size_t size, std::string& error)
{
    const std::string temp = path + ".part";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot create " + temp + ": " + strerror(errno);
        return false;
    }
    const char* from = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        const ssize_t n = write(fd, from, left);
        // A write interrupted by a signal is retried; a short write continues from where it
        // stopped, and zero or an error ends the loop with bytes left.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        from += n;
        left -= static_cast<size_t>(n);
    }
    // Saved before close, which may change errno, so a write failure reports its own reason.
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (left > 0 || !closed || rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + strerror(left > 0 ? writeErrno : errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool WriteCount(const std::string& prefix, int pageCount, std::string& error)
{
    const std::string text = std::to_string(pageCount) + "\n";
    return WriteWhole(CountName(prefix), text.data(), text.size(), error);
}

void RemoveAll(const std::string& prefix, int pageCount)
{
    const int width = NumberWidth(pageCount);
    for (int page = 0; page < pageCount; ++page) {
        const std::string name = ImageName(prefix, width, page);
        unlink(name.c_str());
        unlink((name + ".part").c_str());
    }
    unlink(CountName(prefix).c_str());
    unlink((CountName(prefix) + ".part").c_str());
}

} // namespace outputfiles
