// What screen readers learn of the window's own controls: the option buttons are radio buttons
// (their group may have neither selected, so Qt alone would call them check boxes), and the
// progress bar reports its value and its text.
#pragma once

// Registers the accessible interfaces of OptionButton and ProgressBar; Qt keeps a factory once,
// however often it is registered.
void InstallAccessibleControls();
