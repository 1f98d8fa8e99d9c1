// Brindlework: turns MOBI e-books into numbered JPG page images.
#include "app/Form1.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlework"));
    QApplication::setDesktopFileName(QStringLiteral("brindlework"));

    Form1 form;
    form.Form_Load();
    // Centred on the screen when first shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
    form.show();
    return app.exec();
}
