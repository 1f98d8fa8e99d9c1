// pdf2jpg [-r DPI] [-q QUALITY] [-j THREADS] INPUT.pdf PREFIX
//
// Renders every page of INPUT.pdf to PREFIX-NNNN.jpg. The numbers have equal width (at least
// four digits, more when the book has 10,000 pages or more), so that name order is page order.
// Pages are shared among worker threads, one per processor by default, each with a MuPDF context
// of its own. Every image is written under a temporary name and renamed when complete. On any
// failure the images written so far are removed, one line on standard error says why and the
// exit status is non-zero. A page whose image would pass 100 megapixels is drawn at a lower
// resolution, and standard error says so.

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <turbojpeg.h>

#include <atomic>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The largest page image drawn: 100 megapixels, 300 MB of RGB. A page that would be larger at
// the asked resolution (a PDF may declare pages of 200 x 200 inches) is drawn smaller.
constexpr double MaxPagePixels = 100'000'000;
// Page images above 25 megapixels (75 MB; a 150-dpi page is 1 megapixel) are made by one worker
// at a time, so that the workers together never hold more than one of them.
constexpr double LargePagePixels = 25'000'000;

struct Options {
    int dpi = 150;
    int quality = 85;
    int threads = 0; // 0: one per online processor
    const char* input = nullptr;
    std::string prefix;
};

struct Shared {
    const Options* options = nullptr;
    int pageCount = 0;
    int digits = 4;
    std::atomic<int> nextPage{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::mutex largePageLock;
    std::string error;

    void Fail(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(errorLock);
        if (error.empty())
            error = message;
        failed = true;
    }
};

void Quiet(void*, const char*) {}

// A PDF that MuPDF had to repair is damaged (cut short, say): its pages may be missing or
// blank, so it is refused rather than rendered.
bool WasRepaired(fz_context* ctx, fz_document* doc)
{
    pdf_document* pdf = pdf_specifics(ctx, doc);
    return pdf && pdf_was_repaired(ctx, pdf);
}

fz_context* NewContext()
{
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx) {
        fz_set_warning_callback(ctx, Quiet, nullptr);
        fz_set_error_callback(ctx, Quiet, nullptr);
        fz_register_document_handlers(ctx);
    }
    return ctx;
}

std::string ImageName(const Shared& shared, int page)
{
    char number[32];
    snprintf(number, sizeof number, "-%0*d.jpg", shared.digits, page + 1);
    return shared.options->prefix + number;
}

bool WriteFile(const std::string& path, const unsigned char* data, unsigned long size, std::string& error)
{
    const std::string temp = path + ".part";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f) {
        error = "cannot create " + temp + ": " + strerror(errno);
        return false;
    }
    const bool written = fwrite(data, 1, size, f) == size;
    const bool closed = fclose(f) == 0;
    if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// True when every pixel of the RGB pixmap is a shade of grey.
bool IsGrey(const unsigned char* samples, int width, int height, ptrdiff_t stride)
{
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = samples + y * stride;
        for (int x = 0; x < width; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2])
                return false;
    }
    return true;
}

// Encodes the page. A page without colour (most pages of text) is written as a greyscale JPEG:
// it looks the same, and one component instead of three makes it smaller and faster to encode.
int Compress(tjhandle jpeg, fz_pixmap* pix, fz_context* ctx, int quality, unsigned char** data, unsigned long* size)
{
    unsigned char* samples = fz_pixmap_samples(ctx, pix);
    const int width = fz_pixmap_width(ctx, pix);
    const int height = fz_pixmap_height(ctx, pix);
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    if (IsGrey(samples, width, height, stride)) {
        // Keep one byte of each pixel, in place.
        for (int y = 0; y < height; ++y) {
            const unsigned char* from = samples + y * stride;
            unsigned char* to = samples + static_cast<ptrdiff_t>(y) * width;
            for (int x = 0; x < width; ++x)
                to[x] = from[3 * x];
        }
        return tjCompress2(jpeg, samples, width, width, height, TJPF_GRAY, data, size, TJSAMP_GRAY, quality, 0);
    }
    return tjCompress2(jpeg, samples, width, static_cast<int>(stride), height, TJPF_RGB, data, size, TJSAMP_420,
                       quality, 0);
}

// The scale (pixels per point) for a page: the asked resolution, or less when the image would
// pass MaxPagePixels.
// The pixels of the page's image at `zoom`, one more each way: MuPDF rounds the edges outwards.
double PagePixels(fz_rect bounds, double zoom)
{
    return ((bounds.x1 - bounds.x0) * zoom + 1) * ((bounds.y1 - bounds.y0) * zoom + 1);
}

float PageZoom(fz_rect bounds, int dpi)
{
    const double zoom = dpi / 72.0;
    const double pixels = PagePixels(bounds, zoom);
    if (pixels <= MaxPagePixels)
        return static_cast<float>(zoom);
    return static_cast<float>(zoom * std::sqrt(MaxPagePixels / pixels) * 0.999);
}

// The page's image at `zoom`; the page is dropped. Null, with the reason, on failure.
fz_pixmap* DrawPage(fz_context* ctx, fz_page* page, float zoom, std::string& error)
{
    fz_pixmap* pix = nullptr;
    fz_var(pix);
    fz_try(ctx) pix = fz_new_pixmap_from_page(ctx, page, fz_scale(zoom, zoom), fz_device_rgb(ctx), 0);
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) error = fz_caught_message(ctx);
    return pix;
}

