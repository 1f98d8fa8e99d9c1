// libFuzzer target: arbitrary bytes as an archive, listed, tested and extracted by the engine.
// Every extraction goes into a fresh folder that is removed afterwards.
#include "engine/vbuzip10.h"

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// This folder is made once per fuzzing process and is reused by every input.
std::string workFolder;

int32_t Print(const char* text, uint32_t length)
{
    // Touch every byte the engine claims to pass, so the sanitizers see any overrun.
    volatile char sum = 0;
    for (uint32_t i = 0; i < length; ++i)
        sum = static_cast<char>(sum + text[i]);
    return 0;
}

// Names of odd length are answered yes and names of even length no, so both the replace path and
// the skip path are reached.
int32_t Replace(const char* fileName) { return std::strlen(fileName) % 2 ? VBUZIP_REPLACE_YES : VBUZIP_REPLACE_NO; }

int32_t Password(char* buffer, int32_t size, const char* prompt, const char* member)
{
    // Answers 1 without writing when the prompt and the member name are both empty or the buffer
    // holds fewer than 4 bytes. Otherwise it writes "pw" with its zero byte and answers 0, so
    // encrypted members get a password to try.
    if (std::strlen(prompt) + std::strlen(member) == 0 || size < 4)
        return 1;
    std::memcpy(buffer, "pw", 3);
    return 0;
}

void ListEntry(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char* path,
               const char* method, uint32_t, int32_t)
{
    // strlen walks each string to its zero byte, so the sanitizers see a string that has no
    // terminator.
    volatile size_t n = std::strlen(path) + std::strlen(method);
    (void)n;
}

// Answers 0 when the byte at count - 1 is zero and 1 otherwise.
int32_t Service(const char* text, uint32_t count) { return text[count - 1] == '\0' ? 0 : 1; }

// nftw calls this for every entry. With FTW_DEPTH, a folder's contents are removed before the
// folder itself.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/vbuzip-fuzz-XXXXXX";
    // Without a work folder no input can be run, so the process aborts.
    const char* made = mkdtemp(pattern);
    if (made == nullptr)
        abort();
    workFolder = made;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string archive = workFolder + "/input.zip";
    const std::string out = workFolder + "/out";
    // Each input overwrites the same archive file.
    FILE* file = std::fopen(archive.c_str(), "wb");
    if (file == nullptr)
        abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    UnzipCallbacks callbacks{};
    callbacks.Print = Print;
    callbacks.Replace = Replace;
    callbacks.Password = Password;
    callbacks.ListEntry = ListEntry;
    callbacks.Service = Service;
    NameList none{""};
    NameList some{"*.txt", ""};

    // Mode 0 lists and mode 1 tests. Mode 2 extracts with folder names. Mode 3 extracts flat with
    // line-end conversion and underscores, and excludes the one pattern "*.txt".
    for (int mode = 0; mode < 4; ++mode) {
        UnzipOptions options{};
        options.ArchivePath = archive.c_str();
        options.ExtractFolder = out.c_str();
        options.ListOnly = mode == 0;
        options.TestZip = mode == 1;
        options.UseFolderNames = mode != 3;
        options.ConvertCRToCRLF = mode == 3;
        options.PromptToOverwrite = 1;
        options.SpaceToUnderScore = mode == 3;
        const int32_t status = Wiz_SingleEntryUnzip(0, none, mode == 3 ? 1 : 0, some, &options, &callbacks);
        // Any status outside the range 0 to 82 aborts the run, so the fuzzer records the input.
        if (status < 0 || status > 82)
            abort();
    }
    // Everything written must be inside `out`: beside it only the input may exist.
    if (DIR* folder = opendir(workFolder.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "input.zip" && name != "out") {
                std::fprintf(stderr, "written outside the destination: %s\n", name.c_str());
                abort();
            }
        }
        closedir(folder);
    }
    // Removing out, with FTW_PHYS so that no link is followed, makes each input extract into a
    // fresh folder.
    nftw(out.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
