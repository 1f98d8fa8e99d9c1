// Provisions the converter as a conversion run does (the embedded archive written into a fresh
// run folder, unpacked by the unzip engine, the archive deleted), ROUNDS times, and prints the
// processor and wall time of one provisioning (median) and what a run copies into its folder:
// the archive, the converter unpacked from it and the program folder's ps (the page script's copy).
// Usage: provision_bench [ROUNDS]
#include "convert/Provisioning.h"
#include "platform/ErrorReport.h"
#include "platform/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

double ProcessorSeconds()
{
    rusage use {};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

qint64 TreeSize(const QString& folder)
{
    qint64 size = 0;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        size += QFileInfo(it.next()).size();
    return size;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    // Without a window: a failure's report is printed on the standard error, not shown.
    const Installation install{.ProgramFolder = QStringLiteral(BRINDLE_APP_DIR), .Dialogs = nullptr};

    std::vector<double> processor, wall;
    qint64 unpacked = 0;
    for (int i = 0; i < rounds; ++i) {
        QTemporaryDir run;
        StepRunner steps(QStringLiteral("Bench"), QStringLiteral("Provision"), install.Dialogs);
        QElapsedTimer clock;
        const double before = ProcessorSeconds();
        clock.start();
        const QString failure = ProvisionConverter(steps, run.path(), install);
        wall.push_back(clock.nsecsElapsed() / 1e9);
        processor.push_back(ProcessorSeconds() - before);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "provisioning failed: %s\n", qPrintable(failure));
            return 1;
        }
        unpacked = TreeSize(ConverterFolder(run.path()));
    }
    const qint64 archive = install.ConverterArchive().size();
    const qint64 ps = TreeSize(QStringLiteral(BRINDLE_APP_DIR "/ps"));
    std::printf("provisioning, median of %d: %.4f s processor, %.4f s wall\n", rounds, Median(processor), Median(wall));
    std::printf("a run copies %.1f MB: archive %.1f MB + unpacked converter %.1f MB + ps %.1f MB\n",
                (archive + unpacked + ps) / 1e6, archive / 1e6, unpacked / 1e6, ps / 1e6);
    return 0;
}
