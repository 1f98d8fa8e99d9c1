// ebook-convert INPUT OUTPUT.pdf
//
// Converts a Mobipocket book (MOBI 6, KF8 or joint file; .mobi, .azw3, .prc) into a PDF whose
// pages suit page images read on a screen. Books that MuPDF reads itself (EPUB, FB2, XHTML,
// CBZ, PDF) are laid out the same way. Exit status 0 only when OUTPUT.pdf was written; otherwise
// one line on standard error says why, the status is non-zero and no PDF (not even a partial
// one) is left behind.

#include "BookLayout.h"
#include "ChapterText.h"
#include "MobiBook.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum ExitCode { ExitOk = 0, ExitUsage = 2, ExitInput = 3, ExitProtected = 4, ExitOutput = 5 };

// The temporary PDF, removed if the process is told to stop before it is renamed.
char g_tempPath[8192];

void RemoveTempAndExit(int sig)
{
    if (g_tempPath[0])
        unlink(g_tempPath);
    _exit(128 + sig);
}

[[noreturn]] void Fail(int code, const std::string& message)
{
    if (g_tempPath[0])
        unlink(g_tempPath);
    fprintf(stderr, "ebook-convert: %s\n", message.c_str());
    exit(code);
}

bool ReadWholeFile(const char* path, std::string& out, std::string& reason)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::string("cannot open ") + path + ": " + strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        reason = std::string(path) + " is not a regular file";
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = std::string("cannot read ") + path + (n < 0 ? std::string(": ") + strerror(errno) : "");
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    return true;
}

bool EndsWithNoCase(const std::string& s, const char* suffix)
{
    const size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

bool IsPassThroughFormat(const std::string& path)
{
    for (const char* ext : {".epub", ".fb2", ".xhtml", ".html", ".htm", ".cbz", ".pdf"})
        if (EndsWithNoCase(path, ext))
            return true;
    return false;
}

// A fresh temporary file beside `output`, so that the final rename stays on one file system.
void MakeTempPath(const std::string& output)
{
    std::string pattern = output + ".part-XXXXXX";
    if (pattern.size() >= sizeof g_tempPath)
        Fail(ExitOutput, "the output path is too long");
    std::string buffer = pattern;
    const int fd = mkstemp(buffer.data());
    if (fd < 0)
        Fail(ExitOutput, "cannot create " + output + ": " + strerror(errno));
    // mkstemp makes the file private; give the PDF the permissions any new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    memcpy(g_tempPath, buffer.c_str(), buffer.size() + 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: ebook-convert INPUT OUTPUT.pdf\n");
        return ExitUsage;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    if (!EndsWithNoCase(output, ".pdf"))
        Fail(ExitUsage, "the output must be a .pdf file: " + output);

    std::string bytes, reason;
    if (!ReadWholeFile(input.c_str(), bytes, reason))
        Fail(ExitInput, reason);

    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    mobibook::Book book;
    const bool isMobi = mobibook::LooksLikeMobi(data, bytes.size());
    if (isMobi) {
        const mobibook::Status status = mobibook::Decode(data, bytes.size(), book, reason);
        if (status != mobibook::Status::Ok)
            Fail(status == mobibook::Status::Protected ? ExitProtected : ExitInput, reason);
        chaptertext::PrepareChapters(book);
    } else if (!IsPassThroughFormat(input)) {
        Fail(ExitInput, "not a MOBI e-book: " + input);
    }
    bytes.clear();
    bytes.shrink_to_fit();

    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        signal(sig, RemoveTempAndExit);
    MakeTempPath(output);

    const bool written = isMobi ? booklayout::WriteBookPdf(book, g_tempPath, reason)
                                : booklayout::WriteDocumentPdf(input, g_tempPath, reason);
    if (!written)
        Fail(ExitInput, reason);
    if (rename(g_tempPath, output.c_str()) != 0)
        Fail(ExitOutput, "cannot write " + output + ": " + strerror(errno));
    g_tempPath[0] = '\0';
    return ExitOk;
}
