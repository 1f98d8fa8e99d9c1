#include "platform/Settings.h"

#include "platform/VbError.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString section = QStringLiteral("Brindlework");

} // namespace

QString SettingsFilePath()
{
    // Read the environment each time: tests and the user's session may point XDG_CONFIG_HOME elsewhere.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Vantrel.conf");
}

QString GetSetting(const QString& key, const QString& defaultValue)
{
    QSettings store(SettingsFilePath(), QSettings::IniFormat);
    store.beginGroup(section);
    const QVariant value = store.value(key);
    if (!value.isValid())
        return defaultValue;
    return value.toString();
}

void SaveSetting(const QString& key, const QString& value)
{
    QDir().mkpath(QFileInfo(SettingsFilePath()).path());
    QSettings store(SettingsFilePath(), QSettings::IniFormat);
    store.beginGroup(section);
    store.setValue(key, value);
    store.endGroup();
    store.sync();
    // The first failure of a program's life is reported; the store then stays unwritable for every
    // keystroke in the folder box, and one report says all there is to say.
    static bool failureReported = false;
    if (store.status() != QSettings::NoError && !failureReported) {
        failureReported = true;
        RaiseError(vbErr::PathFileAccess);
    }
}

bool SettingToBoolean(const QString& value)
{
    const QString text = value.trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (!isNumber)
        RaiseError(vbErr::TypeMismatch);
    return number != 0.0;
}

QString BooleanSetting(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
