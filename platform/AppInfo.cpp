/*
 * Answers fixed names and a build-time support address; only the title changes, kept in one
 * file-scoped string that SetTitle overwrites and Title returns.
 */
#include "platform/AppInfo.h"

#ifndef BRINDLE_SUPPORT_EMAIL
#define BRINDLE_SUPPORT_EMAIL "support@example.org"
#endif

namespace {
QString appTitle = QStringLiteral("Brindlework");
} // namespace

namespace AppInfo {

QString ProgramName() { return QStringLiteral("Brindlework"); }

QString ProductName() { return QStringLiteral("Brindlework"); }

QString Title() { return appTitle; }

void SetTitle(const QString& title) { appTitle = title; }

QString SupportEmail() { return QStringLiteral(BRINDLE_SUPPORT_EMAIL); }

} // namespace AppInfo
