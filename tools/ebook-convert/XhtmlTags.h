// Finding the tags of XHTML or HTML markup, for the passes that rewrite a chapter before layout.
#pragma once

#include <cstddef>
#include <string>

namespace markuptags {

struct Tag {
    size_t begin = 0;         // where "<" is
    size_t end = 0;           // just after ">"
    std::string name;         // lower case, without "/"
    bool closing = false;     // </name>
    bool selfClosing = false; // <name/> or an element that never has content (br, img, ...)
};

// True for the elements that never have content (br, img, hr, ...).
bool IsVoidElement(const std::string& name);

// The next element tag at or after `pos`, skipping comments, <!DOCTYPE ...> and <?...?>.
// False when there is none, or when the markup ends inside a tag.
bool NextTag(const std::string& markup, size_t pos, Tag& tag);

// Finds attribute `name` (lower case) in a start tag: true with the range of its value, quotes
// left out (an empty range for an attribute without value).
bool FindAttribute(const std::string& tag, const char* name, size_t& valueBegin, size_t& valueEnd);

// The start tag `tag` with CSS `declarations` added to its style attribute, after the ones it
// has, so that they win.
std::string WithStyle(const std::string& tag, const std::string& declarations);

// Where the content of <body> begins (just after its start tag) and ends (at "</body"); false
// when the markup has no whole body.
bool FindBody(const std::string& markup, size_t& contentBegin, size_t& contentEnd);

} // namespace markuptags
