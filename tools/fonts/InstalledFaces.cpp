#include "InstalledFaces.h"

#include <hb-subset.h>

#include <cstdlib>

namespace installedfaces {

const char* const DefaultFolder = "/usr/share/fonts/truetype";

namespace {

struct Installed {
    const char* file;    // below the folder
    const char* package; // the Debian package that installs it
    const char* covers;  // for the warning when it is missing
    int first, last;     // the characters it is the face for
};

// Tried in this order for every supplementary ideograph. HanaMinB has Extensions B to F whole;
// HanaMinA the compatibility supplement; BabelStone Han three fifths of Extension G and half of
// H, the only Debian face with any of them.
const Installed Table[] = {
    {"hanazono/HanaMinB.ttf", "fonts-hanazono", "CJK Extensions B to F", 0x20000, 0x2F7FF},
    {"hanazono/HanaMinA.ttf", "fonts-hanazono", "the CJK compatibility ideographs supplement", 0x2F800, 0x2FFFF},
    {"babelstone/BabelStoneHan.ttf", "fonts-babelstone-han", "CJK Extensions G and H", 0x30000, 0x3FFFF},
};
constexpr int TableSize = sizeof Table / sizeof Table[0];

// The code points named in a warning line; the count says how many there are in all.
constexpr int NamedInWarning = 8;

std::string CodePoints(const std::set<int>& characters)
{
    std::string out;
    int named = 0;
    for (int c : characters) {
        if (named++ == NamedInWarning) {
            out += ", ...";
            break;
        }
        char code[16];
        snprintf(code, sizeof code, "%sU+%04X", out.empty() ? "" : ", ", c);
        out += code;
    }
    return out;
}

// The code point of a numeric character reference at `p` ("&#x2A148;", "&#172360;"), or -1.
int Reference(std::string_view markup, size_t p)
{
    size_t i = p + 2;
    int base = 10;
    if (i < markup.size() && (markup[i] == 'x' || markup[i] == 'X')) {
        base = 16;
        ++i;
    }
    long value = 0;
    const size_t start = i;
    for (; i < markup.size() && i - start < 8; ++i) {
        const char c = markup[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * base + digit;
    }
    return i > start && i < markup.size() && markup[i] == ';' ? static_cast<int>(value) : -1;
}

} // namespace

bool IsSupplementaryIdeograph(int unicode) { return unicode >= 0x20000 && unicode <= 0x3FFFF; }

std::map<int, int> SupplementaryIdeographs(std::string_view markup)
{
    std::map<int, int> found;
    const auto* bytes = reinterpret_cast<const unsigned char*>(markup.data());
    const size_t n = markup.size();
    for (size_t i = 0; i < n; ++i) {
        // U+20000 to U+3FFFF are F0 A0..BF followed by two continuation bytes.
        if (bytes[i] == 0xF0 && i + 3 < n && bytes[i + 1] >= 0xA0 && bytes[i + 1] <= 0xBF
            && (bytes[i + 2] & 0xC0) == 0x80 && (bytes[i + 3] & 0xC0) == 0x80) {
            ++found[(bytes[i + 1] & 0x3F) << 12 | (bytes[i + 2] & 0x3F) << 6 | (bytes[i + 3] & 0x3F)];
            i += 3;
        } else if (bytes[i] == '&' && i + 1 < n && bytes[i + 1] == '#') {
            const int c = Reference(markup, i);
            if (IsSupplementaryIdeograph(c))
                ++found[c];
        }
    }
    return found;
}

BookFaces::BookFaces(std::string folder) : folder_(std::move(folder))
{
    for (int i = 0; i < TableSize; ++i)
        faces_.push_back(Face{i});
}

BookFaces::~BookFaces()
{
    for (Face& f : faces_) {
        hb_font_destroy(f.font);
        hb_face_destroy(f.face);
        hb_blob_destroy(f.blob);
    }
}

void BookFaces::AddText(std::string_view markup) { texts_.push_back(markup); }

bool BookFaces::Open(Face& face)
{
    if (face.font || face.missing)
        return face.font != nullptr;
    const std::string path = folder_ + "/" + Table[face.kind].file;
    // Mapped, not read: a book touches the tables and the glyphs it needs.
    face.blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (face.blob)
        face.face = hb_face_create(face.blob, 0);
    if (!face.face || hb_face_get_glyph_count(face.face) == 0) {
        face.missing = true;
        return false;
    }
    face.font = hb_font_create(face.face);
    return true;
}

bool BookFaces::Has(Face& face, int unicode)
{
    hb_codepoint_t glyph = 0;
    return Open(face) && hb_font_get_nominal_glyph(face.font, static_cast<hb_codepoint_t>(unicode), &glyph) && glyph;
}

void BookFaces::MakeSubset(fz_context* ctx, Face& face, const std::set<int>& characters)
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return;
    hb_set_t* wanted = hb_subset_input_unicode_set(input);
    for (int c : characters)
        hb_set_add(wanted, static_cast<hb_codepoint_t>(c));
    // MuPDF draws without the face's hinting instructions.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
    hb_face_t* subset = hb_subset_or_fail(face.face, input);
    hb_subset_input_destroy(input);
    if (!subset)
        return;
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned int length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    fz_font* font = nullptr;
    fz_buffer* buffer = nullptr;
    fz_var(font);
    fz_var(buffer);
    fz_try(ctx)
    {
        buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(data), length);
        font = fz_new_font_from_buffer(ctx, nullptr, buffer, 0, 0);
    }
    fz_always(ctx)
        fz_drop_buffer(ctx, buffer);
    fz_catch(ctx)
        font = nullptr;
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (font)
        subsets_.push_back(Subset{font, characters});
}

