// Reading a member's data: passwords, the copy loop and read errors.
#include "engine/src/EngineRun.h"

#include <cerrno>
#include <cstring>

namespace vbuzip {

namespace {
// The size given to the Password callback and the most it may write.
constexpr size_t kPasswordBuffer = 256;
constexpr int kPasswordTries = 3;

// Asks the password callback; false when it gives none.
bool AskPassword(const Run& run, const std::string& member, std::string& password)
{
    if (run.callbacks == nullptr || run.callbacks->Password == nullptr)
        return false;
    // Zero-filled, so a callback that writes nothing gives an empty password.
    char buffer[kPasswordBuffer] = {};
    const std::string prompt = "Enter password for " + member;
    if (run.callbacks->Password(buffer, static_cast<int32_t>(sizeof buffer), prompt.c_str(), member.c_str()) != 0)
        return false;
    // The last byte is forced to zero, so assign never reads past the buffer.
    buffer[sizeof buffer - 1] = '\0';
    password.assign(buffer);
    // The stack copy is wiped; only the string keeps the password.
    std::memset(buffer, 0, sizeof buffer);
    return true;
}

// Both codes mean the password was missing or wrong, so another may be asked for.
bool IsPasswordError(int code) { return code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD; }
} // namespace

// A bad CRC fails the member, an unsupported method or cipher skips it, and any other code is
// reported with libzip's message.
Outcome ReportDataError(const Run& run, const std::string& shown, int zipError)
{
    switch (zipError) {
    case ZIP_ER_CRC:
        run.Warn("  error:  " + shown + "  bad CRC");
        return Outcome::Failed;
    case ZIP_ER_COMPNOTSUPP:
        run.Warn("   skipping: " + shown + "  unsupported compression method");
        return Outcome::Unsupported;
    case ZIP_ER_ENCRNOTSUPP:
        run.Warn("   skipping: " + shown + "  unsupported encryption method");
        return Outcome::Unsupported;
    default: {
        zip_error_t error;
        zip_error_init_with_code(&error, zipError);
        run.Warn("  error:  " + shown + "  " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return Outcome::Failed;
    }
    }
}

zip_file_t* OpenMemberData(Run& run, zip_uint64_t index, const zip_stat_t& st, Outcome& outcome)
{
    const std::string member = st.name;
    const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE;
    if (!encrypted) {
        zip_file_t* file = zip_fopen_index(run.archive, index, 0);
        if (file == nullptr)
            outcome = ReportDataError(run, member, zip_error_code_zip(zip_get_error(run.archive)));
        return file;
    }
    // An unsupported cipher is refused before any password is asked for.
    if (!zip_encryption_method_supported(st.encryption_method, 0)) {
        outcome = ReportDataError(run, member, ZIP_ER_ENCRNOTSUPP);
        return nullptr;
    }

    // Tries one password: the file, or null with `wrong` telling whether to ask again.
    auto attempt = [&](const std::string& password, bool& wrong) -> zip_file_t* {
        zip_file_t* file = zip_fopen_index_encrypted(run.archive, index, 0, password.c_str());
        wrong = false;
        if (file == nullptr) {
            const int code = zip_error_code_zip(zip_get_error(run.archive));
            wrong = IsPasswordError(code);
            if (!wrong)
                outcome = ReportDataError(run, member, code);
            zip_error_clear(run.archive);
        }
        return file;
    };

    bool wrong = true;
    // The last accepted password is tried first and does not count toward the three tries.
    if (!run.lastPassword.empty()) {
        if (zip_file_t* file = attempt(run.lastPassword, wrong))
            return file;
        // A failure other than a password error has been reported already; asking again would not
        // help.
        if (!wrong)
            return nullptr;
    }
    for (int tries = 0; tries < kPasswordTries; ++tries) {
        std::string password;
        if (!AskPassword(run, member, password)) {
            run.Warn("   skipping: " + member + "  no password given");
            outcome = Outcome::NoPassword;
            return nullptr;
        }
        if (zip_file_t* file = attempt(password, wrong)) {
            // A password is remembered only once it opens a member.
            run.lastPassword = std::move(password);
            return file;
        }
        if (!wrong)
            return nullptr;
    }
    // Three wrong passwords in a row skip the member.
    run.Warn("   skipping: " + member + "  incorrect password");
    outcome = Outcome::NoPassword;
    return nullptr;
}

// Reads into run.buffer and hands pieces to sink; the first piece is held back until it reaches 64
// KiB or the data ends, then each read is passed on at once.
Outcome CopyMemberData(Run& run, zip_file_t* file, const std::string& shown, const DataSink& sink)
{
    constexpr size_t kFirstPiece = 64 * 1024;
    char* buffer = run.buffer.data();
    const size_t capacity = run.buffer.size();
    size_t filled = 0;
    bool first = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer + filled, capacity - filled);
        if (n < 0)
            return ReportDataError(run, shown, zip_error_code_zip(zip_file_get_error(file)));
        filled += static_cast<size_t>(n);
        const bool end = n == 0;
        if (first && !end && filled < kFirstPiece)
            continue;
        // An empty final read calls sink no more; a sink failure is sorted by errno into a full
        // disk or a plain failure.
        if (filled > 0 && !sink(buffer, filled))
            return (errno == ENOSPC || errno == EDQUOT) ? Outcome::DiskFull : Outcome::Failed;
        filled = 0;
        first = false;
        if (end)
            return Outcome::Done;
    }
}

} // namespace vbuzip
