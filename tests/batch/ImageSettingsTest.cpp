// The window's page image choices: the settings PageDpi and JpegQuality.
#include "convert/ImageOptions.h"
#include "platform/Settings.h"

#include <QFile>
#include <gtest/gtest.h>

// The window's runs take their choices from the settings; a wrong value leaves the script's default.
TEST(ImageSettings, ValidSettingsReachThePageScriptsEnvironment)
{
    qunsetenv("PDF2JPG_DPI");
    qunsetenv("PDF2JPG_QUALITY");
    SaveSetting(QStringLiteral("PageDpi"), QStringLiteral("601"));
    SaveSetting(QStringLiteral("JpegQuality"), QStringLiteral("high"));
    UseImageSettings();
    EXPECT_FALSE(qEnvironmentVariableIsSet("PDF2JPG_DPI"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("PDF2JPG_QUALITY"));

    SaveSetting(QStringLiteral("PageDpi"), QStringLiteral("300"));
    SaveSetting(QStringLiteral("JpegQuality"), QStringLiteral("1"));
    UseImageSettings();
    EXPECT_EQ(qgetenv("PDF2JPG_DPI"), "300");
    EXPECT_EQ(qgetenv("PDF2JPG_QUALITY"), "1");
    qunsetenv("PDF2JPG_DPI");
    qunsetenv("PDF2JPG_QUALITY");
    // The batch runs of this program check that they leave no settings file.
    QFile::remove(SettingsFilePath());
}
