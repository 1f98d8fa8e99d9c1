#include "PictureReduce.h"

#include "MuPdfContext.h"

#include <mupdf/fitz.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pictures {

namespace {

// Pictures that only a whole-picture decoder reads (GIF, BMP, interlaced PNG, JPEG the scaling
// decoder refuses) are decoded only up to this size: 40 megapixels, 160 MB with alpha.
constexpr int64_t MaxWholeDecodePixels = 40'000'000;

// Pictures read row by row are read only up to this size: every row is decompressed, and a PNG
// of 3.6 gigapixels (60,000 x 60,000, a 557 KB file when plain) took a minute. 250 megapixels
// are over a hundred times what a page needs and take a few seconds.
constexpr int64_t MaxRowDecodePixels = 250'000'000;

uint32_t Big32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t Little16(const unsigned char* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t Little32(const unsigned char* p) { return Little16(p) | (Little16(p + 2) << 16); }

bool IsPng(const std::string& data) { return data.size() >= 33 && memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }
bool IsJpeg(const std::string& data) { return data.size() >= 4 && memcmp(data.data(), "\xFF\xD8", 2) == 0; }

// Whether the JPEG's frame is progressive (SOF2, SOF6, SOF10, SOF14). A progressive picture is
// decoded whole whatever the scale asked for: the decoder keeps every coefficient of the full
// picture, two bytes a pixel for each colour component.
bool IsProgressiveJpeg(const std::string& data)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    size_t at = 2;
    while (at + 4 <= data.size() && p[at] == 0xFF) {
        const unsigned char marker = p[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return (marker & 3) == 2;
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2; // markers without a length
            continue;
        }
        at += 2 + ((size_t(p[at + 2]) << 8) | p[at + 3]);
    }
    return false;
}

// Reduces a picture handed over row by row to the target size, each target pixel the average
// of the source pixels it covers: only one row of sums is kept, whatever the source size.
class RowReducer {
public:
    RowReducer(Size source, Size target)
        : source_(source), target_(target), sums_(3 * size_t(target.width)), columnOf_(size_t(source.width)),
          columnCount_(size_t(target.width))
    {
        out_.size = target;
        out_.rgb.resize(size_t(target.width) * size_t(target.height) * 3);
        for (int x = 0; x < source.width; ++x) {
            columnOf_[size_t(x)] = static_cast<int>(int64_t(x) * target.width / source.width);
            ++columnCount_[size_t(columnOf_[size_t(x)])];
        }
    }

    // One source row: `channels` 3 (RGB) or 4 (RGBA, colour multiplied by alpha when
    // `premultiplied`), laid over white.
    void Add(const unsigned char* row, int channels, bool premultiplied)
    {
        const int targetRow = static_cast<int>(int64_t(y_) * target_.height / source_.height);
        if (rows_ > 0 && targetRow != row_)
            Flush();
        row_ = targetRow;
        for (int x = 0; x < source_.width; ++x, row += channels) {
            uint64_t* sum = &sums_[3 * size_t(columnOf_[size_t(x)])];
            const unsigned alpha = channels == 4 ? row[3] : 255;
            for (int k = 0; k < 3; ++k)
                sum[k] += alpha == 255 ? row[k]
                          : premultiplied ? row[k] + (255 - alpha)
                                          : (row[k] * alpha + 255 * (255 - alpha) + 127) / 255;
        }
        ++rows_;
        if (++y_ == source_.height)
            Flush();
    }

    Pixels Take() { return std::move(out_); }

private:
    void Flush()
    {
        unsigned char* out = out_.rgb.data() + size_t(row_) * size_t(target_.width) * 3;
        for (size_t x = 0; x < size_t(target_.width); ++x) {
            const uint64_t n = columnCount_[x] * uint64_t(rows_);
            for (size_t k = 0; k < 3; ++k) {
                out[3 * x + k] = static_cast<unsigned char>(std::min<uint64_t>(255, (sums_[3 * x + k] + n / 2) / n));
                sums_[3 * x + k] = 0;
            }
        }
        rows_ = 0;
    }

