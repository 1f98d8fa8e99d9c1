// The faces of the supplementary ideographic planes (CJK Extensions B to H and the compatibility
// supplement), read from Debian's font packages that the installation depends on, at the moment
// a book needs them. They are far larger than everything the converter carries (HanaMinB alone
// is 30.7 MB), and MuPDF 1.21 embeds every face it uses whole, so a book gets a subset made for
// it: only the characters it holds, a few KB per character in the PDF.
#pragma once

#include <mupdf/fitz.h>

#include <hb.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace installedfaces {

// Where Debian installs TrueType faces; the faces are named below it ("hanazono/HanaMinB.ttf").
extern const char* const DefaultFolder;

// A character of the supplementary or tertiary ideographic plane (U+20000 to U+3FFFF).
bool IsSupplementaryIdeograph(int unicode);

// The supplementary ideographs of `markup`, written as UTF-8 or as numeric character references,
// each with how often it occurs.
std::map<int, int> SupplementaryIdeographs(std::string_view markup);

// One book's use of the installed faces and the characters it found no face for. Plain state
// for one layout: MuPDF's context is single-threaded there.
class BookFaces {
public:
    // `folder` holds the faces in Debian's layout (DefaultFolder, or another for tests).
    explicit BookFaces(std::string folder);
    ~BookFaces();
    BookFaces(const BookFaces&) = delete;
    BookFaces& operator=(const BookFaces&) = delete;

    // Text the layout will draw; read only when the first supplementary ideograph is drawn, so a
    // book without one costs nothing. The text must outlive the layout.
    void AddText(std::string_view markup);

    // The glyph of `unicode` in a face of the installation made for this book, with the face in
    // `out`; 0 when no installed face has it.
    int Encode(fz_context* ctx, int unicode, fz_font** out);

    // A character the layout draws as a .notdef box.
    void NoteBox(int unicode);

    // One line for each missing face the book needed, and one for the other characters drawn as
    // boxes, each saying how many characters that is.
    std::vector<std::string> Warnings() const;

    // Drops the faces made for the book; before `ctx` is dropped.
    void Drop(fz_context* ctx);

private:
    struct Face {
        int kind; // its entry in the table of installed faces
        hb_blob_t* blob = nullptr;
        hb_face_t* face = nullptr;
        hb_font_t* font = nullptr; // for the lookup of characters
        bool missing = false;
    };
    struct Subset {
        fz_font* font;
        std::set<int> characters;
    };

    bool Open(Face& face);
    bool Has(Face& face, int unicode);
    void MakeSubset(fz_context* ctx, Face& face, const std::set<int>& characters);
    void Prepare(fz_context* ctx);
    const char* MissingFaceFor(int unicode) const;

    std::string folder_;
    std::vector<Face> faces_;
    std::vector<std::string_view> texts_;
    std::map<int, int> occurrences_; // of every supplementary ideograph of the text
    bool prepared_ = false;
    std::vector<Subset> subsets_;
    std::set<int> boxes_;
};

} // namespace installedfaces
