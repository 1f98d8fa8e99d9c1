// The page images' resolution and JPEG quality. The page script reads them from its environment
// (PDF2JPG_DPI, PDF2JPG_QUALITY); without them it uses its own defaults, 150 dpi and quality 85.
#pragma once

#include <QString>

#include <optional>

constexpr int LowestPageDpi = 36;
constexpr int HighestPageDpi = 600;
constexpr int LowestJpegQuality = 1;
constexpr int HighestJpegQuality = 100;

// The whole number `text` holds when it lies from `lowest` to `highest`; nothing otherwise.
std::optional<int> NumberWithin(const QString& text, int lowest, int highest);

// The page script of every later page-image stage renders at `dpi` / writes at `quality`.
void SetPageDpi(int dpi);
void SetJpegQuality(int quality);

// The window's choices: the settings PageDpi and JpegQuality, each used when it holds a number in
// its range (an absent or wrong value leaves the page script's default).
void UseImageSettings();
