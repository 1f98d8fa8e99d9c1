// "Add All MOBI File(s) In Folder" on a large tree, timed from the click to the last item, with the
// window's responsiveness measured meanwhile: how often the list repainted and the longest time the
// window went without handling its events (a 5 ms timer runs throughout).
//
//   scan_bench [FOLDERS] [FILES_PER_FOLDER] [RUNS]     (defaults 2000, 10, 5)
#include "app/Form1.h"
#include "filelist/AddFolder.h"
#include "controls/ListView.h"
#include "support/FakeDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class PaintCounter final : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

// FOLDERS folders in two levels (the chosen folder holds sqrt(FOLDERS) of them, each the rest),
// FILES files in each.
void MakeTree(const QString& root, int folders, int files)
{
    int top = 1;
    while (top * top < folders)
        ++top;
    int made = 0;
    for (int t = 0; t < top && made < folders; ++t) {
        const QString topFolder = root + QStringLiteral("/shelf%1").arg(t, 3, 10, QLatin1Char('0'));
        QDir().mkpath(topFolder);
        ++made;
        std::vector<QString> here{topFolder};
        for (int s = 0; s < top - 1 && made < folders; ++s, ++made) {
            here.push_back(topFolder + QStringLiteral("/box%1").arg(s, 3, 10, QLatin1Char('0')));
            QDir().mkpath(here.back());
        }
        for (const QString& folder : here) {
            for (int f = 0; f < files; ++f) {
                QFile file(folder + QStringLiteral("/book %1.mobi").arg(f));
                file.open(QIODevice::WriteOnly);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    const int folders = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 10;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    QTemporaryDir tree;
    MakeTree(tree.path(), folders, files);
    // Every click is answered with the extension "mobi" and the tree's folder.
    FakeDialogs answers;
    for (int run = 0; run < runs; ++run) {
        answers.InputAnswers << QStringLiteral("mobi");
        answers.BrowseAnswers << tree.path();
    }

    Form1 form(Installation{.Dialogs = &answers});
    form.Form_Load();
    form.show();
    PaintCounter counter;
    form.ListView1->viewport()->installEventFilter(&counter);

    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        form.ListView1->Clear();
        QCoreApplication::processEvents();
        counter.Paints = 0;
        QElapsedTimer clock, sinceTick;
        qint64 longestGap = 0;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
            ++ticks;
        });
        timer.start();
        sinceTick.start();
        clock.start();
        form.PushButton4->click();
        const double s = clock.nsecsElapsed() / 1e9;
        longestGap = std::max(longestGap, sinceTick.elapsed());
        timer.stop();
        seconds.push_back(s);
        std::printf("run %d: %.3f s, %d items, %d list repaints, %d timer ticks, longest gap without events %lld ms\n",
                    run + 1, s, form.ListView1->Count(), counter.Paints, ticks, static_cast<long long>(longestGap));
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("median: %.3f s for %d files in %d folders\n", seconds[seconds.size() / 2], folders * files, folders);
    return 0;
}
