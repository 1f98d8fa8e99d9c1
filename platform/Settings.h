// The per-user settings store: string values of the application Vantrel, section Brindlework.
// On Linux the INI file $XDG_CONFIG_HOME/Vantrel.conf (default ~/.config), group [Brindlework].
#pragma once

#include <QString>

// The value stored under `key`, or `defaultValue` when the key is absent ("" stays "").
QString GetSetting(const QString& key, const QString& defaultValue = {});

// Stores `value` under `key` and makes sure it reached the file before returning. The first
// failed write of the program's run raises error 75 (Path/File access error); later ones are silent.
void SaveSetting(const QString& key, const QString& value);

// The store's boolean conversion: "True"/"False" in any letter case, or a number
// (zero is false). Anything else raises error 13 (Type mismatch).
bool SettingToBoolean(const QString& value);

// How a boolean is written to the store: "True" or "False".
QString BooleanSetting(bool value);

// The full path of the settings file (for messages and tests).
QString SettingsFilePath();
