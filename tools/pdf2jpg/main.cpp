// pdf2jpg [-r DPI] [-q QUALITY] [-j THREADS] INPUT.pdf PREFIX
//
// Renders every page of INPUT.pdf to PREFIX-NNNN.jpg (see OutputFiles.h for the names), after
// writing the page count to PREFIX.count. Pages are shared among worker threads, one per
// processor by default. The document is opened once; each worker has a MuPDF context cloned from
// the first, so that all of them share one store of fonts and pictures and one glyph cache, and
// a glyph is drawn once for the whole book rather than once a worker. A worker reads its next
// page into a display list while it holds the document (MuPDF documents serve one thread at a
// time), then draws and encodes it on its own, so every processor draws and encodes until the
// last page; it draws every page into the same memory and encodes into the same buffer
// (PixelMemory.h, JpegFile.h). INPUT.pdf is read as a PDF whatever its name. A page without
// colour is drawn and encoded as greyscale. Every JPEG records the resolution it was drawn at. On any failure the images and the count are removed, one line on
// standard error says why and the exit status is 1. A page whose image would pass 100
// megapixels is drawn at a lower resolution, and standard error says so.

#include "JpegFile.h"
#include "OutputFiles.h"
#include "PageDrawing.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// MuPDF's handler of PDF files, which its headers do not declare. The renderer registers it alone:
// the handlers of every other format would link HTML, XPS and EPUB code, and HarfBuzz with the
// libraries it loads, into a program that only ever opens PDFs and is started once a book.
extern "C" fz_document_handler pdf_document_handler;

