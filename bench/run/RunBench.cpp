// Converts books the way a user does (the list, "Start Converting", "Done.") with the program's
// real pieces, on the offscreen platform, and prints the seconds from the click to "Done.".
// Usage: run_bench OUTPUT_FOLDER BOOK...
#include "app/Form1.h"
#include "controls/ListView.h"
#include "support/FakeDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: run_bench OUTPUT_FOLDER BOOK...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FakeDialogs answers; // every message box answered with OK

    Form1 form(Installation{.ProgramFolder = QStringLiteral(BRINDLE_APP_DIR), .Dialogs = &answers});
    form.ListView1->AddColumn(QStringLiteral("MOBI File(s)"));
    for (int i = 2; i < argc; ++i)
        form.ListView1->Append(QString::fromLocal8Bit(argv[i]));
    form.Text1->setText(QString::fromLocal8Bit(argv[1]));

    QElapsedTimer clock;
    clock.start();
    form.PushButton2_Click();
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The program's own work (provisioning, polling, placing images) is the processor time of this
    // process; the converter's and the page script's is that of its children. Unlike the wall
    // clock, neither depends on what else the machine is doing.
    auto cpu = [](int who) {
        rusage use {};
        getrusage(who, &use);
        return use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    };
    std::printf("%.3f %.3f %.3f\n", seconds, cpu(RUSAGE_SELF), cpu(RUSAGE_CHILDREN));
    const QString last = answers.MsgBoxes.isEmpty() ? QString() : answers.MsgBoxes.last().Prompt;
    std::fprintf(stderr, "%s\n", qPrintable(last));
    return last == QLatin1String("Done.") ? 0 : 1;
}
