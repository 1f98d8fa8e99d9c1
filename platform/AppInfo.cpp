#include "platform/AppInfo.h"

#include <QCoreApplication>

#ifndef BRINDLE_SUPPORT_EMAIL
#define BRINDLE_SUPPORT_EMAIL "support@example.org"
#endif

namespace {
QString programFolderOverride;
QString appTitle = QStringLiteral("Brindlework");
} // namespace

namespace AppInfo {

QString ProgramName() { return QStringLiteral("Brindlework"); }

QString ProductName() { return QStringLiteral("Brindlework"); }

QString ProgramFolder()
{
    if (!programFolderOverride.isEmpty())
        return programFolderOverride;
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString& folder) { programFolderOverride = folder; }

QString Title() { return appTitle; }

void SetTitle(const QString& title) { appTitle = title; }

QString SupportEmail() { return QStringLiteral(BRINDLE_SUPPORT_EMAIL); }

} // namespace AppInfo
