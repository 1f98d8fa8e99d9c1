// Brindlework: turns MOBI e-books into numbered JPG page images.
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/Form1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    // Read first: --help and --version need no display.
    const ParsedCommandLine command = ParseCommandLine(argc, argv);
    if (command.ExitStatus)
        return *command.ExitStatus;
    // The batch command starts no window and needs no display.
    if (command.Convert) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Brindlework"));
        return BatchConvert(command.Batch, command.Paths);
    }

    if (const QString missing = MissingDisplay(); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return NoDisplayStatus;
    }
    HoldPlatformMessages();
    QApplication app(argc, argv);
    ReleasePlatformMessages();
    QApplication::setApplicationName(QStringLiteral("Brindlework"));
    QApplication::setDesktopFileName(QStringLiteral(BRINDLE_APPSTREAM_ID));

    Form1 form;
    form.Form_Load();
    // Centred on the screen when first shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
    form.show();
    // The files named on the command line are listed once the window is up, as a drop lists them.
    if (!command.Paths.isEmpty())
        QTimer::singleShot(0, &form, [&form, paths = command.Paths] { form.AddDroppedPaths(paths); });
    return app.exec();
}