    Size source_, target_;
    std::vector<uint64_t> sums_;
    std::vector<int> columnOf_;
    std::vector<uint64_t> columnCount_;
    Pixels out_;
    int y_ = 0, row_ = 0, rows_ = 0;
};

Size Clamp(Size target, Size source)
{
    return {std::clamp(target.width, 1, source.width), std::clamp(target.height, 1, source.height)};
}

// A JPEG decoded at the smallest of the decoder's scales (1/8, 1/4, ...) that still covers the
// target, then averaged down to it.
bool DecodeJpeg(const std::string& data, Size target, Pixels& out, std::string& reason)
{
    tjhandle jpeg = tjInitDecompress();
    if (!jpeg) {
        reason = "not enough memory";
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    bool ok = tjDecompressHeader3(jpeg, bytes, data.size(), &width, &height, &subsampling, &colorspace) == 0;
    if (ok) {
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        Size scaled{width, height};
        for (int i = 0; i < count; ++i) {
            const Size s{TJSCALED(width, factors[i]), TJSCALED(height, factors[i])};
            if (s.width >= target.width && s.height >= target.height && int64_t(s.width) * s.height < int64_t(scaled.width) * scaled.height)
                scaled = s;
        }
        std::vector<unsigned char> rgb(size_t(scaled.width) * size_t(scaled.height) * 3);
        // A warning (data cut short, say) still gives a picture, as every reader shows it.
        ok = tjDecompress2(jpeg, bytes, data.size(), rgb.data(), scaled.width, 0, scaled.height, TJPF_RGB, 0) == 0
             || tjGetErrorCode(jpeg) == TJERR_WARNING;
        if (ok) {
            RowReducer reducer(scaled, Clamp(target, scaled));
            for (int y = 0; y < scaled.height; ++y)
                reducer.Add(rgb.data() + size_t(y) * size_t(scaled.width) * 3, 3, false);
            out = reducer.Take();
        }
    }
    if (!ok)
        reason = tjGetErrorStr2(jpeg);
    tjDestroy(jpeg);
    return ok;
}

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t at;
    std::string* reason;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t n)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > source->size - source->at)
        png_error(png, "the picture is cut short");
    memcpy(out, source->data + source->at, n);
    source->at += n;
}

