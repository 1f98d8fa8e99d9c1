/*
 * Picks the desktop folder and falls back to home; each must exist as a folder, and it is returned
 * cleaned.
 */
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DesktopFolderPath()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return QDir::cleanPath(desktop);
    const QString home = QDir::homePath();
    if (!home.isEmpty() && QFileInfo(home).isDir())
        return QDir::cleanPath(home);
    return {};
}
