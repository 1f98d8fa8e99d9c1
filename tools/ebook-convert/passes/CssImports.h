// Resolving the @import rules of a book's style sheets. MuPDF's CSS parser skips @import, so a
// style sheet that pulls in another (KF8 books write @import url(kindle:flow:0002?mime=text/css))
// would lose every rule and font of the imported one.
#pragma once

#include "MobiBook.h"

#include <string>
#include <vector>

namespace cssimports {

// The style sheet with each @import rule replaced by the text of the sheet it names, itself
// resolved the same way. Only the book's own files are looked up: by their name (the last part
// of the URL, without a query), or for kindle:flow:N by the book's flow N, whatever its
// extension. Each sheet is put in once, at its first import, and imports nest at most
// MaxImportDepth deep; an import of anything else, of a sheet already put in, or of the sheet
// `selfName` itself, is left out.
std::string ResolveImports(const std::string& css, const std::vector<mobibook::BookFile>& files,
                           const std::string& selfName = std::string());

constexpr size_t MaxImportDepth = 8;

// The markup with @import rules resolved inside its <style> elements.
std::string ResolveStyleElements(const std::string& markup, const std::vector<mobibook::BookFile>& files);

} // namespace cssimports
