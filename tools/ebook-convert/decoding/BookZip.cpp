/*
 * Opens a ZIP archive held in memory with libzip and reads its members within size limits. The
 * constructor lists the member names once, leaving out directories; Has searches that list, and
 * Read checks a member's size and encryption before inflating it, counting every byte read against
 * a total for the archive.
 */
#include "BookZip.h"

#include <zip.h>

#include <algorithm>
#include <cstring>

namespace bookzip {

Zip::Zip(const std::string& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source reads straight from `bytes` without copying them, so they must outlive the Zip
    // and stay unchanged.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source) {
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        // An opened archive owns its source; only after a failed open must the source be freed
        // here.
        if (!archive_)
            zip_source_free(source);
    }
    zip_error_fini(&error);
    if (!archive_)
        return;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // Names ending in '/' are directories and are left out, as are empty names.
        if (name && *name && name[strlen(name) - 1] != '/')
            names_.push_back(name);
    }
}

Zip::~Zip()
{
    if (archive_)
        zip_discard(archive_);
}

bool Zip::Has(const std::string& name) const
{
    return std::find(names_.begin(), names_.end(), name) != names_.end();
}

bool Zip::IsEncrypted(const std::string& name) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    return archive_ && zip_stat(archive_, name.c_str(), ZIP_FL_ENC_GUESS, &st) == 0
           && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
}

bool Zip::Read(const std::string& name, std::string& data, std::string& reason)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (!archive_ || zip_stat(archive_, name.c_str(), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        reason = "the archive has no member " + name;
        return false;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        reason = "the archive member " + name + " is encrypted";
        return false;
    }
    // The total counts every member read so far through this Zip, so many members within
    // MaxMemberSize still cannot read more than MaxTotalSize together.
    if (st.size > MaxMemberSize || totalRead_ + st.size > MaxTotalSize) {
        reason = "the archive member " + name + " is too large";
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive_, st.index, 0);
    if (!file) {
        reason = "the archive member " + name + " cannot be read";
        return false;
    }
    data.resize(st.size);
    zip_int64_t got = 0;
    while (static_cast<zip_uint64_t>(got) < st.size) {
        const zip_int64_t n = zip_fread(file, data.data() + got, st.size - static_cast<zip_uint64_t>(got));
        // A read error or an early end stops the loop; the check below catches both.
        if (n <= 0)
            break;
        got += n;
    }
    // A short read or a failed checksum: the member is damaged.
    char probe;
    // The member is whole only when exactly st.size bytes arrived and one more read reports the
    // end with 0.
    const bool whole = static_cast<zip_uint64_t>(got) == st.size && zip_fread(file, &probe, 1) == 0;
    zip_fclose(file);
    if (!whole) {
        reason = "the archive member " + name + " is damaged";
        // This failure empties data; the earlier failures leave it as it was.
        data.clear();
        return false;
    }
    // Only a member read whole counts toward the total.
    totalRead_ += st.size;
    return true;
}

bool LooksLikeZip(const std::string& bytes)
{
    return bytes.size() >= 4 && bytes.compare(0, 4, "PK\3\4") == 0;
}

} // namespace bookzip