namespace {

// The largest page image drawn: 100 megapixels, 300 MB of RGB. A page that would be larger at
// the asked resolution (a PDF may declare pages of 200 x 200 inches) is drawn smaller.
constexpr double MaxPagePixels = 100'000'000;
// Page images above 25 megapixels (75 MB of RGB; a 150-dpi page is 1 megapixel) are made by
// one worker at a time, so that the workers together never hold more than one of them.
constexpr double LargePagePixels = 25'000'000;

struct Options {
    int dpi = 150;
    int quality = 85;
    int threads = 0; // 0: one per online processor
    const char* input = nullptr;
    std::string prefix;
};

// The locks MuPDF takes around what cloned contexts share: the store, the glyph cache, fonts.
class MuPdfLocks {
public:
    fz_locks_context Context() { return {this, &MuPdfLocks::Lock, &MuPdfLocks::Unlock}; }

private:
    static void Lock(void* user, int lock) { static_cast<MuPdfLocks*>(user)->mutexes_[lock].lock(); }
    static void Unlock(void* user, int lock) { static_cast<MuPdfLocks*>(user)->mutexes_[lock].unlock(); }
    std::mutex mutexes_[FZ_LOCK_MAX];
};

struct Shared {
    const Options* options = nullptr;
    fz_document* doc = nullptr;
    std::mutex documentLock; // held while a worker reads a page of `doc`
    int pageCount = 0;
    int numberWidth = 4;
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

// The first context, whose clones the workers use, and the document. Null `doc`, with the
// reason, when the file cannot be opened, is locked by a password or had to be repaired.
struct Reader {
    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
};

void Close(Reader& reader)
{
    if (reader.ctx) {
        fz_drop_document(reader.ctx, reader.doc);
        fz_drop_context(reader.ctx);
    }
    reader = Reader{};
}

bool Open(const char* input, const fz_locks_context& locks, Reader& reader, int& pageCount, std::string& error)
{
    fz_context* ctx = fz_new_context(nullptr, &locks, FZ_STORE_DEFAULT);
    if (!ctx) {
        error = "not enough memory to start rendering";
        return false;
    }
    fz_set_warning_callback(ctx, Quiet, nullptr);
    fz_set_error_callback(ctx, Quiet, nullptr);
    fz_document* doc = nullptr;
    int pages = -1;
    fz_var(doc);
    fz_var(pages);
    fz_try(ctx)
    {
        fz_register_document_handler(ctx, &pdf_document_handler);
        doc = fz_open_document(ctx, input);
        if (fz_needs_password(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the document is password-protected");
        pages = fz_count_pages(ctx, doc);
        if (WasRepaired(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the file is damaged");
    }
    fz_catch(ctx)
    {
        error = std::string("cannot open ") + input + ": " + fz_caught_message(ctx);
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
        return false;
    }
    reader.ctx = ctx;
    reader.doc = doc;
    pageCount = pages;
    return true;
}

// The scale a page is drawn at: the asked resolution, or the largest whole number of dots per
// inch that keeps the image within MaxPagePixels, so that the resolution the JPEG records is
// the one its pixels have. `dpi` is 0 only for a page of over 10,000 inches, drawn at less
// than one dot per inch.
struct PageScale {
    float zoom; // pixels per point
    int dpi;
};

// The pixels of the page's image at `zoom`, one more each way: MuPDF rounds the edges outwards.
double PagePixels(fz_rect bounds, double zoom)
{
    return ((bounds.x1 - bounds.x0) * zoom + 1) * ((bounds.y1 - bounds.y0) * zoom + 1);
}

PageScale ScaleFor(fz_rect bounds, int dpi)
{
    const double asked = PagePixels(bounds, dpi / 72.0);
    if (asked <= MaxPagePixels)
        return {static_cast<float>(dpi / 72.0), dpi};
    // A first guess from the square root, then to the largest that fits.
    int reduced = static_cast<int>(dpi * std::sqrt(MaxPagePixels / asked));
    while (reduced >= 1 && PagePixels(bounds, reduced / 72.0) > MaxPagePixels)
        --reduced;
    while (reduced + 1 < dpi && PagePixels(bounds, (reduced + 1) / 72.0) <= MaxPagePixels)
        ++reduced;
    if (reduced >= 1)
        return {static_cast<float>(reduced / 72.0), reduced};
    const double area = (bounds.x1 - bounds.x0) * (bounds.y1 - bounds.y0);
    return {static_cast<float>(std::sqrt(MaxPagePixels / area) * 0.99), 0};
}

// Reads page `page` of the shared document into a display list, with its bounds. Holds the
// document while it does. False, with the reason, on failure.
bool ReadPage(Shared& shared, fz_context* ctx, int page, fz_rect& bounds, pagedrawing::RecordedPage& recorded,
              std::string& error)
{
    std::lock_guard<std::mutex> hold(shared.documentLock);
    fz_page* loaded = nullptr;
    fz_var(loaded);
    fz_try(ctx)
    {
        loaded = fz_load_page(ctx, shared.doc, page);
        bounds = fz_bound_page(ctx, loaded);
    }
    fz_catch(ctx)
    {
        fz_drop_page(ctx, loaded);
        error = fz_caught_message(ctx);
        return false;
    }
    const bool read = pagedrawing::RecordPage(ctx, loaded, bounds, recorded, error);
    fz_drop_page(ctx, loaded);
    if (read && WasRepaired(ctx, shared.doc)) {
        fz_drop_display_list(ctx, recorded.list);
        recorded.list = nullptr;
        error = "the file is damaged";
        return false;
    }
    return read;
}

// Draws and writes pages until none are left or a worker failed.
void Work(Shared& shared, fz_context* ctx)
{
    const Options& options = *shared.options;
    jpegfile::Encoder encoder;
    if (!encoder.Ready()) {
        shared.Fail("not enough memory to start rendering");
        return;
    }
    pagedrawing::PagePixels pixels;

    while (!shared.failed) {
        const int page = shared.nextPage++;
        if (page >= shared.pageCount)
            break;
        const std::string number = std::to_string(page + 1);
        fz_rect bounds = fz_empty_rect;
        pagedrawing::RecordedPage recorded;
        std::string error;
        if (!ReadPage(shared, ctx, page, bounds, recorded, error)) {
            shared.Fail("cannot render page " + number + ": " + error);
            break;
        }
        const PageScale scale = ScaleFor(bounds, options.dpi);
        const fz_irect box = pagedrawing::PixelBox(bounds, scale.zoom);
        const bool large = static_cast<double>(box.x1 - box.x0) * (box.y1 - box.y0) > LargePagePixels;
        // Large page images are made one at a time, whatever the number of workers.
        std::unique_lock<std::mutex> largeLock(shared.largePageLock, std::defer_lock);
        if (large)
            largeLock.lock();
        // A page with Type 3 glyphs may read the document while it is drawn.
        std::unique_lock<std::mutex> documentLock(shared.documentLock, std::defer_lock);
        if (recorded.showsType3)
            documentLock.lock();
        bool drawn = pagedrawing::DrawRecorded(ctx, recorded, scale.zoom, box, pixels, error);
        if (drawn && recorded.showsType3 && WasRepaired(ctx, shared.doc)) {
            drawn = false;
            error = "the file is damaged";
        }
        if (documentLock.owns_lock())
            documentLock.unlock();
        fz_drop_display_list(ctx, recorded.list);
        if (!drawn) {
            shared.Fail("cannot render page " + number + ": " + error);
            break;
        }
        if (scale.dpi != options.dpi) {
            const std::string lower = scale.dpi > 0 ? std::to_string(scale.dpi) : std::string("less than 1");
            fprintf(stderr, "pdf2jpg: page %d is too large for %d dpi; drawn at %s dpi (%d x %d pixels)\n", page + 1,
                    options.dpi, lower.c_str(), pixels.width, pixels.height);
        }
        if (!encoder.Write(pixels.samples, pixels.width, pixels.height, pixels.colour, options.quality, scale.dpi,
                           outputfiles::ImageName(options.prefix, shared.numberWidth, page), error)) {
            shared.Fail(error);
            break;
        }
        if (large)
            pixels.memory.Release();
    }
}

// A worker thread on its own clone of the first context.
void WorkOnClone(Shared& shared, fz_context* ctx)
{
    Work(shared, ctx);
    fz_drop_context(ctx);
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

// Ends a failed run: nothing it wrote stays, so a half-rendered book never passes for a whole
// one, and a count left by an earlier run is not taken for this one's.
int Failed(const Options& options, int pageCount, const std::string& error)
{
    outputfiles::RemoveAll(options.prefix, pageCount);
    fprintf(stderr, "pdf2jpg: %s\n", error.c_str());
    return 1;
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

    // The document is opened once, in the first context; the main thread works on that context,
    // every other worker on a clone of it.
    std::string error;
    MuPdfLocks locks;
    const fz_locks_context lockFunctions = locks.Context();
    Shared shared;
    shared.options = &options;
    Reader first;
    if (!Open(options.input, lockFunctions, first, shared.pageCount, error))
        return Failed(options, 0, error);
    shared.doc = first.doc;
    if (shared.pageCount == 0) {
        Close(first);
        return Failed(options, 0, std::string(options.input) + " has no pages");
    }
    shared.numberWidth = outputfiles::NumberWidth(shared.pageCount);
    if (!outputfiles::WriteCount(options.prefix, shared.pageCount, error)) {
        Close(first);
        return Failed(options, shared.pageCount, error);
    }

    int threads = options.threads;
    if (threads == 0) {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        threads = online > 0 ? static_cast<int>(online) : 1;
    }
    threads = std::min(threads, shared.pageCount);
    // Clones are made here, from the thread that owns the first context.
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i) {
        fz_context* clone = fz_clone_context(first.ctx);
        if (!clone)
            break; // the workers there are do the whole book
        fz_set_warning_callback(clone, Quiet, nullptr);
        fz_set_error_callback(clone, Quiet, nullptr);
        workers.emplace_back(WorkOnClone, std::ref(shared), clone);
    }
    Work(shared, first.ctx);
    for (std::thread& t : workers)
        t.join();
    Close(first);

    if (shared.failed)
        return Failed(options, shared.pageCount, shared.error);
    return 0;
}
