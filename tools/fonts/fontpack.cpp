// fontpack PACK FILE...
//
// Writes the fonts the converter carries into one file: each font compressed with zlib on its
// own, so that the converter inflates only the faces a book uses. Layout (little-endian):
//
//   "BRFP" | u32 count | count x { u32 name length | name | u32 offset | u32 packed | u32 size }
//   | the compressed fonts, at the offsets given (counted from the start of the file)
//
// A font is named by its file name without folders.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Packed {
    std::string name;
    std::vector<unsigned char> data;
    uint32_t size = 0;
};

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool ReadFile(const char* path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: fontpack PACK FILE...\n");
        return 2;
    }
    std::vector<Packed> fonts;
    for (int i = 2; i < argc; ++i) {
        std::vector<unsigned char> raw;
        if (!ReadFile(argv[i], raw) || raw.empty()) {
            fprintf(stderr, "fontpack: cannot read %s\n", argv[i]);
            return 1;
        }
        Packed p;
        const std::string path = argv[i];
        p.name = path.substr(path.find_last_of('/') + 1);
        p.size = static_cast<uint32_t>(raw.size());
        uLongf packed = compressBound(raw.size());
        p.data.resize(packed);
        if (compress2(p.data.data(), &packed, raw.data(), raw.size(), Z_BEST_COMPRESSION) != Z_OK) {
            fprintf(stderr, "fontpack: cannot compress %s\n", argv[i]);
            return 1;
        }
        p.data.resize(packed);
        fonts.push_back(std::move(p));
    }

    uint32_t offset = 8;
    for (const Packed& p : fonts)
        offset += 4 + static_cast<uint32_t>(p.name.size()) + 12;
    std::string header = "BRFP";
    PutU32(header, static_cast<uint32_t>(fonts.size()));
    for (const Packed& p : fonts) {
        PutU32(header, static_cast<uint32_t>(p.name.size()));
        header += p.name;
        PutU32(header, offset);
        PutU32(header, static_cast<uint32_t>(p.data.size()));
        PutU32(header, p.size);
        offset += static_cast<uint32_t>(p.data.size());
    }

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    for (const Packed& p : fonts)
        out.write(reinterpret_cast<const char*>(p.data.data()), static_cast<std::streamsize>(p.data.size()));
    out.close();
    if (!out) {
        fprintf(stderr, "fontpack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
