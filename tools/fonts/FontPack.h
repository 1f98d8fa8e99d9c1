// The fonts the converter carries: packed by tools/fontpack, each compressed on its own, and
// assembled into the program (FontPack.S.in). A book inflates only the faces it uses.
#pragma once

namespace fontpack {

// The bytes of the font named `name` (its file name, "NotoSerif-Regular.otf"), inflated on first
// use and kept until the program ends, so MuPDF may hold on to them; with its length in `size`.
// Answers nullptr (and size 0) when the pack holds no such font or it cannot be inflated.
const unsigned char* Font(const char* name, int* size);

} // namespace fontpack
