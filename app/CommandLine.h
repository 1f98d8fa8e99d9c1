// The program's command line, read before any window exists: `brindlework [OPTION]... [FILE|FOLDER]...`.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct CommandLine {
    // FILE and FOLDER arguments in the order given, made absolute; they are listed at start as a
    // drop lists them. Names that are not valid in the platform's encoding are left out.
    QStringList Paths;
    // Set when the program ends at once with this exit status (help, version, a wrong option).
    std::optional<int> ExitStatus;
};

// Reads argv[1] to argv[argc - 1]. "--help" and "--version" print on standard output and end the
// program with 0; an unknown option prints a complaint and the usage on standard error and ends it
// with 2. "--" ends the options: every later argument is a FILE or FOLDER.
CommandLine ParseCommandLine(int argc, char** argv);

// The usage text that --help prints.
QString Usage();
