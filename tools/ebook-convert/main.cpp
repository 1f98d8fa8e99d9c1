// ebook-convert INPUT OUTPUT.pdf
//
// Converts an e-book (Mobipocket MOBI 6, KF8 or joint file; EPUB, FB2, HTML, text, DOCX, ODT,
// comic archives) into a PDF whose pages suit page images read on a screen; a PDF is passed
// through as it is. The format is told by the file's content. Exit status 0 only when
// OUTPUT.pdf was written; otherwise one line on standard error says why, the status is non-zero and no PDF (not even a partial
// one) is left behind.

#include "AnyBook.h"
#include "BookFormat.h"
#include "BookLayout.h"
#include "MarkupPasses.h"
#include "MobiBook.h"
#include "PdfPassThrough.h"
#include "StackGuard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum ExitCode { ExitOk = 0, ExitUsage = 2, ExitInput = 3, ExitProtected = 4, ExitOutput = 5 };

// The temporary PDF, removed if the process is told to stop before it is renamed.
char g_tempPath[8192];

void RemoveTemp()
{
    if (g_tempPath[0])
        unlink(g_tempPath);
}

void RemoveTempAndExit(int sig)
{
    RemoveTemp();
    _exit(128 + sig);
}

// A crash (a fault of the layout, an abort) removes the temporary PDF too, then ends the process
// as the signal would have, so that its cause stays visible to whoever started it.
void RemoveTempAndReraise(int sig)
{
    RemoveTemp();
    signal(sig, SIG_DFL);
    raise(sig);
}

[[noreturn]] void Fail(int code, const std::string& message)
{
    RemoveTemp();
    fprintf(stderr, "ebook-convert: %s\n", message.c_str());
    exit(code);
}

// The input file, opened and its size known; nothing of it is read yet, so that a file which
// is not an e-book (a 40 GB disk image, say) is refused after its first bytes.
struct InputFile {
    int fd = -1;
    size_t size = 0;
    ~InputFile()
    {
        if (fd >= 0)
            close(fd);
    }
};

bool OpenInput(const char* path, InputFile& file, std::string& reason)
{
    file.fd = open(path, O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        reason = std::string("cannot open ") + path + ": " + strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = std::string(path) + " is not a regular file";
        return false;
    }
    file.size = static_cast<size_t>(st.st_size);
    return true;
}

// The first bytes of the file, which tell its format.
std::string ReadHead(const InputFile& file)
{
    std::string head(bookformat::HeadSize, '\0');
    const ssize_t n = pread(file.fd, head.data(), head.size(), 0);
    head.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return head;
}

int ExitFor(mobibook::Status status)
{
    return status == mobibook::Status::Protected ? ExitProtected : ExitInput;
}

// The whole file, mapped read-only: pages are read as the decoder touches them.
const unsigned char* MapInput(const InputFile& file, const char* path, std::string& reason)
{
    void* data = mmap(nullptr, file.size, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (data == MAP_FAILED) {
        reason = std::string("cannot read ") + path + ": " + strerror(errno);
        return nullptr;
    }
    return static_cast<const unsigned char*>(data);
}

bool EndsWithNoCase(const std::string& s, const char* suffix)
{
    const size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// A fresh temporary file beside `output`, so that the final rename stays on one file system.
void MakeTempPath(const std::string& output)
{
    std::string pattern = output + ".part-XXXXXX";
    if (pattern.size() >= sizeof g_tempPath)
        Fail(ExitOutput, "the output path is too long");
    // The name is made in place, so that a signal handler finds it from the moment the file exists.
    memcpy(g_tempPath, pattern.c_str(), pattern.size() + 1);
    const int fd = mkstemp(g_tempPath);
    if (fd < 0) {
        g_tempPath[0] = '\0';
        Fail(ExitOutput, "cannot create " + output + ": " + strerror(errno));
    }
    // mkstemp makes the file private; give the PDF the permissions any new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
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

    std::string reason;
    InputFile file;
    if (!OpenInput(input.c_str(), file, reason))
        Fail(ExitInput, reason);

    mobibook::Book book;
    const bookformat::Detected detected = bookformat::Detect(ReadHead(file), input);
    const bool isPdf = detected.format == bookformat::Format::Pdf;
    if (detected.format == bookformat::Format::Refused)
        Fail(ExitInput, bookformat::Refusal(detected, input));
    if (detected.format == bookformat::Format::Mobi) {
        const unsigned char* data = MapInput(file, input.c_str(), reason);
        if (!data)
            Fail(ExitInput, reason);
        const mobibook::Status status = mobibook::Decode(data, file.size, book, reason);
        munmap(const_cast<unsigned char*>(data), file.size);
        if (status != mobibook::Status::Ok)
            Fail(ExitFor(status), reason);
    } else if (!isPdf) {
        std::vector<std::string> warnings;
        const mobibook::Status status = anybook::DecodeFile(file.fd, file.size, input, detected.format, book, reason, warnings);
        for (const std::string& warning : warnings)
            fprintf(stderr, "ebook-convert: warning: %s\n", warning.c_str());
        if (status != mobibook::Status::Ok)
            Fail(ExitFor(status), reason);
    }
    if (!isPdf) {
        for (const std::string& warning : markuppasses::PrepareBook(book))
            fprintf(stderr, "ebook-convert: warning: %s\n", warning.c_str());
    }

    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        signal(sig, RemoveTempAndExit);
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE})
        signal(sig, RemoveTempAndReraise);
    MakeTempPath(output);
    stackguard::ExitOnStackOverflow(RemoveTemp, "the book's markup is nested too deeply to lay out");

    if (isPdf) {
        const mobibook::Status status = pdfpassthrough::Copy(input, g_tempPath, reason);
        if (status != mobibook::Status::Ok)
            Fail(status == mobibook::Status::Unsupported ? ExitOutput : ExitFor(status), reason);
    } else {
        std::vector<std::string> warnings;
        // The faces of the installation are Debian's; a test points the converter elsewhere.
        const bool written =
            booklayout::WriteBookPdf(book, g_tempPath, reason, warnings, getenv("BRINDLE_FONT_FOLDER"));
        for (const std::string& warning : warnings)
            fprintf(stderr, "ebook-convert: warning: %s\n", warning.c_str());
        if (!written)
            Fail(ExitInput, reason);
    }
    if (rename(g_tempPath, output.c_str()) != 0)
        Fail(ExitOutput, "cannot write " + output + ": " + strerror(errno));
    g_tempPath[0] = '\0';
    return ExitOk;
}
