/*
 * Reads argv against one table of options, each entry holding its names, an optional value name,
 * its help line and a function that records it in ParsedCommandLine. ParseCommandLine takes each
 * non-option argument as a path, finds each option by exact name, takes its value from "=" or the
 * next argument, and stops at the first refusal or exit status; after the loop it checks how the
 * options combine. Usage builds the help text from the same table, so every option in the table is
 * listed. Refuse prints the complaint and the usage and answers a fresh result with status 2,
 * dropping everything gathered so far.
 */
#include "app/CommandLine.h"

#include "filelist/DragDrop.h"
#include "convert/ImageOptions.h"
#include "filelist/BookExtensions.h"

#include <QDir>

#include <cstdio>

namespace {

// One option of the command line. `argument` names its value ("--name VALUE" or "--name=VALUE"),
// or is null for a switch; `apply` records what it asks for.
struct Option {
    // Null when the option has only a long name; longName is set in every entry.
    const char* shortName;
    const char* longName;
    const char* argument;
    const char* help;
    // A plain function pointer, so each entry's lambda must capture nothing.
    void (*apply)(ParsedCommandLine& command, const QString& value);
};

// Unlike the batch output, no write error is tracked here.
void Print(std::FILE* to, const QString& text) { std::fputs(text.toLocal8Bit().constData(), to); }

// Notes an option that only goes with --convert.
void BatchOnly(ParsedCommandLine& command, const char* name)
{
    // Only the first batch-only option is kept, to name it in the complaint.
    if (command.BatchOnlyOption.isEmpty())
        command.BatchOnlyOption = QLatin1String(name);
}

// The number `value` holds within its range, or nothing with the refusal noted.
std::optional<int> Within(ParsedCommandLine& command, const char* name, const QString& value, int lowest, int highest)
{
    // The option is noted as batch-only even when its value is refused.
    BatchOnly(command, name);
    const std::optional<int> number = NumberWithin(value, lowest, highest);
    // With --jobs 0 the refusal reads "--jobs takes a whole number from 1 to 64, not '0'".
    if (!number)
        command.Refusal = QStringLiteral("%1 takes a whole number from %2 to %3, not '%4'")
                              .arg(QLatin1String(name))
                              .arg(lowest)
                              .arg(highest)
                              .arg(value);
    return number;
}

// The table's order is the order of the help lines, and FindOption returns the first entry that
// matches.
const Option options[] = {
    {"-h", "--help", nullptr, "show this help and exit",
     [](ParsedCommandLine& command, const QString&) {
         Print(stdout, Usage());
         // Any exit status, even 0, ends the loop, so later arguments are never read: "--help
         // --bogus" exits 0, while "--bogus --help" is refused with 2.
         command.ExitStatus = 0;
     }},
    {nullptr, "--version", nullptr, "show the version and exit",
     [](ParsedCommandLine& command, const QString&) {
         Print(stdout, QStringLiteral("brindlework " BRINDLE_VERSION "\n"));
         command.ExitStatus = 0;
     }},
    {nullptr, "--convert", nullptr, "convert the books without a window (see above)",
     [](ParsedCommandLine& command, const QString&) { command.Convert = true; }},
    {nullptr, "--to", "DIR", "put the images into DIR (made if missing)",
     [](ParsedCommandLine& command, const QString& value) {
         BatchOnly(command, "--to");
         // The refusal is noted and parsing stops after this returns; the assignment that follows
         // does no harm.
         if (value.isEmpty())
             command.Refusal = QStringLiteral("--to needs a folder");
         // Made absolute against the current folder and cleaned: "out/../pics" run from /srv gives
         // "/srv/pics".
         command.Batch.To = QDir::cleanPath(QDir::current().absoluteFilePath(value));
     }},
    {nullptr, "--beside", nullptr, "put the images beside each book",
     [](ParsedCommandLine& command, const QString&) {
         BatchOnly(command, "--beside");
         command.Batch.Beside = true;
     }},
    {nullptr, "--folder-per-book", nullptr, "put each book's images in a folder named after it",
     [](ParsedCommandLine& command, const QString&) {
         BatchOnly(command, "--folder-per-book");
         command.Batch.FolderPerBook = true;
     }},
    {nullptr, "--dpi", "N", "render pages at N dots per inch, 36 to 600 (150)",
     [](ParsedCommandLine& command, const QString& value) {
         command.Batch.Dpi = Within(command, "--dpi", value, LowestPageDpi, HighestPageDpi);
     }},
    {nullptr, "--quality", "N", "write JPEG images of quality N, 1 to 100 (85)",
     [](ParsedCommandLine& command, const QString& value) {
         command.Batch.Quality = Within(command, "--quality", value, LowestJpegQuality, HighestJpegQuality);
     }},
    {nullptr, "--jobs", "N", "convert N books at once (as many as there are processors)",
     [](ParsedCommandLine& command, const QString& value) {
         command.Batch.Jobs = Within(command, "--jobs", value, 1, MostJobs);
     }},
    {nullptr, "--cbz", nullptr, "pack each book's images into <name>.cbz",
     [](ParsedCommandLine& command, const QString&) {
         BatchOnly(command, "--cbz");
         command.Batch.Cbz = true;
     }},
    {nullptr, "--ext", "LIST", "scan folders only for these extensions (epub,mobi,...)",
     [](ParsedCommandLine& command, const QString& value) {
         BatchOnly(command, "--ext");
         QString unknown;
         // No list with no unknown name means nothing usable was given, as with an empty value or
         // bare commas.
         if (const std::optional<QStringList> list = ParseExtensionList(value, &unknown))
             command.Batch.Extensions = *list;
         else
             command.Refusal = unknown.isEmpty() ? QStringLiteral("--ext needs a list of extensions, such as epub,mobi")
                                                 : QStringLiteral("--ext: '%1' is not a book format that is read (%2)")
                                                       .arg(unknown, BookExtensions().join(QLatin1Char(' ')));
     }},
};

const Option* FindOption(const QString& name)
{
    for (const Option& o : options) {
        // Names are compared whole: "--to=x" is split before the lookup, but "-h=1" reaches here
        // whole and is unknown.
        if ((o.shortName && name == QLatin1String(o.shortName)) || name == QLatin1String(o.longName))
            return &o;
    }
    return nullptr;
}

ParsedCommandLine Refuse(const QString& complaint)
{
    // The complaint comes first, then the full usage, both on standard error.
    Print(stderr, QStringLiteral("brindlework: %1\n").arg(complaint) + Usage());
    ParsedCommandLine command;
    // A fresh result, so paths and options read before the refusal are dropped.
    command.ExitStatus = 2;
    return command;
}

} // namespace

