// The passes a decoded book goes through before layout, in order, each named and in a file of
// its own. Adding a pass is one entry in the table of MarkupPasses.cpp, its file and its tests.
#pragma once

#include "MobiBook.h"
#include "StyleRules.h"
#include "UnusedStyleRules.h"

#include <string>
#include <vector>

namespace markuppasses {

// What a pass may know of the book besides the text it rewrites.
struct BookContext {
    const std::vector<mobibook::BookFile>& files; // style sheets, pictures, fonts
    const std::string& language;                  // the book's (EXTH 524), or ""
    const std::string& fileName;                  // the file being rewritten
    stylerules::SheetCache* sheetRules = nullptr; // the sheets' rules, read once for the book
    int* unkeptListNumbers = nullptr;             // lists whose numbers could not be kept
    const unusedstylerules::BookNames* names = nullptr; // what the chapters use, once they are ready
};

// One pass: text in, text out.
struct Pass {
    const char* name;
    std::string (*run)(const std::string& text, const BookContext& book);
};

// The passes every chapter's markup goes through, in order.
const std::vector<Pass>& ChapterPasses();

// The passes every style sheet of the book goes through, in order.
const std::vector<Pass>& StyleSheetPasses();

// The passes every style sheet goes through once every chapter has been through its own: they
// need the markup of the whole book as the layout gets it.
const std::vector<Pass>& BookStyleSheetPasses();

// `chapter` after every chapter pass.
std::string RunChapterPasses(const std::string& chapter, const BookContext& book);

// Makes the decoded book ready for layout, in place: its pictures checked and reduced (those that
// cannot be decoded left out), the cover page added, then every style sheet and every chapter
// through its passes, and every style sheet through the book's. Answers one warning line for each
// thing of the book left out or not kept.
std::vector<std::string> PrepareBook(mobibook::Book& book);

} // namespace markuppasses
