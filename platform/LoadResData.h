// Custom resources carried inside the program file.
#pragma once

#include <QByteArray>
#include <QString>

// The bytes of the custom resource `id` of kind `type` (101 "CUSTOM" is the converter archive,
// assembled into the program by tools/ConverterArchive.S.in). Raises error 326 when the program
// carries no such resource.
QByteArray LoadResData(int id, const QString& type);
