// The spacing attributes of Mobipocket 6 markup. A Mobipocket paragraph says the space above it
// in its height attribute and the indent of its first line in its width attribute
// (<p height="1em" width="0pt">; a negative width hangs the first line out to the left). HTML has
// no such attributes and the layout reads none of them: every paragraph was spaced by the
// layout's default margins and none was indented.
#pragma once

#include <string>

namespace mobibook {

// The markup with the height and width attributes of its blocks (p, div, blockquote, li, dd,
// dt, h1-h6) written as CSS before the element's own style, which still wins: height as the
// top margin, with no bottom margin (the next block's height says the space below), width as the
// first line's indent, and a negative width also as the left margin it hangs into. A value
// without a unit is in pixels; a value that is not a length is left alone.
std::string WithMobipocketSpacing(const std::string& markup);

} // namespace mobibook
