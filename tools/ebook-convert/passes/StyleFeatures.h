// Styling that browsers draw and MuPDF 1.21 ignores, rewritten into styling it draws: the color
// of <font color>, the color of the background shorthand, groove, ridge, inset and outset borders
// (drawn solid), and preformatted text never justified.
//
// MuPDF 1.21 draws no text decoration (underline, line-through: <u>, <s>, <strike>): the text
// to decorate is marked here (MarkDecorations) and the layout draws the lines (BookLayout.cpp).
// It has no letter spacing either, which no rewrite of the markup can give: that stays as the
// book has it. text-transform and ::before/::after content are written into the text (TextTransform.h,
// GeneratedContent.h).
#pragma once

#include "MobiBook.h"
#include "StyleRules.h"

#include <string>
#include <vector>

namespace stylefeatures {

// The style sheet with `background: ... COLOR ...` written as `background-color: COLOR` and the
// border styles groove, ridge, inset and outset written as solid.
std::string RewriteStyleSheet(const std::string& css);

// The same for the <style> elements and style attributes of a chapter; <font color="C"> gets the
// color C, and preformatted text is aligned left unless the book's style sheets say otherwise.
std::string RewriteMarkup(const std::string& markup);

// The element that MarkDecorations wraps decorated text in, and the start of its id: an unknown
// element, which lays out inline and no style sheet of a book selects. The id goes on with the
// decoration: 'u' underline, 's' line-through, 'b' both.
extern const char* const DecorationElement;

// The markup with the text of each element that is underlined or struck through (u, ins, s,
// strike, del, or text-decoration in its style attribute or in a rule of the book's sheets with
// a simple selector, as TextTransform.h reads them) wrapped, word by word, in a
// DecorationElement. A descendant's `text-decoration: none` does not take its ancestors' lines
// away, as in CSS.
std::string MarkDecorations(const std::string& markup, const std::vector<mobibook::BookFile>& files,
                            stylerules::SheetCache* sheets = nullptr);

} // namespace stylefeatures
