#include "convert/ImageOptions.h"

#include "platform/Settings.h"

#include <QByteArray>

std::optional<int> NumberWithin(const QString& text, int lowest, int highest)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok, 10);
    if (!ok || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

void SetPageDpi(int dpi) { qputenv("PDF2JPG_DPI", QByteArray::number(dpi)); }

void SetJpegQuality(int quality) { qputenv("PDF2JPG_QUALITY", QByteArray::number(quality)); }

void UseImageSettings()
{
    if (const auto dpi = NumberWithin(GetSetting(QStringLiteral("PageDpi")), LowestPageDpi, HighestPageDpi))
        SetPageDpi(*dpi);
    if (const auto quality =
            NumberWithin(GetSetting(QStringLiteral("JpegQuality")), LowestJpegQuality, HighestJpegQuality))
        SetJpegQuality(*quality);
}
