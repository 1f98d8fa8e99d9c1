// Making XHTML read the same to an HTML parser. MuPDF's story layout parses a chapter as HTML,
// where "<br></br>" is two line breaks and "<a id='x'/>" or "<div/>" opens an element that
// only its parent's end closes, wrapping everything after it.
#pragma once

#include <string>

namespace xhtmlashtml {

// The markup with every self-closed element that may have content written as a start and end
// tag ("<div/>" as "<div></div>"), and the end tags of line breaks left out.
std::string ForHtmlParser(const std::string& markup);

} // namespace xhtmlashtml
