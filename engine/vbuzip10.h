/*
 * vbuzip10.h -- the unzip engine library (libvbuzip10.so), C interface.
 *
 * The engine lists, tests and extracts ZIP archives. A program drives it through two entry
 * points and four records:
 *
 *   Wiz_SingleEntryUnzip  one listing, test or extraction, calling back while it runs
 *   UzpVersion2           the engine's version
 *   UnzipOptions          what to do and where (15 words and two texts)
 *   NameList              names to include or exclude (wildcard patterns)
 *   UnzipCallbacks        the five callbacks and five result words
 *   EngineVersionInfo     the version record
 *
 * Every record keeps its fields in the order shown, as 32-bit words and addresses. On a 32-bit
 * build the records are 68, 4096, 44 and 64 bytes long.
 *
 * Texts. Every text crossing the interface, in either direction, is UTF-8 and ends in a zero
 * byte unless a length is given with it. Member paths always use "/" as the separator.
 * Names stored in the archive without the UTF-8 flag are taken as UTF-8 when they are valid
 * UTF-8, otherwise as code page 437.
 *
 * Threads. The engine keeps no state between calls; each call works on the calling thread and
 * calls back on it before it returns. Separate calls may run on separate threads.
 */
#ifndef VBUZIP10_H
#define VBUZIP10_H

#include <stdint.h>

#if defined(_WIN32)
#define VBUZIP_EXPORT __declspec(dllexport)
#else
#define VBUZIP_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The engine's own version: 1.0.0. */
#define VBUZIP_VERSION_MAJOR 1
#define VBUZIP_VERSION_MINOR 0
#define VBUZIP_VERSION_REVISION 0

/*
 * Status codes of Wiz_SingleEntryUnzip, as the classic unzip tools define them.
 *
 * A run that ends early (9, 3, 4, 10, 51, 80) stops at once; otherwise every member is handled
 * and the status tells the worst outcome, checked in this order: 50, 2, 81, 82, 11, 1, 0.
 */
#define VBUZIP_OK 0              /* every member was handled without a problem */
#define VBUZIP_WARNING 1         /* done, but something was skipped: a refused path or link, a
                                    pattern that matched nothing while others matched, a member
                                    whose password was refused or wrong while other members were
                                    done, an empty archive */
#define VBUZIP_ERROR 2           /* one or more members failed: bad CRC, damaged data, a file
                                    that could not be written; the rest were handled */
#define VBUZIP_BAD_ARCHIVE 3     /* the archive's directory is damaged; nothing was done */
#define VBUZIP_NO_MEMORY 4       /* out of memory */
#define VBUZIP_NO_ARCHIVE 9      /* the archive does not exist, cannot be opened or is not a ZIP
                                    archive (no end-of-central-directory record) */
#define VBUZIP_BAD_OPTIONS 10    /* invalid call: no options record, no archive path, a name
                                    count below 0 or above 1023, or a destination folder that
                                    cannot be made or opened */
#define VBUZIP_NOTHING_MATCHED 11 /* include patterns were given and no member matched them */
#define VBUZIP_DISK_FULL 50      /* the disk became full while writing */
#define VBUZIP_ARCHIVE_EOF 51    /* the archive ended before its directory did */
#define VBUZIP_CANCELLED 80      /* the service callback asked to stop */
#define VBUZIP_UNSUPPORTED 81    /* a member uses a compression or encryption method the engine
                                    cannot read */
#define VBUZIP_BAD_PASSWORD 82   /* encrypted members were skipped for want of a right password,
                                    and no other member was handled */

/*
 * The options record.
 *
 * A boolean word means "yes" when non-zero. Words 4, 7, 8, 12 and 14 are reserved: callers
 * set them to 0 and the engine ignores them. The engine does not change the record.
 */
