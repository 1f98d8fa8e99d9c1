// Reading the members of a ZIP archive (EPUB, DOCX, ODT, CBZ, .fb2.zip) held in memory. Member
// names are only looked up, never used as paths on disk; sizes are bounded, so an archive that
// unpacks to gigabytes is refused instead of filling the memory.
#pragma once

#include <string>
#include <vector>

typedef struct zip zip_t;

namespace bookzip {

// No member larger than this is read (a picture or a chapter of a real book is far smaller).
constexpr size_t MaxMemberSize = 256u << 20;
// Nor more than this in all, over every member read from one archive.
constexpr size_t MaxTotalSize = 1024u << 20;

class Zip {
public:
    // Opens the archive held in `bytes`, which must outlive this object.
    explicit Zip(const std::string& bytes);
    ~Zip();
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    bool IsOpen() const { return archive_ != nullptr; }
    // Every member's name, in the archive's order (folders left out).
    const std::vector<std::string>& Names() const { return names_; }
    bool Has(const std::string& name) const;
    // True when the member is encrypted with a ZIP password.
    bool IsEncrypted(const std::string& name) const;
    // The member's bytes; false (with `reason`) when it is missing, damaged, encrypted or too large.
    bool Read(const std::string& name, std::string& data, std::string& reason);

private:
    zip_t* archive_ = nullptr;
    std::vector<std::string> names_;
    size_t totalRead_ = 0;
};

// True when `bytes` start like a ZIP archive.
bool LooksLikeZip(const std::string& bytes);

} // namespace bookzip
