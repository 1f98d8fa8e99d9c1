// Facts about the running program: its name, its folder, its title and the support address.
#pragma once

#include <QString>

namespace AppInfo {

// The program's name as error sources quote it ("Brindlework").
QString ProgramName();

// The product name the window caption shows.
QString ProductName();

// The title of every message box that names none of its own; set at start-up.
QString Title();
void SetTitle(const QString& title);

// The address the common error report asks users to write to (a build option).
QString SupportEmail();

} // namespace AppInfo
