#include "platform/Pointer.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QtEndian>

std::optional<QCursor> LoadPointerPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // Header: reserved, type (1 icon, 2 cursor), count; then 16-byte entries whose words at
    // offsets 4 and 6 are a cursor's hot spot.
    if (bytes.size() < 22)
        return std::nullopt;
    const auto* raw = reinterpret_cast<const uchar*>(bytes.constData());
    const quint16 type = qFromLittleEndian<quint16>(raw + 2);
    if (type != 1 && type != 2)
        return std::nullopt;
    int hotX = -1, hotY = -1;
    if (type == 2) {
        hotX = qFromLittleEndian<quint16>(raw + 10);
        hotY = qFromLittleEndian<quint16>(raw + 12);
        // The image data of a cursor file is that of an icon file; read it as one.
        bytes[2] = 1;
        bytes[10] = 1;
        bytes[11] = 0;
        bytes[12] = 32;
        bytes[13] = 0;
    }
    QBuffer buffer(&bytes);
    QImage image;
    if (!image.load(&buffer, "ICO") || image.isNull())
        return std::nullopt;
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

void ShowPointer(QWidget* widget, int value, const std::optional<QCursor>& custom)
{
    switch (value) {
    case pointer::Arrow: widget->setCursor(Qt::ArrowCursor); break;
    case pointer::Busy: widget->setCursor(Qt::WaitCursor); break;
    case pointer::Custom:
        if (custom)
            widget->setCursor(*custom);
        else
            widget->unsetCursor();
        break;
    default: widget->unsetCursor(); break;
    }
}

void SetScreenPointer(int value)
{
    // Without a window (the batch command) there is no pointer to show.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const bool shown = QApplication::overrideCursor() != nullptr;
    if (value == pointer::Default) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        return;
    }
    const QCursor cursor(value == pointer::Busy ? Qt::WaitCursor : Qt::ArrowCursor);
    if (shown)
        QApplication::changeOverrideCursor(cursor);
    else
        QApplication::setOverrideCursor(cursor);
}
