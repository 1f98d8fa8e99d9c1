/*
 * Reads the saved page resolution and JPEG quality, keeping each default unless its stored text is
 * a whole number within that setting's range.
 */
#include "convert/ImageOptions.h"

#include "platform/Settings.h"

std::optional<int> NumberWithin(const QString& text, int lowest, int highest)
{
    bool ok = false;
    // Spaces around the number are dropped first, so " 300 " gives 300, while "300dpi" or an empty
    // string fails to parse.
    const int number = text.trimmed().toInt(&ok, 10);
    // Both ends of the range count as inside it.
    if (!ok || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

ImageSettings ReadImageSettings()
{
    ImageSettings settings;
    if (const auto dpi = NumberWithin(GetSetting(QStringLiteral("PageDpi")), LowestPageDpi, HighestPageDpi))
        settings.Dpi = *dpi;
    if (const auto quality =
            NumberWithin(GetSetting(QStringLiteral("JpegQuality")), LowestJpegQuality, HighestJpegQuality))
        settings.Quality = *quality;
    return settings;
}
