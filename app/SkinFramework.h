// The window's skin: a Qt style sheet read from a file and applied to a window.
#pragma once

#include <QString>

class QWidget;

class SkinFramework {
public:
    // Loads the skin file (a Qt style sheet); `iniName` names a section of multi-skin files and is
    // unused by single-skin files. Raises error 53 when the file cannot be read.
    void LoadSkin(const QString& path, const QString& iniName);

    // Option bits. Bit 0: skin the program's message boxes and dialogs too, not only the window.
    int ApplyOptions = 0;
    // Draw the window's texts with font smoothing.
    bool SmoothFonts = false;
    // Let buttons follow the pointer (the skin's hover look).
    bool HoverEffects = false;

    // Applies the loaded skin to `window` and its controls.
    void ApplyWindow(QWidget* window) const;

private:
    QString styleSheet;
};
