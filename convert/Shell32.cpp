/*
 * Starts files through the desktop shell and turns shell failure codes into raised errors.
 * ShellOpen picks the window mode, calls ShellExecute, and raises the error given by
 * ShellFailureFor when the result is 0 to 32. ShellOpenAndWait catches that error and turns it
 * into a result code; otherwise it waits for the started process to end.
 */
#include "convert/Shell32.h"

#include "convert/modProcess.h"
#include "platform/AppInfo.h"
#include "platform/VbError.h"

ShellFailure ShellFailureFor(int result)
{
    // Reads an unsigned hexadecimal constant as the signed 32-bit error number with the same bits.
    auto big = [](uint32_t n) { return static_cast<int32_t>(n); };
    switch (result) {
    // Several codes share one number: 0 and 8 both give 7, 5 and 26 both give 75, 29 and 30 both
    // give 285.
    case 0: return {7, QStringLiteral("Out of memory")};
    case 2: return {53, QStringLiteral("File not found")};
    case 3: return {76, QStringLiteral("Path not found")};
    case 5: return {75, QStringLiteral("Path/file access error")};
    case 8: return {7, QStringLiteral("Out of memory")};
    case 11: return {big(0x80040423u), QStringLiteral("The executable file is invalid or corrupt")};
    case 26: return {75, QStringLiteral("A sharing violation occurred.")};
    case 27: return {big(0x80040433u), QStringLiteral("This file type does not have a valid file association.")};
    case 28:
        return {286, QStringLiteral("The file could not be opened due to time out. Please try again in a moment.")};
    case 29:
        return {285, QStringLiteral("The file could not be opened because the DDE transaction failed. "
                                    "Please try again in a moment.")};
    case 30:
        return {285, QStringLiteral("The file could not be opened because the target application is busy. "
                                    "Please try again in a moment.")};
    case 31: return {big(0x80040437u), QStringLiteral("No application is associated with this file type.")};
    case 32: return {vbErr::DllLoadFailed, QStringLiteral("The specified dynamic-link library was not found.")};
    default:
        // Codes with no entry are offset from a base; result 4, for example, gives 0x80040418 + 4
        // = 0x8004041C.
        return {big(0x80040418u + static_cast<uint32_t>(result)),
                QStringLiteral("An error occurred occurred whilst trying to open or print the selected file.")};
    }
}

ShellStart ShellOpen(const QString& file, int windowMode, const QString& parameters, const QString& workFolder)
{
    int mode = windowMode;
    // The test looks for ".EXE" anywhere in the name, not only at the end.
    if (file.toUpper().contains(QLatin1String(".EXE")))
        mode = 0;
    // Checked second, so this rule wins over the ".EXE" rule when both apply.
    if (parameters.isEmpty() && workFolder.isEmpty())
        mode = 1;
    ShellStart start = ShellExecute(file, parameters, workFolder);
    // The mode is written into the result after the call.
    start.WindowMode = mode;
    // Results above 32 count as success.
    if (start.Result >= 0 && start.Result <= 32) {
        const ShellFailure failure = ShellFailureFor(start.Result);
        RaiseError(failure.Number, AppInfo::ProgramName() + QStringLiteral(".GShell"), failure.Description);
    }
    return start;
}

int32_t ShellOpenAndWait(const QString& file, int windowMode, const QString& workFolder)
{
    const int mode = modProcess::NormalWindowMode(windowMode);
    ShellStart start;
    try {
        // Parameters are always empty here, so the mode becomes 1 whenever `workFolder` is empty
        // too.
        start = ShellOpen(file, mode, QString(), workFolder);
    } catch (const VbError& e) {
        return modProcess::StartErrorResult(e.Number);
    }
    return modProcess::WaitForProcess(start.Process);
}
