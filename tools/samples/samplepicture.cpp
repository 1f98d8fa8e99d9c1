// samplepicture KIND OUTPUT.jpg
//
// Draws one of the pictures of the sample books and writes it as a JPEG:
//   harbour  a harbour at dusk (sky, sun, sea, a lighthouse), 600 x 400
//   compass  a compass rose diagram, 400 x 400

#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws one of two fixed pictures, a harbour scene or a compass rose, into an in-memory RGB buffer
// and writes it as a JPEG through the TurboJPEG compressor. Image holds the pixels as row-major
// bytes, three per pixel, all starting at 255 (white), and Set ignores writes outside the picture
// so shapes may run past the edges. Each drawing function fills the buffer layer by layer, later
// layers painting over earlier ones. main checks the arguments, builds the chosen picture,
// compresses it once and writes the bytes to the output path.
struct Image {
    int width, height;
    std::vector<unsigned char> rgb;
    Image(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 255) {}
    void Set(int x, int y, int r, int g, int b)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = static_cast<unsigned char>(r);
        p[1] = static_cast<unsigned char>(g);
        p[2] = static_cast<unsigned char>(b);
    }
};

// Linear blend truncated toward zero: Mix(40, 250, 0.5) gives 145, and t of 0 or 1 gives a or b
// exactly.
int Mix(int a, int b, double t) { return static_cast<int>(a + (b - a) * t); }

Image Harbour()
{
    Image img(600, 400);
    const int horizon = 250;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (y < horizon) { // dusk sky, darker upward
                // t runs from 0 at the top row to just under 1 at the horizon, so red rises from
                // 40 to nearly 250 going down.
                const double t = static_cast<double>(y) / horizon;
                img.Set(x, y, Mix(40, 250, t), Mix(30, 150, t), Mix(90, 90, t));
            } else { // sea with ripples
                const double t = static_cast<double>(y - horizon) / (img.height - horizon);
                // The ripple shifts only the red channel by up to 12 either way, in a wave along
                // both x and y.
                const double ripple = 12 * std::sin(x * 0.09 + y * 0.7);
                img.Set(x, y, Mix(60, 10, t) + static_cast<int>(ripple), Mix(70, 30, t), Mix(120, 70, t));
            }
        }
    // The disc is centred on the horizon row (y 250) with radius 55, and rows stop at the horizon,
    // so only its upper half shows.
    for (int y = 150; y < horizon; ++y) // the setting sun
        for (int x = 330; x < 450; ++x)
            if (std::hypot(x - 390, y - 250) < 55)
                img.Set(x, y, 255, 200, 80);
    for (int y = 120; y < 300; ++y) { // the lighthouse, striped
        // The tower widens by one pixel each side every 12 rows: half is 10 at y 120 and 24 at y
        // 299.
        const int half = 10 + (y - 120) / 12;
        for (int x = 120 - half; x <= 120 + half; ++x)
            ((y / 20) % 2) ? img.Set(x, y, 230, 230, 225) : img.Set(x, y, 200, 30, 30);
    }
    for (int y = 100; y < 120; ++y) // its lamp
        for (int x = 108; x <= 132; ++x)
            img.Set(x, y, 255, 240, 150);
    return img;
}

Image Compass()
{
    Image img(400, 400);
    const double cx = 200, cy = 200;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
            // Two rings: one about 6 pixels wide at radius 170 and one about 3 wide at radius 150.
            if (std::fabs(r - 170) < 3 || std::fabs(r - 150) < 1.5)
                img.Set(x, y, 40, 40, 60);
            // Four long and four short points.
            for (int k = 0; k < 8; ++k) {
                // Even k gives the long points (160) and odd k the short ones (100), every 45
                // degrees starting east; y grows downward, so k 2 points down.
                const double a = k * M_PI / 4, length = (k % 2) ? 100 : 160;
                const double along = dx * std::cos(a) + dy * std::sin(a);
                const double across = -dx * std::sin(a) + dy * std::cos(a);
                // The point is a triangle 36 wide at the centre narrowing to nothing at its tip;
                // the side of its axis picks the dark or light shade, giving each point two tones.
                if (along > 0 && along < length && std::fabs(across) < 18 * (1 - along / length))
                    (across > 0) ? img.Set(x, y, 30, 60, 140) : img.Set(x, y, 150, 180, 230);
            }
        }
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 is for a wrong call; failures after that return 1.
    if (argc != 3 || (strcmp(argv[1], "harbour") && strcmp(argv[1], "compass"))) {
        fprintf(stderr, "usage: samplepicture harbour|compass OUTPUT.jpg\n");
        return 2;
    }
    const Image img = strcmp(argv[1], "harbour") == 0 ? Harbour() : Compass();
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Pitch 0 lets the compressor take width times 3 as the row length; the picture is encoded
    // with 4:2:0 chroma subsampling at quality 85.
    if (!tj || tjCompress2(tj, img.rgb.data(), img.width, 0, img.height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85, 0) != 0) {
        fprintf(stderr, "samplepicture: cannot encode the picture\n");
        return 1;
    }
    FILE* f = fopen(argv[2], "wb");
    // The write result is taken before closing so the file is still closed when the write falls
    // short.
    const bool ok = f && fwrite(jpeg, 1, size, f) == size;
    if (f && fclose(f) != 0) {
        fprintf(stderr, "samplepicture: cannot write %s\n", argv[2]);
        return 1;
    }
    tjFree(jpeg);
    tjDestroy(tj);
    if (!ok) {
        fprintf(stderr, "samplepicture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
