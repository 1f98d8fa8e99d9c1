// The program's one run-time error type: a number, a source and a description,
// as the common error report and the callers' traps expect them.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>

struct VbError : std::exception {
    int32_t Number = 0;
    QString Source;
    QString Description;

    VbError(int32_t number, QString source, QString description)
        : Number(number), Source(std::move(source)), Description(std::move(description)) {}

    const char* what() const noexcept override;

private:
    mutable QByteArray whatText;
};

// The standard description of a run-time error number ("Type mismatch" for 13, ...);
// "Application-defined or object-defined error" for numbers without one.
QString ErrorDescription(int32_t number);

// Raises error `number` with its standard description; the source is the program name
// unless one is given.
[[noreturn]] void RaiseError(int32_t number, const QString& source = {}, const QString& description = {});

// Common error numbers.
namespace vbErr {
constexpr int32_t InvalidCall = 5;
constexpr int32_t Overflow = 6;
constexpr int32_t OutOfMemory = 7;
constexpr int32_t SubscriptOutOfRange = 9;
constexpr int32_t TypeMismatch = 13;
constexpr int32_t BadFileName = 52;
constexpr int32_t FileNotFound = 53;
constexpr int32_t PermissionDenied = 70;
constexpr int32_t PathFileAccess = 75;
constexpr int32_t PathNotFound = 76;
constexpr int32_t DiskFull = 61;
constexpr int32_t DllLoadFailed = 48;
constexpr int32_t ResourceNotFound = 326;
constexpr int32_t DllEntryPointNotFound = 453;
constexpr int32_t InvalidPicture = 481;
// The file chooser's answer does not fit its buffer (more files chosen than it holds).
constexpr int32_t FileNameBufferTooSmall = 20476;
// A list item index past the end of the list.
constexpr int32_t IndexOutOfBounds = 35600;
} // namespace vbErr
