// Ruby annotations (<ruby>東<rt>とう</rt>京<rt>きょう</rt></ruby>). MuPDF 1.21 lays ruby out as
// plain inline text, so a reading ran into the text it reads ("東とう京きょう"). A book that
// gives <rp> parentheses shows them around each reading instead, as a reader without ruby does.
#pragma once

#include <string>

namespace rubytext {

// The markup with each reading (<rt>) of a ruby element that has no <rp> of its own put in
// full-width parentheses, as <rp> elements: 東（とう）京（きょう）.
std::string ParenthesizeReadings(const std::string& markup);

} // namespace rubytext
