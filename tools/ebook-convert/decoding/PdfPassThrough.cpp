/*
 * Checks a PDF with MuPDF and copies its bytes unchanged to an output file. Copy first runs Check,
 * which opens the document in a new quiet context and turns the password, page count and repair
 * state into a Status. Copy then streams the file in 64 KiB blocks with POSIX read and write, and
 * only a file that passed Check is copied.
 */
#include "PdfPassThrough.h"

#include "MuPdfContext.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pdfpassthrough {

namespace {

// Opens the PDF as the renderer will: a file MuPDF had to repair is refused there, so it is
// refused here, with the reason, rather than after the converter said it succeeded.
mobibook::Status Check(const std::string& inputPath, std::string& reason)
{
    fz_context* ctx = mupdfcontext::NewQuiet(FZ_STORE_DEFAULT);
    if (!ctx) {
        reason = "not enough memory to open the PDF";
        return mobibook::Status::Damaged;
    }
    mobibook::Status status = mobibook::Status::Damaged;
    fz_document* doc = nullptr;
    // Variables changed inside fz_try must be marked with fz_var so that they keep their values
    // when an error jumps to fz_catch.
    fz_var(doc);
    fz_var(status);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, inputPath.c_str());
        pdf_document* pdf = pdf_specifics(ctx, doc);
        if (fz_needs_password(ctx, doc)) {
            status = mobibook::Status::Protected;
            reason = "the PDF is protected by a password";
        } else if (fz_count_pages(ctx, doc) <= 0) {
            status = mobibook::Status::Empty;
            reason = "the PDF has no pages";
        } else if (pdf && pdf_was_repaired(ctx, pdf)) {
            reason = "the PDF is damaged";
        } else {
            status = mobibook::Status::Ok;
        }
    }
    fz_always(ctx)
    {
        // Runs on success and on error alike. The document may still be null when opening failed,
        // which fz_drop_document accepts.
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    {
        status = mobibook::Status::Damaged;
        reason = std::string("the PDF is damaged: ") + fz_caught_message(ctx);
    }
    fz_drop_context(ctx);
    return status;
}

} // namespace

mobibook::Status Copy(const std::string& inputPath, const char* outputPath, std::string& reason)
{
    const mobibook::Status status = Check(inputPath, reason);
    if (status != mobibook::Status::Ok)
        return status;
    const int in = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    // There is no O_CREAT, so the output file must already exist; it is emptied before writing.
    const int out = open(outputPath, O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = in >= 0 && out >= 0;
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        // read returns 0 at the end of the file, which ends the copy with success.
        if (n == 0)
            break;
        // A read error or a short write stops the loop, and errno from that failure, or from a
        // failed open, goes into the reason.
        ok = n > 0 && write(out, buffer, static_cast<size_t>(n)) == n;
    }
    if (!ok)
        reason = std::string("cannot copy the PDF: ") + strerror(errno);
    // A failing close of the output also fails the copy. The input is closed whatever happens.
    ok = (out < 0 || close(out) == 0) && ok;
    if (in >= 0)
        close(in);
    // A failed copy is reported as Unsupported, not Damaged, because the PDF itself passed the
    // check.
    return ok ? mobibook::Status::Ok : mobibook::Status::Unsupported;
}

} // namespace pdfpassthrough
