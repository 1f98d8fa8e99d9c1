// The page images' resolution and JPEG quality. A run carries them in its destination record and
// hands them to the page script in the script's own environment (PDF2JPG_DPI, PDF2JPG_QUALITY).
#pragma once

#include <QString>

#include <optional>

constexpr int LowestPageDpi = 36;
constexpr int HighestPageDpi = 600;
constexpr int DefaultPageDpi = 150;
constexpr int LowestJpegQuality = 1;
constexpr int HighestJpegQuality = 100;
constexpr int DefaultJpegQuality = 85;

// The whole number `text` holds when it lies from `lowest` to `highest`; nothing otherwise.
std::optional<int> NumberWithin(const QString& text, int lowest, int highest);

struct ImageSettings {
    int Dpi = DefaultPageDpi;
    int Quality = DefaultJpegQuality;
};

// The window's choices, read afresh at every Start: the settings PageDpi and JpegQuality, each
// used when it holds a number in its range; an absent or wrong value gives the default.
ImageSettings ReadImageSettings();
