#include "BookLayout.h"

#include "CjkFont.h"

#include <mupdf/fitz.h>

#include <string>

namespace booklayout {

// Margins are ours whatever the book's own @page rule says (Kindle books often ask for
// almost none); everything else of the book's styling is kept.
const char* const PageStyle =
    "@page { margin: 36pt 36pt 36pt 36pt !important; }\n"
    "img { max-width: 100%; }\n"
    // The built-in faces by name: MuPDF then finds them among the faces already loaded, where
    // a generic family (serif, monospace) is looked up again for every element.
    "body { font-family: \"Charis SIL\", serif; }\n"
    "pre, code, tt, kbd, samp { font-family: Courier, monospace; }\n"
    // Preformatted text keeps its line breaks and spaces, and wraps at the margin.
    "pre { white-space: pre-wrap !important; }\n"
    // The presentational attributes of Mobipocket 6 markup.
    "[align=center] { text-align: center; }\n"
    "[align=right] { text-align: right; }\n"
    "[align=justify] { text-align: justify; }\n"
    "font[size=\"1\"] { font-size: 0.63em; }\n"
    "font[size=\"2\"] { font-size: 0.82em; }\n"
    "font[size=\"4\"] { font-size: 1.13em; }\n"
    "font[size=\"5\"] { font-size: 1.5em; }\n"
    "font[size=\"6\"] { font-size: 2em; }\n"
    "font[size=\"7\"] { font-size: 2.5em; }\n";

namespace {

std::string XmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

void Quiet(void*, const char*) {}

// The MuPDF part of both conversions; `document` is opened by the caller's function inside the
// same error scope. Plain pointers only: MuPDF reports errors by longjmp.
struct Job {
    const char* pdfPath;
    const unsigned char* epub; // the EPUB bytes, or null to open `inputPath`
    size_t epubSize;
    const char* inputPath;
};

bool RunJob(const Job& job, std::string& reason)
{
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) {
        reason = "not enough memory to start the layout";
        return false;
    }
    fz_set_warning_callback(ctx, Quiet, nullptr);
    fz_set_error_callback(ctx, Quiet, nullptr);

    fz_buffer* buffer = nullptr;
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    fz_document_writer* writer = nullptr;
    int pages = -1;
    bool ok = false;
    char message[256] = "";

    fz_var(buffer);
    fz_var(stream);
    fz_var(doc);
    fz_var(writer);
    fz_var(pages);
    fz_var(ok);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        cjkfont::UseForLayout(ctx);
        fz_set_user_css(ctx, PageStyle);
        fz_set_use_document_css(ctx, 1);
        if (job.epub) {
            buffer = fz_new_buffer_from_shared_data(ctx, job.epub, job.epubSize);
            stream = fz_open_buffer(ctx, buffer);
            doc = fz_open_document_with_stream(ctx, "application/epub+zip", stream);
        } else {
            doc = fz_open_document(ctx, job.inputPath);
        }
        if (fz_needs_password(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the document is password-protected");
        if (fz_is_document_reflowable(ctx, doc))
            fz_layout_document(ctx, doc, PageWidth, PageHeight, FontSize);
        pages = fz_count_pages(ctx, doc);
        if (pages > 0) {
            writer = fz_new_pdf_writer(ctx, job.pdfPath, "compress");
            fz_write_document(ctx, writer, doc);
            fz_close_document_writer(ctx, writer);
            ok = true;
        }
    }
    fz_always(ctx)
    {
        fz_drop_document_writer(ctx, writer);
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
    }
    fz_drop_context(ctx);

    if (!ok)
        reason = message[0] ? std::string("layout failed: ") + message
                            : std::string("the book has no pages to write");
    return ok;
}

void AddEntry(fz_context* ctx, fz_zip_writer* zip, const char* name, const std::string& data)
{
    fz_buffer* buf = fz_new_buffer_from_shared_data(ctx, reinterpret_cast<const unsigned char*>(data.data()),
                                                    data.size());
    fz_try(ctx) fz_write_zip_entry(ctx, zip, name, buf, 0);
    fz_always(ctx) fz_drop_buffer(ctx, buf);
    fz_catch(ctx) fz_rethrow(ctx);
}

// The package document (OPF) of the in-memory EPUB: every file in the manifest, the chapters
// as the spine in reading order.
std::string EpubPackageDocument(const mobibook::Book& book)
{
    std::string opf =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">\n"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:title>" + XmlEscape(book.title) + "</dc:title>"
        "<dc:language>" + XmlEscape(book.language.empty() ? "en" : book.language) + "</dc:language>"
        "</metadata>\n<manifest>\n";
    size_t n = 0;
    for (const auto* list : {&book.chapters, &book.others})
        for (const mobibook::BookFile& f : *list)
            opf += "<item id=\"i" + std::to_string(n++) + "\" href=\"" + XmlEscape(f.name) + "\" media-type=\""
                   + XmlEscape(f.mediaType) + "\"/>\n";
    opf += "</manifest>\n<spine>\n";
    for (size_t i = 0; i < book.chapters.size(); ++i)
        opf += "<itemref idref=\"i" + std::to_string(i) + "\"/>\n";
    opf += "</spine>\n</package>\n";
    return opf;
}

} // namespace

bool WriteBookPdf(const mobibook::Book& book, const char* pdfPath, std::string& reason)
{
    static const std::string container =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>\n";
    static const std::string mimetype = "application/epub+zip";
    const std::string opf = EpubPackageDocument(book);

    // The package is stored uncompressed in memory: it is read once, right away. MuPDF reports
    // errors by longjmp, so no C++ object is made inside its try block.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) {
        reason = "not enough memory to start the layout";
        return false;
    }
    fz_buffer* epub = nullptr;
    fz_output* out = nullptr;
    fz_zip_writer* zip = nullptr;
    bool packed = false;
    fz_var(epub);
    fz_var(out);
    fz_var(zip);
    fz_var(packed);
    fz_try(ctx)
    {
        epub = fz_new_buffer(ctx, 1 << 20);
        out = fz_new_output_with_buffer(ctx, epub);
        zip = fz_new_zip_writer_with_output(ctx, out);
        out = nullptr; // the zip writer owns it now
        AddEntry(ctx, zip, "mimetype", mimetype);
        AddEntry(ctx, zip, "META-INF/container.xml", container);
        AddEntry(ctx, zip, "content.opf", opf);
        for (const auto* list : {&book.chapters, &book.others})
            for (const mobibook::BookFile& f : *list)
                AddEntry(ctx, zip, f.name.c_str(), f.data);
        fz_close_zip_writer(ctx, zip);
        packed = true;
    }
    fz_always(ctx)
    {
        fz_drop_zip_writer(ctx, zip);
        fz_drop_output(ctx, out);
    }
    fz_catch(ctx)
    {
        reason = std::string("cannot assemble the book: ") + fz_caught_message(ctx);
    }
    bool ok = false;
    if (packed) {
        unsigned char* bytes = nullptr;
        const size_t size = fz_buffer_storage(ctx, epub, &bytes);
        ok = RunJob(Job{pdfPath, bytes, size, nullptr}, reason);
    }
    fz_drop_buffer(ctx, epub);
    fz_drop_context(ctx);
    return ok;
}

bool WriteDocumentPdf(const std::string& inputPath, const char* pdfPath, std::string& reason)
{
    return RunJob(Job{pdfPath, nullptr, 0, inputPath.c_str()}, reason);
}

} // namespace booklayout
