// The window's page image choices: the settings PageDpi and JpegQuality, read afresh each time.
#include "convert/ImageOptions.h"
#include "platform/Settings.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(ImageSettings, ValidSettingsAreUsedAndAWrongOrRemovedOneGivesTheDefault)
{
    struct Case {
        const char* dpi;
        const char* quality;
        int expectedDpi, expectedQuality;
    };
    for (const Case& c : {Case{"300", "1", 300, 1}, Case{"601", "high", 150, 85}, Case{" 36 ", "100", 36, 100},
                          Case{"35", "0", 150, 85}}) {
        SCOPED_TRACE(c.dpi);
        SaveSetting(QStringLiteral("PageDpi"), QLatin1String(c.dpi));
        SaveSetting(QStringLiteral("JpegQuality"), QLatin1String(c.quality));
        const ImageSettings settings = ReadImageSettings();
        EXPECT_EQ(settings.Dpi, c.expectedDpi);
        EXPECT_EQ(settings.Quality, c.expectedQuality);
    }
    SaveSetting(QStringLiteral("PageDpi"), QStringLiteral("300"));
    ASSERT_EQ(ReadImageSettings().Dpi, 300);
    // The batch runs of this program check that they leave no settings file.
    QFile::remove(SettingsFilePath());
    EXPECT_EQ(ReadImageSettings().Dpi, DefaultPageDpi) << "a removed key takes effect";
}
