// Whether the window can open. The batch command, --help and --version need no display; the
// window does, and without one Qt ends the process with its plugin message and abort() (status
// 134). Here the program says why in one line on standard error and exits with NoDisplayStatus.
#pragma once

#include <QList>
#include <QString>

inline constexpr int NoDisplayStatus = 1;

// The complaint when the environment names no display at all (no DISPLAY, no WAYLAND_DISPLAY and
// no QT_QPA_PLATFORM to choose another platform); "" when it names one.
QString MissingDisplay();

// Called right before the QApplication is made, and ReleasePlatformMessages right after. Qt's
// messages about its platform plugin (qt.qpa.*) are kept back meanwhile: when the plugin cannot
// start (a display that cannot be reached), they are summed up in one line on standard error and
// the process exits with NoDisplayStatus; when it starts, ReleasePlatformMessages passes them on
// as usual. Every other message passes at once.
void HoldPlatformMessages();
void ReleasePlatformMessages();
