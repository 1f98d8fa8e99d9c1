/*
 * Reads a style-sheet file into the skin and applies it to one window or to the whole application,
 * optionally with antialiased fonts and hover tracking on push buttons.
 */
#include "app/SkinFramework.h"

#include "platform/VbError.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QWidget>

void SkinFramework::LoadSkin(const QString& path, const QString& /*iniName*/)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        RaiseError(vbErr::FileNotFound);
    styleSheet = QString::fromUtf8(file.readAll());
}

void SkinFramework::ApplyWindow(QWidget* window) const
{
    // With bit 0 set, the sheet goes on the whole application, so dialogs take it too. Otherwise
    // only this window and its children are styled.
    if (ApplyOptions & 1)
        qApp->setStyleSheet(styleSheet);
    else
        window->setStyleSheet(styleSheet);
    if (SmoothFonts) {
        QFont font = window->font();
        font.setStyleStrategy(QFont::PreferAntialias);
        window->setFont(font);
    }
    if (HoverEffects) {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            button->setAttribute(Qt::WA_Hover);
    }
}
