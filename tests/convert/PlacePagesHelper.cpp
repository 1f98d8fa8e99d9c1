// Places made-up pages the way a run does, in a process of its own, so that tests can kill it at
// any step of the placement or run two at once. Usage:
//   place_pages WORK FOLDER PREFIX COUNT KILL_AT [SLOT]
//   place_pages WORK repair      (a new run's start: dead run folders in WORK are cleared)
// makes a run folder in WORK, writes COUNT pages there ("<COUNT> pages, page k"), and places them
// into FOLDER as PREFIX-001.jpg ... With SLOT, the pages are written and placed from the run
// folder's book slot SLOT (book-SLOT), as a run working on several books does. With KILL_AT > 0
// the process kills itself (SIGKILL) at that step of the placement; otherwise it prints "steps N"
// and the failure, if any, and exits 0.
#include "convert/Placement.h"
#include "convert/WorkFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[2]) == "repair") {
        const RunFolder next(QString::fromLocal8Bit(argv[1]), {}, RepairDeadRun);
        return next.Path().isEmpty() ? 3 : 0;
    }
    if (argc != 6 && argc != 7)
        return 2;
    const QString work = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    const int count = QString::fromLocal8Bit(argv[4]).toInt();
    const int killAt = QString::fromLocal8Bit(argv[5]).toInt();

    RunFolder run(work);
    if (run.Path().isEmpty())
        return 3;
    const QString from = argc == 7 ? run.Path() + QStringLiteral("/book-") + QString::fromLocal8Bit(argv[6]) : run.Path();
    if (!QDir().mkpath(from))
        return 3;
    QStringList pages;
    for (int k = 1; k <= count; ++k) {
        pages.append(from + QStringLiteral("/current-%1.jpg").arg(k, 4, 10, QLatin1Char('0')));
        QFile page(pages.back());
        if (!page.open(QIODevice::WriteOnly))
            return 3;
        page.write(QStringLiteral("%1 pages, page %2").arg(count).arg(k).toUtf8());
    }
    int steps = 0;
    SetPlacementStepHook([&](int step) {
        steps = step;
        if (step == killAt)
            ::raise(SIGKILL);
    });
    const QString failure = PlacePages(pages, folder, prefix, from);
    std::printf("steps %d\n%s\n", steps, qPrintable(failure));
    return 0;
}