// One subset of each face for all the supplementary ideographs of the book's text that the face
// is the first to have, so that the PDF embeds each face once.
void BookFaces::Prepare(fz_context* ctx)
{
    prepared_ = true;
    for (std::string_view text : texts_)
        for (const auto& [c, count] : SupplementaryIdeographs(text))
            occurrences_[c] += count;
    std::vector<std::set<int>> wanted(faces_.size());
    for (const auto& entry : occurrences_)
        for (size_t i = 0; i < faces_.size(); ++i)
            if (Has(faces_[i], entry.first)) {
                wanted[i].insert(entry.first);
                break;
            }
    for (size_t i = 0; i < faces_.size(); ++i)
        if (!wanted[i].empty())
            MakeSubset(ctx, faces_[i], wanted[i]);
}

int BookFaces::Encode(fz_context* ctx, int unicode, fz_font** out)
{
    if (!IsSupplementaryIdeograph(unicode))
        return 0;
    if (!prepared_)
        Prepare(ctx);
    for (const Subset& s : subsets_)
        if (s.characters.count(unicode)) {
            const int glyph = fz_encode_character(ctx, s.font, unicode);
            if (glyph > 0) {
                *out = s.font;
                return glyph;
            }
        }
    // Not found in the text beforehand (written some other way): a subset of its own.
    for (Face& face : faces_)
        if (Has(face, unicode)) {
            const size_t before = subsets_.size();
            MakeSubset(ctx, face, {unicode});
            const int glyph = subsets_.size() > before ? fz_encode_character(ctx, subsets_.back().font, unicode) : 0;
            if (glyph > 0)
                *out = subsets_.back().font;
            return glyph;
        }
    return 0;
}

void BookFaces::NoteBox(int unicode) { boxes_.insert(unicode); }

// The face that would have drawn `unicode` had it been installed, or nullptr.
const char* BookFaces::MissingFaceFor(int unicode) const
{
    for (const Face& f : faces_)
        if (f.missing && unicode >= Table[f.kind].first && unicode <= Table[f.kind].last)
            return Table[f.kind].file;
    return nullptr;
}

std::vector<std::string> BookFaces::Warnings() const
{
    std::vector<std::string> lines;
    std::set<int> others = boxes_;
    for (const Face& f : faces_) {
        if (!f.missing)
            continue;
        std::set<int> boxed;
        long count = 0;
        for (int c : boxes_)
            if (MissingFaceFor(c) == Table[f.kind].file) {
                boxed.insert(c);
                others.erase(c);
                const auto o = occurrences_.find(c);
                count += o == occurrences_.end() ? 1 : o->second;
            }
        if (boxed.empty())
            continue;
        lines.push_back(std::string("the face for ") + Table[f.kind].covers + ", " + folder_ + "/" + Table[f.kind].file
                        + " (Debian package " + Table[f.kind].package + "), cannot be read: " + std::to_string(count)
                        + (count == 1 ? " character" : " characters") + " drawn as boxes (" + CodePoints(boxed) + ")");
    }
    if (!others.empty())
        lines.push_back(std::to_string(others.size()) + (others.size() == 1 ? " character" : " different characters")
                        + " that no face of the converter has drawn as boxes (" + CodePoints(others) + ")");
    return lines;
}

void BookFaces::Drop(fz_context* ctx)
{
    for (Subset& s : subsets_)
        fz_drop_font(ctx, s.font);
    subsets_.clear();
}

} // namespace installedfaces