void PngError(png_structp png, png_const_charp message)
{
    *static_cast<PngSource*>(png_get_error_ptr(png))->reason = message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: this function keeps to plain C objects; `rows` (one row, or
// every row of an interlaced picture) and the reducer belong to the caller.
bool ReadPngRows(PngSource& source, unsigned char* rows, bool interlaced, Size size, RowReducer& reducer)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *source.reason = "not enough memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadPngBytes);
    png_set_benign_errors(png, 0); // "too much image data" is an error
    // A wrong checksum costs no picture: readers show such pictures, and so does the layout.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t stride = size_t(size.width) * 4;
    if (png_get_image_width(png, info) != png_uint_32(size.width) || png_get_image_height(png, info) != png_uint_32(size.height)
        || png_get_rowbytes(png, info) != stride)
        png_error(png, "unexpected picture layout");
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < size.height; ++y) {
            unsigned char* row = interlaced ? rows + size_t(y) * stride : rows;
            png_read_row(png, row, nullptr);
            if (!interlaced)
                reducer.Add(row, 4, false);
        }
    for (int y = 0; interlaced && y < size.height; ++y)
        reducer.Add(rows + size_t(y) * stride, 4, false);
    // Pixel data beyond the size the header declares: the layout's decoder refuses such a
    // picture, and the whole book with it, so it is found here.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool DecodePng(const std::string& data, Size target, Pixels& out, std::string& reason)
{
    Size size;
    if (!ReadSize(data, size)) {
        reason = "no picture size in the header";
        return false;
    }
    const bool interlaced = data[28] != 0;
    if (interlaced && int64_t(size.width) * size.height > MaxWholeDecodePixels) {
        reason = "an interlaced picture too large to decode";
        return false;
    }
    std::vector<unsigned char> rows(size_t(size.width) * 4 * (interlaced ? size_t(size.height) : 1));
    RowReducer reducer(size, Clamp(target, size));
    PngSource source{reinterpret_cast<const unsigned char*>(data.data()), data.size(), 0, &reason};
    if (!ReadPngRows(source, rows.data(), interlaced, size, reducer))
        return false;
    out = reducer.Take();
    return true;
}

// A GIF's size: its logical screen, or more when its first image reaches beyond the screen
// (decoders size their buffers from the image).
void GifSize(const std::string& data, int64_t& width, int64_t& height)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    width = Little16(p + 6);
    height = Little16(p + 8);
    size_t at = 13 + ((p[10] & 0x80) ? 3 * (size_t(2) << (p[10] & 7)) : 0);
    while (at < data.size() && p[at] == 0x21) { // extensions: label, then sub-blocks up to an empty one
        at += 2;
        while (at < data.size() && p[at] != 0)
            at += size_t(p[at]) + 1;
        ++at;
    }
    if (at + 9 <= data.size() && p[at] == 0x2C) {
        width = std::max<int64_t>(width, int64_t(Little16(p + at + 1)) + Little16(p + at + 5));
        height = std::max<int64_t>(height, int64_t(Little16(p + at + 3)) + Little16(p + at + 7));
    }
}

// Any other picture MuPDF reads (GIF, BMP, a JPEG in CMYK), decoded whole and then reduced.
bool DecodeWithMuPdf(const std::string& data, Size target, Pixels& out, std::string& reason)
{
    fz_context* ctx = mupdfcontext::NewQuiet(FZ_STORE_UNLIMITED);
    if (!ctx) {
        reason = "not enough memory";
        return false;
    }
    fz_buffer* buffer = nullptr;
    fz_image* image = nullptr;
    fz_pixmap* decoded = nullptr;
    fz_pixmap* rgb = nullptr;
    char message[256] = "";
    fz_var(buffer);
    fz_var(image);
    fz_var(decoded);
    fz_var(rgb);
    fz_try(ctx)
    {
        buffer = fz_new_buffer_from_shared_data(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        image = fz_new_image_from_buffer(ctx, buffer);
        const fz_compressed_buffer* compressed = fz_compressed_image_buffer(ctx, image);
        const bool jpeg = compressed && compressed->params.type == FZ_IMAGE_JPEG;
        if (!jpeg && int64_t(image->w) * image->h > MaxWholeDecodePixels)
            fz_throw(ctx, FZ_ERROR_GENERIC, "too large to decode (%d x %d pixels)", image->w, image->h);
        int w = target.width, h = target.height; // a JPEG is decoded at a reduced scale
        decoded = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, &w, &h);
        rgb = fz_convert_pixmap(ctx, decoded, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
    }
    fz_always(ctx)
    {
        fz_drop_pixmap(ctx, decoded);
        fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
    }
    const bool ok = rgb != nullptr;
    if (ok) {
        const Size size{fz_pixmap_width(ctx, rgb), fz_pixmap_height(ctx, rgb)};
        const int channels = fz_pixmap_components(ctx, rgb); // alpha included
        RowReducer reducer(size, Clamp(target, size));
        for (int y = 0; y < size.height; ++y)
            reducer.Add(fz_pixmap_samples(ctx, rgb) + size_t(y) * size_t(fz_pixmap_stride(ctx, rgb)), channels, true);
        out = reducer.Take();
        fz_drop_pixmap(ctx, rgb);
    } else {
        reason = message[0] ? message : "cannot be decoded";
    }
    fz_drop_context(ctx);
    return ok;
}

// True, with the reason, for a PNG above MaxRowDecodePixels and a progressive JPEG above
// MaxWholeDecodePixels: what their decoding costs follows the size their header declares,
// whatever the size of the file (a 405-byte JPEG declaring 65,000 x 65,000 took 4 GB).
bool TooLargeToRead(const std::string& data, std::string& reason)
{
    Size size;
    if (!ReadSize(data, size))
        return false;
    const bool progressive = IsJpeg(data) && IsProgressiveJpeg(data);
    const int64_t limit = IsPng(data) ? MaxRowDecodePixels : progressive ? MaxWholeDecodePixels : INT64_MAX;
    if (int64_t(size.width) * size.height <= limit)
        return false;
    reason = std::string(progressive ? "a progressive picture " : "") + "too large to decode ("
             + std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels)";
    return true;
}

} // namespace

