// The file name extensions of the books the converter reads, for the batch command's folder
// scan (the converter itself tells a book's format by its content, whatever its name).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Every extension read, lower case with its dot: ".mobi", ".azw3", ..., ".fb2.zip", ".pdf".
const QStringList& BookExtensions();

// True when `path` ends with one of `extensions` (any letter case).
bool HasBookExtension(const QString& path, const QStringList& extensions);

// The extensions a list such as "epub,mobi" or ".EPUB, txt" names, each one of BookExtensions();
// nothing when the list is empty or names another (`unknown` receives it).
std::optional<QStringList> ParseExtensionList(const QString& list, QString* unknown = nullptr);