typedef struct UnzipOptions {
    /* word 0: extract a member only when no file of its name exists at the destination, or the
       existing file is older than the member; such an older file is replaced without asking
       (the classic "update" mode). */
    int32_t ExtractOnlyNewer;
    /* word 1: every space in the written path becomes "_". */
    int32_t SpaceToUnderScore;
    /* word 2: when a file to be written exists already (and word 10 is 0), ask the Replace
       callback. When words 2 and 10 are both 0, existing files are kept (skipped, status 0). */
    int32_t PromptToOverwrite;
    /* word 3: which messages reach the Print callback.
         0 (or below 0)  all: the archive name, one line per member handled, warnings, errors
                         and the test summary, as the classic unzip prints them;
         1               warnings and errors only;
         2 or more       none. */
    int32_t MessageLevel;
    int32_t Reserved4;
    /* word 5: test instead of extracting: read every member, check its CRC, write nothing. */
    int32_t TestZip;
    /* word 6: list instead of extracting: one ListEntry callback per member, write nothing. */
    int32_t ListOnly;
    int32_t Reserved7;
    int32_t Reserved8;
    /* word 9: keep the members' folder names. When 0, every file is written into the
       destination folder under its last name and folder members are passed over. */
    int32_t UseFolderNames;
    /* word 10: replace existing files without asking. */
    int32_t OverwriteExisting;
    /* word 11: text members get the platform's line ends ("\n" here: CR LF and a lone CR
       become LF). A member counts as text when its first 64 KiB hold no zero byte and no
       control character other than tab, line feed, vertical tab, form feed, carriage
       return, backspace, escape and Ctrl-Z. */
    int32_t ConvertCRToCRLF;
    int32_t Reserved12;
    /* word 13: include and exclude patterns match letter case exactly. When 0 they ignore
       letter case (upper and lower case of every letter, not only ASCII). */
    int32_t CaseSensitiveFileNames;
    int32_t Reserved14;
    /* The archive to read. */
    const char* ArchivePath;
    /* The folder to write into, made (with its parents) when missing. An empty text or null
       means the current working folder. Not read for a listing or a test. */
    const char* ExtractFolder;
} UnzipOptions;

/*
 * A name list: 1024 slots of text addresses. Slots 0 to count - 1 hold the names, slot count
 * holds an empty text and later slots are null, so a list holds at most 1023 names.
 *
 * A name selects the members whose path ("/" separated) it matches: either it equals the
 * path exactly, or it matches it as a wildcard pattern, where "*" stands for any run of
 * characters ("/" included), "?" for one character, and "[...]" for one character of a set
 * ("a-z" ranges; "!" or "^" first negates). Letter case follows CaseSensitiveFileNames.
 * With no include names every member is included; an excluded member is never handled.
 * The engine reads count names and stops early at a null slot.
 */
#define VBUZIP_NAMELIST_SLOTS 1024
typedef const char* NameList[VBUZIP_NAMELIST_SLOTS];

/*
 * Print: one message, `length` bytes of UTF-8 at `text` (a zero byte follows them, not counted).
 * Each message is one line ending in "\n". The result is not read; return 0.
 */
typedef int32_t (*EnginePrintFn)(const char* text, uint32_t length);

/*
 * Replace: the file `fileName` exists already (its path as it would be written: the destination
 * as the caller gave it, "/", the member's path as written); answer
 *   100  do not replace it (the default; also for every value not listed here)
 *   102  replace it
 *   103  replace it and every later existing file of this run without asking
 *   104  replace neither it nor any later existing file of this run
 */
typedef int32_t (*EngineReplaceFn)(const char* fileName);
#define VBUZIP_REPLACE_NO 100
#define VBUZIP_REPLACE_YES 102
#define VBUZIP_REPLACE_ALL 103
#define VBUZIP_REPLACE_NONE 104

/*
 * Password: the member `member` is encrypted (traditional PKWARE or WinZip AES). `buffer` holds
 * `size` (256) bytes, zero-filled; write the password as UTF-8 and a zero byte into it (at most
 * size - 1 bytes are read) and return 0, or return non-zero to give none. `prompt` is a text such
 * as "Enter password for docs/a.txt". The last accepted password of a run is tried first for the
 * next encrypted member; a wrong one is asked for again, up to three times per member, after which
 * (or after a refusal) the member is skipped.
 */
typedef int32_t (*EnginePasswordFn)(char* buffer, int32_t size, const char* prompt, const char* member);

/*
 * ListEntry: one member of a listing, in archive order.
 *   packedSize  bytes the member takes in the archive (encryption header included)
 *   size        bytes of the member's content
 *   ratio       packedSize * 100 / size, rounded to the nearest whole number (0 when size is 0,
 *               at most 32767); so size * ratio / 100 gives the packed size back
 *   month, day, year, hour, minute
 *               the member's modification time as stored (local time), year with four digits
 *   kind        '-' a file, 'd' a folder (its path ends in "/"), 'l' a symbolic link
 *   path        the member's path, "/" separated
 *   method      "Stored", "Defl:N" (deflated), "Shrunk", "Reduce1" to "Reduce4", "Implode",
 *               "Def64", "BZip2", "LZMA", "XZ", "Zstd", or "Unk:" and the method number
 *               ("Unk:099")
 *   crc         the CRC-32 stored for the member
 *   flags       bit 6 (64): the member is encrypted; other bits are 0
 * Sizes above 2147483647 are given as 2147483647.
 */
