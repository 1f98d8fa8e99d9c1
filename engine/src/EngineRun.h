// The state of one engine call and the helpers that share it. Nothing here outlives a call.
#pragma once

#include "engine/vbuzip10.h"

#include <zip.h>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vbuzip {

// What became of one member; the run's status is made from these.
enum class Outcome {
    Done,         // listed, tested or written
    Skipped,      // passed over on purpose (kept existing file, older member, answer "no")
    Refused,      // unsafe path or link, or a name the platform cannot hold: a warning
    Failed,       // bad CRC, damaged data, a write that failed: an error
    DiskFull,     // a write found the disk full
    Unsupported,  // compression or encryption the engine cannot read
    NoPassword,   // encrypted and no right password was given
};

// A folder member whose permission bits and time are set once everything is written, so
// that a read-only folder does not stop the members that go into it.
struct DeferredFolder {
    std::vector<std::string> parts;
    mode_t mode = 0;
    bool hasMode = false;
    time_t mtime = 0;
};

struct Run {
    const UnzipOptions& options;
    UnzipCallbacks* callbacks;  // may be null

    zip_t* archive = nullptr;
    std::string destination;     // the destination folder as the caller wrote it ("." when none)
    std::string destinationReal; // its real path, links resolved
    int destinationFd = -1;
    mode_t umask = 022;

    enum class ReplaceMode { Ask, All, None } replaceMode = ReplaceMode::Ask;
    std::string lastPassword;
    std::vector<DeferredFolder> folders;
    // The folders this extraction made (device and inode): only they get a member's mode and time.
    std::set<std::pair<dev_t, ino_t>> createdFolders;
    std::vector<char> buffer;

    bool cancelled = false;
    int handled = 0;
    int tempCounter = 0;
    std::vector<Outcome> outcomes;

    Run(const UnzipOptions& opts, UnzipCallbacks* cbs) : options(opts), callbacks(cbs) {}

    // Messages: Info lines show at MessageLevel 0 only, warnings and errors up to level 1.
    void Info(const std::string& line) const;
    void Warn(const std::string& line) const;

    // Asks the service callback about a member; true when it wants the run to stop.
    bool ServiceCancels(const char* path) const;

    // The path the user sees for a written member: destination + "/" + relative path.
    std::string Shown(const std::string& relative) const;
};

// Member handling, one function per file.
Outcome ListMember(Run& run, zip_uint64_t index, const zip_stat_t& st);
Outcome TestMember(Run& run, zip_uint64_t index, const zip_stat_t& st);
Outcome ExtractMember(Run& run, zip_uint64_t index, const zip_stat_t& st);

// Opens a member's data, asking for passwords as needed. On failure answers null and sets
// `outcome` (and has said why).
zip_file_t* OpenMemberData(Run& run, zip_uint64_t index, const zip_stat_t& st, Outcome& outcome);

// Reads a member's data through run.buffer, handing every piece to `sink`; the first call
// gets at least 64 KiB unless the member is shorter. A sink answers false with errno set when
// it cannot take the piece. Answers Done, or the outcome of a read error (reported) or of the
// sink's failure (not reported: the sink knows what it was writing).
using DataSink = std::function<bool(const char* data, size_t n)>;
Outcome CopyMemberData(Run& run, zip_file_t* file, const std::string& shown, const DataSink& sink);

// Maps a libzip error of a member's data to an outcome and reports it.
Outcome ReportDataError(const Run& run, const std::string& shown, int zipError);

// UTF-8 as code points; a byte that starts no valid sequence becomes 0xDC00 + the byte.
std::u32string DecodeUtf8(const std::string& text);

// True when `path` matches the wildcard pattern (see NameList in vbuzip10.h); both decoded.
bool MatchPattern(const std::u32string& pattern, const std::u32string& path, bool caseSensitive);

// The parts of a "/" separated path, empty ones included ("a//b/" gives a, "", b, "").
std::vector<std::string> SplitPath(const std::string& path);

// Splits a member path into the parts to write. Answers false when the path is absolute
// or holds a ".." part. "." parts and empty parts are dropped; `isFolder` tells whether the
// path ends in "/".
bool SplitMemberPath(const std::string& path, std::vector<std::string>& parts, bool& isFolder);

// True when `path` is `root` or lies below it (both real paths).
bool IsInside(const std::string& root, const std::string& path);

// True when a link with this target, placed in the folder `folderFd` (below the destination),
// leads to a place inside the destination: the target is relative, and every link on its way
// (those the archive already made, or that stood there) is followed as the system would follow
// it. A ".." after a name that is not (yet) a real folder is refused, since a later link at that
// name could turn it outward.
bool LinkResolvesInside(const Run& run, int folderFd, const std::string& target);

// Opens the folder made of parts[0 .. count) below the destination, making missing folders
// when `make` is true (and recording them in run.createdFolders). Never follows a symbolic link
// whose real target lies outside the destination. Answers a descriptor, or -1 with errno set
// (ELOOP for such a link).
int OpenFolderBelow(Run& run, const std::vector<std::string>& parts, size_t count, bool make);

// Line-end conversion of text members (ConvertCRToCRLF): CR LF and lone CR become LF.
struct LineEnds {
    bool pendingCR = false;
    // Converts n bytes from `in` to `out` (room for n + 1 bytes); answers the bytes written.
    size_t Convert(const char* in, size_t n, char* out);
    // Ends the text; answers the bytes written to `out` (room for 1).
    size_t Finish(char* out);
};

// True when the first bytes of a member look like text (see ConvertCRToCRLF in vbuzip10.h).
bool LooksLikeText(const char* data, size_t n);

// The member's Unix mode from its external attributes, when it was made on Unix.
bool MemberUnixMode(zip_t* archive, zip_uint64_t index, mode_t& mode);

// The method text of a compression method number ("Stored", "Defl:N", ...).
std::string MethodText(int32_t method);

// Ratio as ListEntry reports it: packed * 100 / size rounded, 0 for size 0, at most 32767.
int32_t PackedRatio(uint64_t packed, uint64_t size);

// A 64-bit count as a record word: at most 2147483647.
uint32_t ClampSize(uint64_t value);

} // namespace vbuzip
