// Folders of the user's session.
#pragma once

#include <QString>

// The user's desktop folder (the XDG desktop folder when it exists, otherwise the home folder),
// without a trailing "/"; "" when neither exists.
QString DesktopFolderPath();