QString Usage()
{
    QString text = QStringLiteral(
        "Usage: brindlework [OPTION]... [FILE|FOLDER]...\n"
        "  or:  brindlework --convert [--to DIR | --beside] [--folder-per-book] [--dpi N] [--quality N]\n"
        "                   [--jobs N] [--cbz] [--ext LIST] FILE|FOLDER...\n"
        "Turn e-books into numbered JPG page images.\n\n"
        "Each FILE is listed, and every file in each FOLDER and the folders below it,\n"
        "as if it had been dropped on the window.\n\n"
        "With --convert no window opens: each FILE, and every book (.mobi, .azw3, .epub, .fb2,\n"
        ".txt, .docx, .odt, .cbz, .pdf, ...; --ext narrows the list) in each FOLDER and the\n"
        "folders below it, is converted into the current folder\n"
        "(or DIR), one line per book on standard output. Exit status: 0 when every book was\n"
        "converted, 1 when some were not, 2 for a wrong command line.\n\nOptions:\n");
    for (const Option& o : options) {
        // Long-only options are indented four places so their names line up with those after "-h,
        // ".
        QString names = o.shortName ? QStringLiteral("%1, %2").arg(QLatin1String(o.shortName), QLatin1String(o.longName))
                                    : QStringLiteral("    ") + QLatin1String(o.longName);
        if (o.argument)
            names += QLatin1Char(' ') + QLatin1String(o.argument);
        // A negative field width left-justifies: "    --dpi N" is padded with blanks to 21 columns
        // before its help.
        text += QStringLiteral("  %1  %2\n").arg(names, -21).arg(QLatin1String(o.help));
    }
    // "--" is handled by the parser, not the table, so its line is added by hand.
    text += QStringLiteral("  %1  %2\n").arg(QStringLiteral("    --"), -21).arg(QStringLiteral("end of the options"));
    return text;
}

ParsedCommandLine ParseCommandLine(int argc, char** argv)
{
    ParsedCommandLine command;
    bool optionsEnded = false;
    for (int i = 1; i < argc && !command.ExitStatus; ++i) {
        // Arguments are decoded in the platform's file name encoding, the same encoding
        // QFile::encodeName later uses to turn them back into bytes.
        const QString arg = QFile::decodeName(argv[i]);
        // After "--", every argument is a path, as are any that do not start with '-' and a lone
        // "-".
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            // The raw argv bytes of a name that cannot be used are kept, so the batch run can
            // still name it in a FAILED line.
            if (const std::optional<QString> path = DroppedPath(QDir::cleanPath(QDir::current().absoluteFilePath(arg))))
                command.Paths.append(*path);
            else
                command.Batch.UnusableNames.append(QByteArray(argv[i]));
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Only long options may carry "=value"; for short ones equals stays -1.
        const qsizetype equals = arg.startsWith(QLatin1String("--")) ? arg.indexOf(QLatin1Char('=')) : -1;
        const QString name = equals < 0 ? arg : arg.left(equals);
        const Option* option = FindOption(name);
        if (!option)
            return Refuse(QStringLiteral("unknown option '%1'").arg(name));
        QString value;
        if (option->argument) {
            if (equals >= 0)
                value = arg.mid(equals + 1);
            else if (i + 1 < argc)
                value = QFile::decodeName(argv[++i]);
            else
                return Refuse(QStringLiteral("option '%1' needs a value").arg(name));
        } else if (equals >= 0) {
            // A switch given "=value", such as "--cbz=1", is refused outright.
            return Refuse(QStringLiteral("option '%1' takes no value").arg(name));
        }
        option->apply(command, value);
        if (!command.Refusal.isEmpty())
            return Refuse(command.Refusal);
    }
    // Help and version skip the combination checks.
    if (command.ExitStatus)
        return command;
    if (!command.Convert && !command.BatchOnlyOption.isEmpty())
        return Refuse(QStringLiteral("%1 only goes with --convert").arg(command.BatchOnlyOption));
    if (command.Batch.Beside && !command.Batch.To.isEmpty())
        return Refuse(QStringLiteral("--to and --beside exclude each other"));
    // Unusable names count as arguments, so --convert with only such names still runs and reports
    // them as FAILED.
    if (command.Convert && command.Paths.isEmpty() && command.Batch.UnusableNames.isEmpty())
        return Refuse(QStringLiteral("--convert needs a FILE or FOLDER"));
    return command;
}
