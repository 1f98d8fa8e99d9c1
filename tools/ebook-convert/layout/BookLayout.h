// Lays out a book with MuPDF and writes it as a PDF.
#pragma once

#include "MobiBook.h"

#include <string>
#include <vector>

namespace booklayout {

// The page every book is laid out on: 6 x 8 inches (432 x 576 points), 12-point text and
// half-inch margins. At 150 dpi a page becomes a 900 x 1200 pixel image, which fills a
// laptop or tablet screen in portrait and keeps about 65 characters on a line.
constexpr float PageWidth = 432.0f;
constexpr float PageHeight = 576.0f;
constexpr float FontSize = 12.0f;
constexpr float PageMargin = 36.0f;
extern const char* const PageStyle;

// Lays the decoded book out with MuPDF, chapter by chapter, and writes the PDF to `pdfPath`.
// Whatever of the book could not be kept is named in `warnings`. `fontFolder` holds the faces of
// the installation in Debian's layout (installedfaces::DefaultFolder when null).
bool WriteBookPdf(const mobibook::Book& book, const char* pdfPath, std::string& reason,
                  std::vector<std::string>& warnings, const char* fontFolder = nullptr);

} // namespace booklayout
