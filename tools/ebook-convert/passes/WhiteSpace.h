// Style rules that would keep text from wrapping, turned into ones that wrap at the margin.
#pragma once

#include <string>

namespace whitespace {

// Returns the style sheet `css` with `white-space: pre` made `pre-wrap` (line breaks and spaces
// kept, long lines wrapped) and `white-space: nowrap` made `normal`: a line that may not wrap
// runs off the page and its end is lost.
std::string WrappingStyleSheet(const std::string& css);

// The same for the <style> elements of a chapter's markup; its text is left alone.
std::string WrappingStyleElements(const std::string& markup);

} // namespace whitespace
