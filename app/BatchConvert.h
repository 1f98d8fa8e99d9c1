// `brindlework --convert`: the conversion run without a window, for scripts and terminals.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The most books a batch converts at once: each holds a PDF and its pages on the disk.
constexpr int MostJobs = 64;

// What the batch command's options ask for.
struct BatchOptions {
    QString To; // absolute; "" for the current folder
    bool Beside = false;
    bool FolderPerBook = false;
    bool Cbz = false;
    QStringList Extensions; // --ext: the extensions a folder scan takes; empty for every book format
    std::optional<int> Dpi;
    std::optional<int> Quality;
    // How many books convert at once, 1 to MostJobs; nothing for as many as the machine has
    // processors online (at most MostJobs).
    std::optional<int> Jobs;
    // FILE or FOLDER arguments whose names are not valid UTF-8, as given: each is named as not
    // converted.
    QList<QByteArray> UnusableNames;
};

// What the paths name: the books, and every item that is not converted with its reason
// ("<path> - <reason>", the path escaped as NameForLine escapes it).
struct BatchItems {
    QStringList Books;
    QStringList Skipped;
};

// The books `paths` name: a file as it is; in a folder and every folder below it (scanned as "Add
// All" scans), the files with one of `extensions` (in any letter case; every book format the
// converter reads when empty, see filelist/BookExtensions.h). Each book once, in the order found.
// A path that is missing, not a regular file or folder, or cannot
// be read, a folder of the tree that cannot be read, and a book or folder whose name is not valid
// UTF-8 inside the tree, are Skipped.
BatchItems BatchBooks(const QStringList& paths, const QStringList& extensions = {});

// A name as one line shows it: a backslash doubled, a control character as \n, \t, \r or \xNN,
// and each byte that is not part of valid UTF-8 as \xNN, so that a name never splits its line.
QString NameForLine(const QByteArray& name);

// Converts the books `paths` name through the window's conversion run, with a console in place of
// the window, options.Jobs books at once: one line per book in the order found on standard output ("OK <path> -> N pages" or "FAILED <path> -
// <reason>"), also for every item not converted; on a terminal, the book and page being rendered on
// standard error. Writes no window text. Reads and writes no settings. Needs a QCoreApplication.
// A closed standard output stops the lines, not the run. Answers the exit status: 0 when every
// book was converted, 1 when some item was not (or none was found), 2 when the destination cannot
// be used.
int BatchConvert(const BatchOptions& options, const QStringList& paths);
