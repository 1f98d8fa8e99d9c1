/*
 * Builds and throws the program's numbered errors. RaiseError fills an empty source with the
 * program name and an empty description with the table text for the number.
 */
#include "platform/VbError.h"

#include "platform/AppInfo.h"

#include <QHash>

const char* VbError::what() const noexcept
{
    // The text is kept in a member, so the pointer stays valid while the error lives and until
    // what() is called again.
    whatText = Description.toUtf8();
    return whatText.constData();
}

QString ErrorDescription(int32_t number)
{
    // The table is built once, on the first call.
    static const QHash<int32_t, QString> texts = {
        {3, QStringLiteral("Return without GoSub")},
        {5, QStringLiteral("Invalid procedure call or argument")},
        {6, QStringLiteral("Overflow")},
        {7, QStringLiteral("Out of memory")},
        {9, QStringLiteral("Subscript out of range")},
        {11, QStringLiteral("Division by zero")},
        {13, QStringLiteral("Type mismatch")},
        {52, QStringLiteral("Bad file name or number")},
        {53, QStringLiteral("File not found")},
        {54, QStringLiteral("Bad file mode")},
        {55, QStringLiteral("File already open")},
        {57, QStringLiteral("Device I/O error")},
        {58, QStringLiteral("File already exists")},
        {61, QStringLiteral("Disk full")},
        {62, QStringLiteral("Input past end of file")},
        {67, QStringLiteral("Too many files")},
        {68, QStringLiteral("Device unavailable")},
        {70, QStringLiteral("Permission denied")},
        {71, QStringLiteral("Disk not ready")},
        {75, QStringLiteral("Path/File access error")},
        {76, QStringLiteral("Path not found")},
        {91, QStringLiteral("Object variable or With block variable not set")},
        {326, QStringLiteral("Resource with identifier '101' not found")},
        {380, QStringLiteral("Invalid property value")},
        {424, QStringLiteral("Object required")},
        {438, QStringLiteral("Object doesn't support this property or method")},
        {481, QStringLiteral("Invalid picture")},
        {453, QStringLiteral("Can't find DLL entry point")},
        {48, QStringLiteral("Error in loading DLL")},
    };
    // An unknown number, such as 1000, gets the generic text.
    return texts.value(number, QStringLiteral("Application-defined or object-defined error"));
}

void RaiseError(int32_t number, const QString& source, const QString& description)
{
    // For example, RaiseError(53) with no other arguments throws number 53 with the program's name
    // and "File not found". It never returns.
    throw VbError(number, source.isEmpty() ? AppInfo::ProgramName() : source,
                  description.isEmpty() ? ErrorDescription(number) : description);
}
