// floor_parts [-r DPI] [-q QUALITY] INPUT.pdf
//
// The two parts the page renderer cannot do without, each timed alone on one thread: MuPDF
// drawing every page (fz_new_pixmap_from_page, into grey pixels, or RGB for a page with colour)
// and libjpeg-turbo encoding those pixels into memory (greyscale, or 4:2:0 colour). Prints
//     pages N colour C render SECONDS encode SECONDS
// in processor seconds of the timing thread. Whether a page has colour is found beforehand, on a
// second copy of the document that shares no cache with the timed one, and is not timed: from
// MuPDF's test device, and where that sees colour, from the pixels of the RGB image.
#include "GreyPixels.h"

#include <mupdf/fitz.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

[[noreturn]] void Die(const char* what)
{
    fprintf(stderr, "floor_parts: %s\n", what);
    exit(1);
}

fz_context* NewContext()
{
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        Die("not enough memory");
    fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
    fz_register_document_handlers(ctx);
    return ctx;
}

// Whether page `number` of `doc`, drawn at `zoom`, has a pixel that is not grey.
bool HasColour(fz_context* ctx, fz_document* doc, int number, float zoom)
{
    fz_page* page = fz_load_page(ctx, doc, number);
    int testSaysColour = 0;
    fz_device* test = fz_new_test_device(ctx, &testSaysColour, 0.0f, 0, nullptr);
    fz_try(ctx) fz_run_page(ctx, page, test, fz_identity, nullptr);
    fz_always(ctx) fz_drop_device(ctx, test);
    fz_catch(ctx) if (fz_caught(ctx) != FZ_ERROR_ABORT) fz_rethrow(ctx);
    bool colour = false;
    if (testSaysColour) {
        fz_pixmap* rgb = fz_new_pixmap_from_page(ctx, page, fz_scale(zoom, zoom), fz_device_rgb(ctx), 0);
        colour = !greypixels::IsGrey(fz_pixmap_samples(ctx, rgb), fz_pixmap_width(ctx, rgb), fz_pixmap_height(ctx, rgb));
        fz_drop_pixmap(ctx, rgb);
    }
    fz_drop_page(ctx, page);
    return colour;
}

} // namespace

int main(int argc, char** argv)
{
    int dpi = 150;
    int quality = 85;
    for (int opt; (opt = getopt(argc, argv, "r:q:")) != -1;) {
        if (opt == 'r')
            dpi = atoi(optarg);
        else if (opt == 'q')
            quality = atoi(optarg);
        else
            Die("usage: floor_parts [-r DPI] [-q QUALITY] INPUT.pdf");
    }
    if (argc - optind != 1 || dpi < 10 || quality < 1 || quality > 100)
        Die("usage: floor_parts [-r DPI] [-q QUALITY] INPUT.pdf");
    const char* input = argv[optind];
    const float zoom = dpi / 72.0f;

    fz_context* probeCtx = NewContext();
    fz_document* probe = fz_open_document(probeCtx, input);
    fz_context* ctx = NewContext();
    tjhandle jpeg = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long capacity = 0;
    double render = 0;
    double encode = 0;
    int colourPages = 0;

    double start = ThreadSeconds();
    fz_document* doc = fz_open_document(ctx, input);
    const int pages = fz_count_pages(ctx, doc);
    render += ThreadSeconds() - start;
    for (int number = 0; number < pages; ++number) {
        const bool colour = HasColour(probeCtx, probe, number, zoom);
        colourPages += colour;

        start = ThreadSeconds();
        fz_page* page = fz_load_page(ctx, doc, number);
        fz_pixmap* pix = fz_new_pixmap_from_page(ctx, page, fz_scale(zoom, zoom),
                                                 colour ? fz_device_rgb(ctx) : fz_device_gray(ctx), 0);
        fz_drop_page(ctx, page);
        render += ThreadSeconds() - start;

        start = ThreadSeconds();
        const int width = fz_pixmap_width(ctx, pix);
        const int height = fz_pixmap_height(ctx, pix);
        const int subsampling = colour ? TJSAMP_420 : TJSAMP_GRAY;
        if (capacity < tjBufSize(width, height, subsampling)) {
            tjFree(buffer);
            capacity = tjBufSize(width, height, subsampling);
            buffer = tjAlloc(static_cast<int>(capacity));
        }
        unsigned long size = capacity;
        if (tjCompress2(jpeg, fz_pixmap_samples(ctx, pix), width, static_cast<int>(fz_pixmap_stride(ctx, pix)), height,
                        colour ? TJPF_RGB : TJPF_GRAY, &buffer, &size, subsampling, quality, TJFLAG_NOREALLOC) != 0)
            Die(tjGetErrorStr2(jpeg));
        encode += ThreadSeconds() - start;
        fz_drop_pixmap(ctx, pix);
    }
    printf("pages %d colour %d render %.3f encode %.3f\n", pages, colourPages, render, encode);

    tjFree(buffer);
    tjDestroy(jpeg);
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    fz_drop_document(probeCtx, probe);
    fz_drop_context(probeCtx);
    return 0;
}
