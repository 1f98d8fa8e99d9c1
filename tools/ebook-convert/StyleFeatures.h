// Styling that browsers draw and MuPDF 1.21 ignores, rewritten into styling it draws: the color
// of <font color>, the color of the background shorthand, groove, ridge, inset and outset borders
// (drawn solid), and preformatted text never justified.
//
// MuPDF 1.21 draws no text decoration (underline, line-through: <u>, <s>, <strike>) and no
// letter spacing, and these rewrites cannot make it: those stay as the book has them.
// text-transform and ::before/::after content are written into the text (TextTransform.h,
// GeneratedContent.h).
#pragma once

#include <string>

namespace stylefeatures {

// The style sheet with `background: ... COLOR ...` written as `background-color: COLOR` and the
// border styles groove, ridge, inset and outset written as solid.
std::string RewriteStyleSheet(const std::string& css);

// The same for the <style> elements and style attributes of a chapter; <font color="C"> gets the
// color C, and preformatted text is aligned left unless the book's style sheets say otherwise.
std::string RewriteMarkup(const std::string& markup);

} // namespace stylefeatures