typedef void (*EngineListEntryFn)(uint32_t packedSize, uint32_t size, int32_t ratio, int32_t month,
                                  int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t kind,
                                  const char* path, const char* method, uint32_t crc, int32_t flags);

/*
 * Service: called once for every member about to be listed, tested or extracted (after the
 * include and exclude names have chosen it). `text` is the member's path and `count` the number
 * of bytes at `text`, its zero byte included. Return non-zero to stop the run (status 80), 0 to
 * go on.
 */
typedef int32_t (*EngineServiceFn)(const char* text, uint32_t count);

/*
 * The callback record. Any callback may be null: then no message is given, existing files are
 * not replaced when the answer would be asked for, no password is given and the run is never
 * cancelled.
 *
 * The engine writes the five result words before it returns (the caller sets them to 0):
 *   MemberCount      members handled (listed, tested or extracted)
 *   TotalSize        their content bytes, at most 2147483647
 *   TotalPackedSize  their packed bytes, at most 2147483647
 *   TotalRatio       TotalPackedSize * 100 / TotalSize as ListEntry's ratio
 *   CommentLength    the length of the archive's comment in bytes
 */
typedef struct UnzipCallbacks {
    EnginePrintFn Print;
    void* Reserved; /* null */
    EngineReplaceFn Replace;
    EnginePasswordFn Password;
    EngineListEntryFn ListEntry;
    EngineServiceFn Service;
    int32_t MemberCount;
    int32_t TotalSize;
    int32_t TotalPackedSize;
    int32_t TotalRatio;
    int32_t CommentLength;
} UnzipCallbacks;

/*
 * The version record (64 bytes). The caller sets Length to 64; the engine fills the rest and
 * leaves a record whose Length is below 64 untouched.
 *   Flags        bit 1: traditional PKWARE decryption available; bit 2: WinZip AES decryption
 *                available; other bits 0
 *   ExtraInfo    "libzip", the back end the engine reads archives with
 *   Date         the engine's release date, "YYYY-MM-DD"
 *   LibVersion   the run-time version of libzip, such as "1.7.3"
 *   Group1       libzip's run-time version: major, minor, micro, 0
 *   Group2       0
 *   Group3       0
 *   Group4       the engine's version: major, minor, revision, 0
 * Each text ends in a zero byte inside its field.
 */
typedef struct EngineVersionInfo {
    uint32_t Length;
    uint32_t Flags;
    char ExtraInfo[10];
    char Date[20];
    char LibVersion[10];
    uint8_t Group1[4];
    uint8_t Group2[4];
    uint8_t Group3[4];
    uint8_t Group4[4];
} EngineVersionInfo;

/*
 * Wiz_SingleEntryUnzip: one listing (options->ListOnly), test (options->TestZip) or extraction of
 * the archive options->ArchivePath, choosing members with the include and exclude lists
 * (includeCount and excludeCount names; a null list counts as empty). Returns a status code
 * above. Extraction refuses, with a warning, every member whose path is absolute or holds a ".."
 * part, and every symbolic link that would point outside the destination (followed through the
 * links already there, the archive's own included); it never writes through a symbolic link that
 * leads outside the destination, sets folder members' modes and times only on folders it made
 * (never through a link), writes each file under a temporary
 * name first (a failed member leaves no file and an existing file untouched), sets each file's
 * time, and restores Unix permission bits (never setuid, setgid or sticky), so an executable
 * member stays executable; members from other systems get 0666 less the umask, without write
 * access when marked read-only.
 */
VBUZIP_EXPORT int32_t Wiz_SingleEntryUnzip(int32_t includeCount, const NameList include, int32_t excludeCount,
                                           const NameList exclude, UnzipOptions* options,
                                           UnzipCallbacks* callbacks);

/* UzpVersion2: fills the version record described above; returns nothing. */
VBUZIP_EXPORT void UzpVersion2(EngineVersionInfo* version);

#ifdef __cplusplus
}
#endif

/* The records' sizes on a 32-bit build, where addresses take 4 bytes. */
#if defined(__cplusplus) && UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(UnzipOptions) == 68, "UnzipOptions layout");
static_assert(sizeof(NameList) == 4096, "NameList layout");
static_assert(sizeof(UnzipCallbacks) == 44, "UnzipCallbacks layout");
#endif
#ifdef __cplusplus
static_assert(sizeof(EngineVersionInfo) == 64, "EngineVersionInfo layout");
#endif

#endif /* VBUZIP10_H */
