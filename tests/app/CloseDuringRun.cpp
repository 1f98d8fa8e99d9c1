// Opens the window, starts a long handler that keeps processing events, and closes the window
// from inside it. The process must end with status 0 right away; reaching the end of main is a fault.
#include "app/Form1.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Form1 form;
    form.show();
    QTimer::singleShot(0, &form, [&form] {
        // A long operation that lets the window process its events, as a scan or a run does.
        QTimer::singleShot(50, &form, [&form] { form.close(); });
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::puts("handler finished");
        std::exit(3);
    });
    app.exec();
    std::puts("event loop left");
    return 4;
}
