// Writing laid-out pages into a new PDF. MuPDF's document writer appends a page by walking the
// page list up to its end, which makes a book of many thousands of pages quadratic; here pages
// go into a two-level page tree whose last node is kept at hand. All functions raise MuPDF
// errors (fz_throw), so they are called inside fz_try.
#pragma once

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace pdfpages {

struct PdfPages {
    pdf_document* doc = nullptr;
    pdf_obj* node = nullptr;      // the page tree node that takes new pages (kept)
    int nodePages = 0;
    int pages = 0;
    fz_rect mediabox = fz_empty_rect;
    pdf_obj* resources = nullptr; // of the open page
    fz_buffer* contents = nullptr;
    fz_device* dev = nullptr;     // the open page, or null
};

// Pages per node of the page tree.
constexpr int NodeSize = 128;

void Open(fz_context* ctx, PdfPages& pdf);

// Starts a page and answers the device to draw it with.
fz_device* BeginPage(fz_context* ctx, PdfPages& pdf, fz_rect mediabox);

// Ends the open page and adds it after the others.
void EndPage(fz_context* ctx, PdfPages& pdf);

// Ends the open page without adding it (a page that holds nothing worth a page image).
void DiscardPage(fz_context* ctx, PdfPages& pdf);

// Writes the PDF, compressed, to `path`.
void Save(fz_context* ctx, PdfPages& pdf, const char* path);

// Frees everything; for fz_always, after success or failure.
void Drop(fz_context* ctx, PdfPages& pdf);

} // namespace pdfpages
