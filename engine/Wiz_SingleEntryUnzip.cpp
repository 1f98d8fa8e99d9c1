// Wiz_SingleEntryUnzip: one listing, test or extraction (see vbuzip10.h).
#include "engine/src/EngineRun.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace vbuzip {

namespace {

// This is the size of run.buffer, through which every member's data is read.
constexpr size_t kBufferSize = 256 * 1024;

// The process's umask, read without changing it (the engine may share the process with threads).
mode_t CurrentUmask()
{
    // 022 is the answer when /proc/self/status cannot be opened or has no Umask line. The "e" mode
    // flag opens the file close-on-exec.
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

int OpenError(int zipError)
{
    // Missing, unopenable and non-zip archives all count as no archive. Every libzip error not
    // listed here counts as a bad archive.
    switch (zipError) {
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
    case ZIP_ER_NOZIP:
        return VBUZIP_NO_ARCHIVE;
    case ZIP_ER_MEMORY:
        return VBUZIP_NO_MEMORY;
    case ZIP_ER_EOF:
        return VBUZIP_ARCHIVE_EOF;
    default:
        return VBUZIP_BAD_ARCHIVE;
    }
}

// Makes the folder and its parents.
bool MakeFolders(const std::string& path)
{
    // The search starts at index 1, so a leading "/" yields no empty prefix. For example, "/a/b"
    // tries "/a" and then "/a/b". EEXIST is accepted for every prefix. A non-folder at the last
    // prefix still passes here and fails later at the O_DIRECTORY open.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

bool OpenDestination(Run& run)
{
    const char* folder = run.options.ExtractFolder;
    run.destination = (folder != nullptr && *folder != '\0') ? folder : ".";
    if (!MakeFolders(run.destination))
        return false;
    // The real path with links resolved is kept so that later checks compare paths below the
    // destination against it.
    char* real = realpath(run.destination.c_str(), nullptr);
    if (real == nullptr)
        return false;
    run.destinationReal = real;
    std::free(real);
    run.destinationFd = open(run.destinationReal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return run.destinationFd >= 0;
}

struct Names {
    // texts and decoded are filled in step, so index k means the same pattern in both.
    std::vector<std::string> texts;
    std::vector<std::u32string> decoded;
};

// Reads a name list; false when the count is out of range.
bool ReadNames(int32_t count, const NameList list, Names& names)
{
    // At most VBUZIP_NAMELIST_SLOTS - 1 names are allowed. A null list is accepted only when count
    // is 0.
    if (count < 0 || count > VBUZIP_NAMELIST_SLOTS - 1 || (count > 0 && list == nullptr))
        return false;
    // Reading stops at the first null entry even before count, and empty names are skipped.
    // Indices in Names may therefore differ from those in the caller's list.
    for (int32_t i = 0; i < count && list[i] != nullptr; ++i) {
        if (list[i][0] == '\0')
            continue;
        names.texts.emplace_back(list[i]);
        names.decoded.push_back(DecodeUtf8(list[i]));
    }
    return true;
}

// Opens the folder of a folder member when this extraction made it, never through a link at its
// own name; -1 otherwise.
int OpenCreatedFolder(Run& run, const std::vector<std::string>& parts)
{
    // The parent chain is only opened, never made (make is false), so a folder that has vanished
    // is skipped rather than remade. Folder members are recorded only with a non-empty parts list,
    // so size() - 1 does not wrap.
    const int parent = OpenFolderBelow(run, parts, parts.size() - 1, false);
    if (parent < 0)
        return -1;
    int fd = openat(parent, parts.back().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(parent);
    struct stat st {};
    // A folder counts as made by this extraction only when its device and inode are in
    // run.createdFolders.
    if (fd >= 0 && (fstat(fd, &st) != 0 || run.createdFolders.count({st.st_dev, st.st_ino}) == 0)) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Sets the permission bits and times of folder members, deepest last-made first; only on folders
// the extraction made, so neither the destination nor a folder that stood there changes.
void FinishFolders(Run& run)
{
    // Walking in reverse handles folders recorded later, such as subfolders made after their
    // parents, before the folders above them. A parent's new mode therefore cannot block the
    // opening of a child below it. Errors from futimens and fchmod are ignored. An mtime of 0
    // means no time was known.
    for (auto it = run.folders.rbegin(); it != run.folders.rend(); ++it) {
        const int fd = OpenCreatedFolder(run, it->parts);
        if (fd < 0)
            continue;
        if (it->mtime != 0) {
            const struct timespec times[2] = {{it->mtime, 0}, {it->mtime, 0}};
            futimens(fd, times);
        }
        if (it->hasMode)
            fchmod(fd, it->mode & 0777);
        close(fd);
    }
}

int Status(const Run& run, bool nothingMatched, bool warned)
{
    // The order is a precedence. For example, one member that failed and one with a full disk
    // gives VBUZIP_DISK_FULL. A missing password is only a warning when some other member was
    // done.
    if (run.cancelled)
        return VBUZIP_CANCELLED;
    auto any = [&](Outcome o) { return std::find(run.outcomes.begin(), run.outcomes.end(), o) != run.outcomes.end(); };
    if (any(Outcome::DiskFull))
        return VBUZIP_DISK_FULL;
    if (any(Outcome::Failed))
        return VBUZIP_ERROR;
    if (any(Outcome::Unsupported))
        return VBUZIP_UNSUPPORTED;
    if (any(Outcome::NoPassword))
        return any(Outcome::Done) ? VBUZIP_WARNING : VBUZIP_BAD_PASSWORD;
    if (nothingMatched)
        return VBUZIP_NOTHING_MATCHED;
    if (warned || any(Outcome::Refused))
        return VBUZIP_WARNING;
    return VBUZIP_OK;
}

int RunEngine(int32_t includeCount, const NameList include, int32_t excludeCount, const NameList exclude,
              UnzipOptions* options, UnzipCallbacks* callbacks)
{
    // An absent or empty archive path, or a bad include or exclude list, is rejected before any
    // message is given.
    if (options == nullptr || options->ArchivePath == nullptr || options->ArchivePath[0] == '\0')
        return VBUZIP_BAD_OPTIONS;
    Names includes, excludes;
    if (!ReadNames(includeCount, include, includes) || !ReadNames(excludeCount, exclude, excludes))
        return VBUZIP_BAD_OPTIONS;

    Run run(*options, callbacks);
    const std::string archivePath = options->ArchivePath;
    run.Info("Archive:  " + archivePath);

    struct stat archiveStat {};
    // Only a regular file is opened, so a folder or device path gets VBUZIP_NO_ARCHIVE without
    // libzip being asked.
    if (stat(archivePath.c_str(), &archiveStat) != 0 || !S_ISREG(archiveStat.st_mode)) {
        run.Warn("error:  cannot find or open " + archivePath);
        return VBUZIP_NO_ARCHIVE;
    }
    int zipError = 0;
    run.archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &zipError);
    if (run.archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, zipError);
        run.Warn("error:  cannot read " + archivePath + ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return OpenError(zipError);
    }

    const bool extracting = !options->ListOnly && !options->TestZip;
    // Only extraction needs the destination. Listing and testing never create it.
    if (extracting && !OpenDestination(run)) {
        run.Warn("error:  cannot create or open the folder " + run.destination + ": " + std::strerror(errno));
        // Every return after a successful zip_open first discards the archive.
        zip_discard(run.archive);
        return VBUZIP_BAD_OPTIONS;
    }
    run.umask = CurrentUmask();
    run.buffer.resize(kBufferSize);

    const zip_int64_t count = zip_get_num_entries(run.archive, 0);
    bool warned = false;
    if (count <= 0) {
        run.Warn("warning [" + archivePath + "]:  zipfile is empty");
        warned = true;
    }
    const bool caseSensitive = options->CaseSensitiveFileNames != 0;
    std::vector<bool> patternMatched(includes.texts.size(), false);
    bool anyIncluded = false;
    uint64_t totalSize = 0, totalPacked = 0;
    for (zip_int64_t i = 0; i < count && !run.cancelled; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (zip_stat_index(run.archive, index, 0, &st) != 0 || st.name == nullptr) {
            run.Warn("  error:  member " + std::to_string(i + 1) + " cannot be read");
            run.outcomes.push_back(Outcome::Failed);
            continue;
        }
        const std::u32string path = DecodeUtf8(st.name);
        bool included = includes.texts.empty();
        // Every include pattern that matches is marked, not just the first. The "filename not
        // matched" caution is then given only for patterns that matched no member.
        for (size_t k = 0; k < includes.decoded.size(); ++k)
            if (MatchPattern(includes.decoded[k], path, caseSensitive))
                included = patternMatched[k] = true;
        if (!included)
            continue;
        // This is set before exclusion is checked, so a member matched by an include but then
        // excluded still stops VBUZIP_NOTHING_MATCHED.
        anyIncluded = true;
        bool excluded = false;
        for (const std::u32string& pattern : excludes.decoded)
            excluded = excluded || MatchPattern(pattern, path, caseSensitive);
        if (excluded)
            continue;
        // The service callback is asked before each member is handled. When it asks the run to
        // stop, no further member is touched.
        if (run.ServiceCancels(st.name)) {
            run.Warn("warning:  cancelled");
            run.cancelled = true;
            break;
        }
        const Outcome outcome = options->ListOnly ? ListMember(run, index, st)
                                : options->TestZip ? TestMember(run, index, st)
                                                   : ExtractMember(run, index, st);
        run.outcomes.push_back(outcome);
        // Only members that were done count towards MemberCount and the totals. A size that libzip
        // did not supply adds 0.
        if (outcome == Outcome::Done) {
            ++run.handled;
            totalSize += (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
            totalPacked += (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        }
    }
    for (size_t k = 0; k < includes.texts.size(); ++k)
        if (!patternMatched[k]) {
            run.Warn("caution: filename not matched:  " + includes.texts[k]);
            warned = true;
        }
    // Folder modes and times are also applied after a cancelled run, for the folders made so far.
    FinishFolders(run);

    if (callbacks != nullptr) {
        zip_int32_t commentLength = 0;
        zip_get_archive_comment(run.archive, &commentLength, ZIP_FL_ENC_RAW);
        callbacks->MemberCount = run.handled;
        // Totals above 2147483647 are clamped to that value before the cast to int32_t.
        callbacks->TotalSize = static_cast<int32_t>(ClampSize(totalSize));
        callbacks->TotalPackedSize = static_cast<int32_t>(ClampSize(totalPacked));
        callbacks->TotalRatio = PackedRatio(totalPacked, totalSize);
        callbacks->CommentLength = commentLength;
    }
    zip_discard(run.archive);
    if (run.destinationFd >= 0)
        close(run.destinationFd);

    // nothingMatched holds only when include patterns were given and no member matched any of
    // them.
    const int status = Status(run, !includes.texts.empty() && !anyIncluded, warned);
    // The summary line is given only for a test run that was not cancelled. ListOnly takes
    // precedence over TestZip.
    if (options->TestZip && !options->ListOnly && !run.cancelled) {
        if (status == VBUZIP_OK)
            run.Info("No errors detected in compressed data of " + archivePath + ".");
        else
            run.Warn("At least one error was detected in " + archivePath + ".");
    }
    return status;
}

} // namespace

} // namespace vbuzip

extern "C" int32_t Wiz_SingleEntryUnzip(int32_t includeCount, const NameList include, int32_t excludeCount,
                                        const NameList exclude, UnzipOptions* options, UnzipCallbacks* callbacks)
{
    // No exception crosses the C interface. Allocation failure maps to VBUZIP_NO_MEMORY and every
    // other exception to VBUZIP_BAD_ARCHIVE.
    try {
        return vbuzip::RunEngine(includeCount, include, excludeCount, exclude, options, callbacks);
    } catch (const std::bad_alloc&) {
        return VBUZIP_NO_MEMORY;
    } catch (...) {
        return VBUZIP_BAD_ARCHIVE;
    }
}
