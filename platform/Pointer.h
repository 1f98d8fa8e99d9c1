// Mouse pointers by number, as the window and the application use them.
#pragma once

#include <QCursor>
#include <QString>

#include <optional>

class QWidget;

namespace pointer {
constexpr int Default = 0;
constexpr int Arrow = 1;
constexpr int Busy = 11;   // the hourglass
constexpr int Custom = 99; // the window's own picture (the hand), or the default without one
} // namespace pointer

// Loads a cursor (.cur) or icon (.ico) file as a pointer picture, keeping a cursor's hot spot.
// Nothing when the file cannot be read as one.
std::optional<QCursor> LoadPointerPicture(const QString& path);

// Shows pointer `value` over `widget` and its children; `custom` is the picture for value 99.
void ShowPointer(QWidget* widget, int value, const std::optional<QCursor>& custom);

// The application-wide pointer, shown over every window: setting it again replaces the one shown
// and setting 0 removes it, so settings never stack.
void SetScreenPointer(int value);