// Renders pages until none are left. MuPDF errors arrive by longjmp, so the MuPDF calls keep
// to plain pointers and the C++ work happens between them.
void Worker(Shared& shared)
{
    const Options& options = *shared.options;
    fz_context* ctx = NewContext();
    tjhandle jpeg = tjInitCompress();
    if (!ctx || !jpeg) {
        shared.Fail("not enough memory to start rendering");
        if (ctx)
            fz_drop_context(ctx);
        if (jpeg)
            tjDestroy(jpeg);
        return;
    }
    fz_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx) doc = fz_open_document(ctx, options.input);
    fz_catch(ctx)
    {
        shared.Fail(std::string("cannot open ") + options.input + ": " + fz_caught_message(ctx));
    }

    while (doc && !shared.failed) {
        const int page = shared.nextPage++;
        if (page >= shared.pageCount)
            break;
        fz_page* loaded = nullptr;
        fz_rect bounds = fz_empty_rect;
        fz_var(loaded);
        fz_var(bounds);
        fz_try(ctx)
        {
            loaded = fz_load_page(ctx, doc, page);
            bounds = fz_bound_page(ctx, loaded);
        }
        fz_catch(ctx)
        {
            fz_drop_page(ctx, loaded);
            shared.Fail("cannot render page " + std::to_string(page + 1) + ": " + fz_caught_message(ctx));
            break;
        }
        const float zoom = PageZoom(bounds, options.dpi);
        // Large page images are made one at a time, whatever the number of workers.
        std::unique_lock<std::mutex> large(shared.largePageLock, std::defer_lock);
        if (PagePixels(bounds, zoom) > LargePagePixels)
            large.lock();
        std::string error;
        fz_pixmap* pix = DrawPage(ctx, loaded, zoom, error);
        if (!pix) {
            shared.Fail("cannot render page " + std::to_string(page + 1) + ": " + error);
            break;
        }
        if (zoom < options.dpi / 72.0f)
            fprintf(stderr, "pdf2jpg: page %d is too large for %d dpi; drawn at %.0f dpi (%d x %d pixels)\n", page + 1,
                    options.dpi, zoom * 72.0, fz_pixmap_width(ctx, pix), fz_pixmap_height(ctx, pix));
        unsigned char* jpegData = nullptr;
        unsigned long jpegSize = 0;
        const int compressed = Compress(jpeg, pix, ctx, options.quality, &jpegData, &jpegSize);
        fz_drop_pixmap(ctx, pix);
        if (WasRepaired(ctx, doc))
            shared.Fail(std::string(options.input) + " is damaged");
        if (compressed != 0)
            shared.Fail("cannot encode page " + std::to_string(page + 1) + ": " + tjGetErrorStr2(jpeg));
        else if (!WriteFile(ImageName(shared, page), jpegData, jpegSize, error))
            shared.Fail(error);
        tjFree(jpegData);
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    tjDestroy(jpeg);
}

int CountPages(const char* input, std::string& error)
{
    fz_context* ctx = NewContext();
    if (!ctx) {
        error = "not enough memory to start rendering";
        return -1;
    }
    fz_document* doc = nullptr;
    int pages = -1;
    fz_var(doc);
    fz_var(pages);
    fz_try(ctx)
    {
        doc = fz_open_document(ctx, input);
        if (fz_needs_password(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the document is password-protected");
        pages = fz_count_pages(ctx, doc);
        if (WasRepaired(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the file is damaged");
    }
    fz_always(ctx) fz_drop_document(ctx, doc);
    fz_catch(ctx) error = std::string("cannot open ") + input + ": " + fz_caught_message(ctx);
    fz_drop_context(ctx);
    return pages;
}

bool ParseNumber(const char* text, int low, int high, int& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (errno || !end || *end || end == text || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

[[noreturn]] void Usage()
{
    fprintf(stderr, "usage: pdf2jpg [-r DPI] [-q QUALITY] [-j THREADS] INPUT.pdf PREFIX\n");
    exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    int opt;
    while ((opt = getopt(argc, argv, "r:q:j:")) != -1) {
        bool ok = false;
        switch (opt) {
        case 'r': ok = ParseNumber(optarg, 10, 1200, options.dpi); break;
        case 'q': ok = ParseNumber(optarg, 1, 100, options.quality); break;
        case 'j': ok = ParseNumber(optarg, 1, 256, options.threads); break;
        default: break;
        }
        if (!ok)
            Usage();
    }
    if (argc - optind != 2)
        Usage();
    options.input = argv[optind];
    options.prefix = argv[optind + 1];

    std::string error;
    Shared shared;
    shared.options = &options;
    shared.pageCount = CountPages(options.input, error);
    if (shared.pageCount < 0) {
        fprintf(stderr, "pdf2jpg: %s\n", error.c_str());
        return 1;
    }
    if (shared.pageCount == 0) {
        fprintf(stderr, "pdf2jpg: %s has no pages\n", options.input);
        return 1;
    }
    for (int n = shared.pageCount; n >= 10000; n /= 10)
        ++shared.digits;

    int threads = options.threads;
    if (threads == 0) {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        threads = online > 0 ? static_cast<int>(online) : 1;
    }
    threads = std::min(threads, shared.pageCount);
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i)
        workers.emplace_back(Worker, std::ref(shared));
    Worker(shared);
    for (std::thread& t : workers)
        t.join();

    if (shared.failed) {
        // A half-rendered book must never pass for a whole one.
        for (int page = 0; page < shared.pageCount; ++page) {
            const std::string name = ImageName(shared, page);
            unlink(name.c_str());
            unlink((name + ".part").c_str());
        }
        fprintf(stderr, "pdf2jpg: %s\n", shared.error.c_str());
        return 1;
    }
    return 0;
}
