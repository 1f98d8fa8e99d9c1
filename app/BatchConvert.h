// `brindlework --convert`: the conversion run without a window, for scripts and terminals.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the batch command's options ask for.
struct BatchOptions {
    QString To; // absolute; "" for the current folder
    bool Beside = false;
    bool FolderPerBook = false;
    bool Cbz = false;
    QStringList Extensions; // --ext: the extensions a folder scan takes; empty for every book format
    std::optional<int> Dpi;
    std::optional<int> Quality;
};

// The books `paths` name: a file as it is; in a folder and every folder below it (scanned as "Add
// All" scans), the files with one of `extensions` (in any letter case; every book format the
// converter reads when empty, see filelist/BookExtensions.h). Each book once, in the order found.
// `missing` gets the first path that is neither file nor folder.
QStringList BatchBooks(const QStringList& paths, QString* missing = nullptr, const QStringList& extensions = {});

// Converts the books `paths` name through the window's conversion run, with a console in place of
// the window: one line per book on standard output ("OK <path> -> N pages" or "FAILED <path> -
// <reason>"), the book and page being rendered on standard error when that is a terminal. Reads and
// writes no settings. Needs a QCoreApplication. Answers the exit status: 0 when every book was
// converted, 1 when some were not (or none was found), 2 when a path or the destination is wrong.
int BatchConvert(const BatchOptions& options, const QStringList& paths);
