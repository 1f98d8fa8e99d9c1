// Starts a run of two books whose converters sleep, closes the window as soon as both converters
// run (the window works on two books at once), and must end at once with status 0. Usage:
// close_mid_run FOLDER [wait] (the books a.mobi and b.mobi and their converters' pid files go
// there, the work folder is FOLDER/work; the settings go where the test's own HOME and XDG
// folders say). With "wait" the window stays open, for a signal to end the program. Reaching the
// end of main is a fault.
#include "FakeTools.h"
#include "app/Form1.h"
#include "controls/ListView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    const bool closeWindow = argc == 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString work = folder + QStringLiteral("/work");
    QDir().mkpath(work);
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FakeDialogs dialogs;
    Installation install = StandInsIn(folder + QStringLiteral("/program"), dialogs, work);
    install.PollInterval = 10;
    InstallFakePageScript(install.ProgramFolder);
    InstallEngine(install.ProgramFolder);

    Form1 form(install);
    form.ListView1->AddColumn(QStringLiteral("MOBI File(s)"));
    QStringList books;
    for (const char* name : {"a.mobi", "b.mobi"}) {
        QFile book(folder + QLatin1Char('/') + QLatin1String(name));
        if (!book.open(QIODevice::WriteOnly))
            return 2;
        book.write("sleep\n");
        books.append(book.fileName());
        form.ListView1->Append(book.fileName());
    }
    form.Text1->setText(folder);
    form.show();

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (closeWindow && std::all_of(books.cbegin(), books.cend(), [](const QString& book) {
                return QFile::exists(book + QStringLiteral(".pid"));
            }))
            form.close();
    });
    watch.start(10);
    QTimer::singleShot(0, &form, [&form] {
        form.PushButton2_Click();
        std::puts("run finished");
        std::exit(3);
    });
    app.exec();
    std::puts("event loop left");
    return 4;
}
