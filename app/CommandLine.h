// The program's command line, read before any window exists: `brindlework [OPTION]... [FILE|FOLDER]...`.
#pragma once

#include "app/BatchConvert.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for. Not named CommandLine: platform/Process.h has a class of that
// name, and two classes of one name in one program share their inline member functions (the
// linker keeps one destructor for both).
struct ParsedCommandLine {
    // FILE and FOLDER arguments in the order given, made absolute; they are listed at start as a
    // drop lists them. Names that are not valid in the platform's encoding are left out.
    QStringList Paths;
    // Set when the program ends at once with this exit status (help, version, a wrong option).
    std::optional<int> ExitStatus;
    // --convert: the books are converted without a window, as Batch asks.
    bool Convert = false;
    BatchOptions Batch;
    // The first option given that only goes with --convert ("" for none).
    QString BatchOnlyOption;
    // Why an option's value is refused ("" when none was).
    QString Refusal;
};

// Reads argv[1] to argv[argc - 1]. "--help" and "--version" print on standard output and end the
// program with 0; an unknown option prints a complaint and the usage on standard error and ends it
// with 2. "--" ends the options: every later argument is a FILE or FOLDER. The batch command's
// options are checked here too: a value out of range, --to with --beside, a batch option without
// --convert, or --convert without a FILE or FOLDER is refused the same way, with 2.
ParsedCommandLine ParseCommandLine(int argc, char** argv);

// The usage text that --help prints.
QString Usage();
