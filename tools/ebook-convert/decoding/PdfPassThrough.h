// A PDF is not laid out again: its pages are rendered as they are. The converter checks that
// MuPDF opens it whole (not damaged, not locked by a password) and copies its bytes unchanged.
#pragma once

#include "MobiBook.h"

#include <string>

namespace pdfpassthrough {

// Checks the PDF at `inputPath` and copies it to `outputPath`. Status::Protected for a PDF that
// needs a password, Damaged for one MuPDF cannot open without repairing, or that has no page.
mobibook::Status Copy(const std::string& inputPath, const char* outputPath, std::string& reason);

} // namespace pdfpassthrough
