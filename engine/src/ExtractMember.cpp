// Extraction of one member: folders, files and symbolic links, each written under a temporary
// name and renamed into place, so a failed member leaves nothing behind and replaces nothing.
#include "engine/src/EngineRun.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vbuzip {

namespace {

// Link targets longer than this are refused.
constexpr size_t kLongestLink = 4095;

std::string Join(const std::vector<std::string>& parts)
{
    std::string out;
    // No separator goes before the first part. For example, "a", "b" gives "a/b".
    for (const std::string& part : parts)
        out += (out.empty() ? "" : "/") + part;
    return out;
}

bool WriteAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        // write may take fewer bytes than asked, so the rest is written in later calls. An
        // interrupted call (EINTR) is retried, and any other error stops with errno set.
        const ssize_t w = write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Whether an existing file at the member's place is to be replaced.
bool ShouldReplace(Run& run, const std::string& shown, const struct stat& existing, const zip_stat_t& st)
{
    const UnzipOptions& o = run.options;
    // With ExtractOnlyNewer, the other replace settings are never consulted. An existing file with
    // the same time as the member is kept, and so is any file when the member's time is unknown.
    if (o.ExtractOnlyNewer) {
        if ((st.valid & ZIP_STAT_MTIME) && existing.st_mtime < st.mtime)
            return true;
        run.Info("   skipping: " + shown + "  not newer than the existing file");
        return false;
    }
    if (o.OverwriteExisting || run.replaceMode == Run::ReplaceMode::All)
        return true;
    if (run.replaceMode == Run::ReplaceMode::None || !o.PromptToOverwrite) {
        run.Info("   skipping: " + shown + "  already exists");
        return false;
    }
    int32_t answer = VBUZIP_REPLACE_NO;
    // Without a Replace callback the answer is no. An answer outside the four known ones also
    // counts as no.
    if (run.callbacks != nullptr && run.callbacks->Replace != nullptr)
        answer = run.callbacks->Replace(shown.c_str());
    switch (answer) {
    case VBUZIP_REPLACE_YES:
        return true;
    case VBUZIP_REPLACE_ALL:
        // ALL and NONE are kept in run.replaceMode, so later members in this call are decided
        // without asking.
        run.replaceMode = Run::ReplaceMode::All;
        return true;
    case VBUZIP_REPLACE_NONE:
        run.replaceMode = Run::ReplaceMode::None;
        return false;
    default:
        return false;
    }
}

// A fresh temporary name in the folder; its descriptor (or -1), created by `make`.
template <class Make> int MakeTemporary(Run& run, std::string& name, Make&& make)
{
    for (int tries = 0; tries < 100; ++tries) {
        // The counter goes up on every try, so names within one process never repeat. Only EEXIST
        // leads to another try. Any other error returns -1 at once, with errno set by make.
        name = ".vbuzip-" + std::to_string(getpid()) + "-" + std::to_string(run.tempCounter++) + ".tmp";
        const int result = make(name.c_str());
        if (result >= 0 || errno != EEXIST)
            return result;
    }
    return -1;
}

// The mode a written file gets: the Unix permission bits stored in the archive (never setuid,
// setgid or sticky), or for members from other systems the usual mode (0666 less the umask),
// less write access when the member is marked read-only.
mode_t FileMode(const Run& run, zip_uint64_t index, bool hasUnixMode, mode_t unixMode)
{
    // Masking with 0777 drops the setuid, setgid and sticky bits, and also the file type bits.
    if (hasUnixMode)
        return unixMode & 0777;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // For example, umask 022 gives 0644, and with the read-only attribute bit (0x01) set it gives
    // 0444.
    mode_t mode = 0666 & ~run.umask;
    if (zip_file_get_external_attributes(run.archive, index, 0, &opsys, &attributes) == 0 && (attributes & 0x01))
        mode &= ~0222;
    return mode;
}

Outcome WriteFailure(const Run& run, const std::string& shown, const char* what, int error)
{
    run.Warn("  error:  cannot " + std::string(what) + " " + shown + ": " + std::strerror(error));
    // A full disk or an exhausted quota becomes DiskFull, which outranks Failed in the run's
    // status.
    return (error == ENOSPC || error == EDQUOT) ? Outcome::DiskFull : Outcome::Failed;
}

Outcome WriteFile(Run& run, int dirFd, const std::string& leaf, const std::string& shown, zip_file_t* file,
                  mode_t mode, const zip_stat_t& st)
{
    std::string temporary;
    const int out = MakeTemporary(run, temporary, [&](const char* name) {
        // The temporary file is made exclusively and without following a link, with owner-only
        // access until fchmod gives it its final mode.
        return openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (out < 0)
        return WriteFailure(run, shown, "create", errno);

    bool decided = false;
    bool text = false;
    LineEnds lineEnds;
    std::vector<char> converted;
    int writeError = 0;
    const Outcome read = CopyMemberData(run, file, shown, [&](const char* data, size_t n) {
        // The text-or-binary choice is made once, from at most the first 64 KiB of the first
        // piece, and holds for the whole member.
        if (!decided) {
            decided = true;
            text = run.options.ConvertCRToCRLF && LooksLikeText(data, std::min<size_t>(n, 64 * 1024));
        }
        bool ok;
        if (text) {
            // One byte more than the input leaves room for a pending CR that comes out as a LF.
            converted.resize(n + 1);
            ok = WriteAll(out, converted.data(), lineEnds.Convert(data, n, converted.data()));
        } else {
            ok = WriteAll(out, data, n);
        }
        if (!ok)
            writeError = errno;
        return ok;
    });
    if (read == Outcome::Done && writeError == 0) {
        char last = 0;
        // Finish writes a final LF when the data ended in a CR. Binary members write nothing here.
        const size_t n = lineEnds.Finish(&last);
        if (!WriteAll(out, &last, n) || fchmod(out, mode) != 0)
            writeError = errno;
        // The times are set after the last write, because a later write would change the
        // modification time again.
        if ((st.valid & ZIP_STAT_MTIME) && writeError == 0) {
            const struct timespec times[2] = {{st.mtime, 0}, {st.mtime, 0}};
            futimens(out, times);
        }
    }
    // An error from close counts only when everything before it succeeded.
    if (close(out) != 0 && writeError == 0 && read == Outcome::Done)
        writeError = errno;
    Outcome outcome = read;
    if (writeError != 0)
        outcome = WriteFailure(run, shown, "write", writeError);
    else if (read == Outcome::Done && renameat(dirFd, temporary.c_str(), dirFd, leaf.c_str()) != 0)
        outcome = WriteFailure(run, shown, "create", errno);
    // Any failure removes the temporary file, so an existing file at leaf stays as it was. On
    // success, renameat has already replaced that file.
    if (outcome != Outcome::Done)
        unlinkat(dirFd, temporary.c_str(), 0);
    else
        run.Info((st.comp_method == ZIP_CM_STORE ? " extracting: " : "  inflating: ") + shown);
    return outcome;
}

Outcome WriteLink(Run& run, int dirFd, const std::string& leaf, const std::string& shown, zip_file_t* file)
{
    std::string target;
    const Outcome read = CopyMemberData(run, file, shown, [&](const char* data, size_t n) {
        // At most kLongestLink + 1 bytes are kept, which is enough to tell an over-long target
        // apart without holding the rest. The sink still answers true, so the whole member is read
        // and its errors are still seen.
        if (target.size() <= kLongestLink)
            target.append(data, std::min(n, kLongestLink + 1 - target.size()));
        return true;
    });
    if (read != Outcome::Done)
        return read;
    // Targets that are too long, that hold a zero byte or that do not resolve inside the
    // destination are refused before anything is written.
    if (target.size() > kLongestLink || target.find('\0') != std::string::npos ||
        !LinkResolvesInside(run, dirFd, target)) {
        run.Warn("   skipping: " + shown + "  symbolic link leads outside the destination");
        return Outcome::Refused;
    }
    std::string temporary;
    if (MakeTemporary(run, temporary, [&](const char* name) { return symlinkat(target.c_str(), dirFd, name); }) < 0)
        return WriteFailure(run, shown, "create", errno);
    // The link is made under a temporary name and renamed over leaf, so an existing entry is
    // replaced in one step or not at all.
    if (renameat(dirFd, temporary.c_str(), dirFd, leaf.c_str()) != 0) {
        const int error = errno;
        unlinkat(dirFd, temporary.c_str(), 0);
        return WriteFailure(run, shown, "create", error);
    }
    run.Info("    linking: " + shown + "  -> " + target);
    return Outcome::Done;
}

Outcome ExtractFolder(Run& run, const std::vector<std::string>& parts, bool hasUnixMode, mode_t unixMode,
                      const zip_stat_t& st)
{
    const std::string shown = run.Shown(Join(parts));
    // make is true, so missing folders are created and recorded. An ELOOP from OpenFolderBelow
    // means a link on the way leads outside the destination.
    const int fd = OpenFolderBelow(run, parts, parts.size(), true);
    if (fd < 0) {
        if (errno == ELOOP) {
            run.Warn("   skipping: " + shown + "/  a symbolic link in its path leads outside the destination");
            return Outcome::Refused;
        }
        return WriteFailure(run, shown, "create folder", errno);
    }
    close(fd);
    run.Info("   creating: " + shown + "/");
    // The mode and time are only recorded here. FinishFolders applies them after all members are
    // written.
    run.folders.push_back({parts, unixMode, hasUnixMode, (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0});
    return Outcome::Done;
}

} // namespace

Outcome ExtractMember(Run& run, zip_uint64_t index, const zip_stat_t& st)
{
    const std::string name = st.name;
    std::vector<std::string> parts;
    bool isFolder = false;
    // SplitMemberPath refuses absolute paths and ".." parts before any name is changed.
    if (!SplitMemberPath(name, parts, isFolder)) {
        run.Warn("   skipping: " + name + "  absolute path or \"..\" refused");
        return Outcome::Refused;
    }
    // Folder members are dropped when extracting flat. A path such as "./" that leaves no parts is
    // also dropped.
    if (isFolder && (!run.options.UseFolderNames || parts.empty()))
        return Outcome::Skipped;
    if (parts.empty()) {
        run.Warn("   skipping: " + name + "  no file name");
        return Outcome::Refused;
    }
    // Extracting flat keeps only the file name. For example, "docs/a.txt" becomes "a.txt".
    if (!run.options.UseFolderNames)
        parts.erase(parts.begin(), parts.end() - 1);
    // Spaces are replaced in each part after the split. For example, "my dir/a b.txt" becomes
    // "my_dir/a_b.txt".
    if (run.options.SpaceToUnderScore)
        for (std::string& part : parts)
            std::replace(part.begin(), part.end(), ' ', '_');

    mode_t unixMode = 0;
    const bool hasUnixMode = MemberUnixMode(run.archive, index, unixMode);
    if (isFolder)
        return ExtractFolder(run, parts, hasUnixMode, unixMode, st);

    const std::string shown = run.Shown(Join(parts));
    const int dirFd = OpenFolderBelow(run, parts, parts.size() - 1, true);
    if (dirFd < 0) {
        if (errno == ELOOP) {
            run.Warn("   skipping: " + shown + "  a symbolic link in its path leads outside the destination");
            return Outcome::Refused;
        }
        return WriteFailure(run, shown, "create folder for", errno);
    }
    const std::string& leaf = parts.back();
    // Skipped remains the result when the replace decision keeps the existing file.
    Outcome outcome = Outcome::Skipped;
    struct stat existing {};
    // AT_SYMLINK_NOFOLLOW judges a link standing at leaf as the link itself. The rename then
    // replaces the link rather than writing through it.
    const bool exists = fstatat(dirFd, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        run.Warn("  error:  cannot create " + shown + ": a folder of that name exists");
        outcome = Outcome::Failed;
    } else if (!exists || ShouldReplace(run, shown, existing, st)) {
        // On failure, OpenMemberData sets outcome itself and has already reported why.
        zip_file_t* file = OpenMemberData(run, index, st, outcome);
        if (file != nullptr) {
            // A member stored on Unix with the link type becomes a symbolic link. Every other
            // member becomes a file.
            if (hasUnixMode && S_ISLNK(unixMode))
                outcome = WriteLink(run, dirFd, leaf, shown, file);
            else
                outcome = WriteFile(run, dirFd, leaf, shown, file, FileMode(run, index, hasUnixMode, unixMode), st);
            zip_fclose(file);
        }
    }
    close(dirFd);
    return outcome;
}

} // namespace vbuzip
