#include "app/CommandLine.h"

#include "app/Form1.h"

#include <QDir>

#include <cstdio>

namespace {

// One option of the command line. `argument` names its value ("--name VALUE" or "--name=VALUE"),
// or is null for a switch; `apply` records what it asks for.
struct Option {
    const char* shortName;
    const char* longName;
    const char* argument;
    const char* help;
    void (*apply)(CommandLine& command, const QString& value);
};

void Print(std::FILE* to, const QString& text) { std::fputs(text.toLocal8Bit().constData(), to); }

const Option options[] = {
    {"-h", "--help", nullptr, "show this help and exit",
     [](CommandLine& command, const QString&) {
         Print(stdout, Usage());
         command.ExitStatus = 0;
     }},
    {nullptr, "--version", nullptr, "show the version and exit",
     [](CommandLine& command, const QString&) {
         Print(stdout, QStringLiteral("brindlework " BRINDLE_VERSION "\n"));
         command.ExitStatus = 0;
     }},
};

const Option* FindOption(const QString& name)
{
    for (const Option& o : options) {
        if ((o.shortName && name == QLatin1String(o.shortName)) || name == QLatin1String(o.longName))
            return &o;
    }
    return nullptr;
}

CommandLine Refuse(const QString& complaint)
{
    Print(stderr, QStringLiteral("brindlework: %1\n").arg(complaint) + Usage());
    CommandLine command;
    command.ExitStatus = 2;
    return command;
}

} // namespace

QString Usage()
{
    QString text = QStringLiteral("Usage: brindlework [OPTION]... [FILE|FOLDER]...\n"
                                  "Turn MOBI e-books into numbered JPG page images.\n\n"
                                  "Each FILE is listed, and every file in each FOLDER and the folders below it,\n"
                                  "as if it had been dropped on the window.\n\nOptions:\n");
    for (const Option& o : options) {
        QString names = o.shortName ? QStringLiteral("%1, %2").arg(QLatin1String(o.shortName), QLatin1String(o.longName))
                                    : QStringLiteral("    ") + QLatin1String(o.longName);
        if (o.argument)
            names += QLatin1Char(' ') + QLatin1String(o.argument);
        text += QStringLiteral("  %1  %2\n").arg(names, -20).arg(QLatin1String(o.help));
    }
    text += QStringLiteral("  %1  %2\n").arg(QStringLiteral("    --"), -20).arg(QStringLiteral("end of the options"));
    return text;
}

CommandLine ParseCommandLine(int argc, char** argv)
{
    CommandLine command;
    bool optionsEnded = false;
    for (int i = 1; i < argc && !command.ExitStatus; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            if (const std::optional<QString> path = DroppedPath(QDir::cleanPath(QDir::current().absoluteFilePath(arg))))
                command.Paths.append(*path);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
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
            return Refuse(QStringLiteral("option '%1' takes no value").arg(name));
        }
        option->apply(command, value);
    }
    return command;
}