bool ReadSize(const std::string& data, Size& size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    int64_t width = 0, height = 0;
    if (IsPng(data)) {
        width = Big32(p + 16);
        height = Big32(p + 20);
    } else if (data.size() >= 13 && memcmp(p, "GIF8", 4) == 0) {
        GifSize(data, width, height);
    } else if (data.size() >= 26 && memcmp(p, "BM", 2) == 0) {
        const bool core = Little32(p + 14) == 12; // the oldest header has 16-bit sizes
        width = core ? Little16(p + 18) : static_cast<int32_t>(Little32(p + 18));
        height = core ? Little16(p + 20) : static_cast<int32_t>(Little32(p + 22));
        height = height < 0 ? -height : height; // negative: rows stored top down
    } else if (IsJpeg(data)) {
        tjhandle jpeg = tjInitDecompress();
        int w = 0, h = 0, subsampling = 0, colorspace = 0;
        if (jpeg && tjDecompressHeader3(jpeg, p, data.size(), &w, &h, &subsampling, &colorspace) == 0) {
            width = w;
            height = h;
        }
        if (jpeg)
            tjDestroy(jpeg);
    }
    if (width <= 0 || height <= 0 || width > 1'000'000 || height > 1'000'000)
        return false;
    size = {static_cast<int>(width), static_cast<int>(height)};
    return true;
}

Size FitInside(Size size, Size box)
{
    if (size.width <= box.width && size.height <= box.height)
        return size;
    const double scale = std::min(double(box.width) / size.width, double(box.height) / size.height);
    return {std::max(1, static_cast<int>(size.width * scale)), std::max(1, static_cast<int>(size.height * scale))};
}

bool DecodeReduced(const std::string& data, Size target, Pixels& out, std::string& reason)
{
    if (TooLargeToRead(data, reason))
        return false;
    if (IsPng(data))
        return DecodePng(data, target, out, reason);
    std::string jpegReason;
    if (IsJpeg(data) && DecodeJpeg(data, target, out, jpegReason))
        return true;
    Size size;
    if (!IsJpeg(data) && ReadSize(data, size) && int64_t(size.width) * size.height > MaxWholeDecodePixels) {
        reason = "too large to decode (" + std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels)";
        return false;
    }
    if (DecodeWithMuPdf(data, target, out, reason))
        return true;
    if (!jpegReason.empty())
        reason = jpegReason;
    return false;
}

std::string EncodeJpeg(const Pixels& pixels, int quality)
{
    tjhandle jpeg = tjInitCompress();
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    std::string out;
    if (jpeg && tjCompress2(jpeg, pixels.rgb.data(), pixels.size.width, 0, pixels.size.height, TJPF_RGB, &bytes, &size,
                            TJSAMP_420, quality, 0) == 0)
        out.assign(reinterpret_cast<const char*>(bytes), size);
    tjFree(bytes);
    if (jpeg)
        tjDestroy(jpeg);
    return out;
}

} // namespace pictures
