// pagehash PDF: one line per page, "MD5 INK", the MD5 of the page drawn in grey at 100 dpi and
// the number of its dark pixels. Built twice (tests/tools/CMakeLists.txt): with MuPDF's own
// faces and with the page renderer's font pack, so a test can show that both draw a PDF alike.
#include <mupdf/fitz.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pagehash PDF\n");
        return 2;
    }
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return 1;
    fz_document* doc = nullptr;
    fz_pixmap* pix = nullptr;
    int status = 0;
    fz_var(doc);
    fz_var(pix);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, argv[1]);
        const int pages = fz_count_pages(ctx, doc);
        for (int i = 0; i < pages; ++i) {
            pix = fz_new_pixmap_from_page_number(ctx, doc, i, fz_scale(100 / 72.0f, 100 / 72.0f), fz_device_gray(ctx), 0);
            unsigned char digest[16];
            fz_md5_pixmap(ctx, pix, digest);
            const unsigned char* s = fz_pixmap_samples(ctx, pix);
            const long count = static_cast<long>(fz_pixmap_stride(ctx, pix)) * fz_pixmap_height(ctx, pix);
            long ink = 0;
            for (long k = 0; k < count; ++k)
                ink += s[k] < 128;
            for (unsigned char b : digest)
                std::printf("%02x", b);
            std::printf(" %ld\n", ink);
            fz_drop_pixmap(ctx, pix);
            pix = nullptr;
        }
    }
    fz_always(ctx)
    {
        fz_drop_pixmap(ctx, pix);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    {
        std::fprintf(stderr, "pagehash: %s\n", fz_caught_message(ctx));
        status = 1;
    }
    fz_drop_context(ctx);
    return status;
}
