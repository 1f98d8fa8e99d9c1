/*
 * Turns a MOBI or PalmDOC file held in memory into a Book of chapter documents plus the style
 * sheets, fonts and pictures they use. Decode checks the Palm header and record list first, loads
 * and parses the file with libmobi, then walks the parsed markup. KF8 parts become chapters as
 * they are. Mobipocket 6 and PalmDOC markup is lower-cased, its head styles are moved to a
 * separate sheet, and it is cut into chapters at top-level page breaks. Flows, resources and the
 * cover name come last.
 */
#include "MobiBook.h"
#include "MobiSpacing.h"

#include "MarkupTags.h"
#include "PalmDocMarkup.h"

#include <mobi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>
#include <strings.h>

namespace mobibook {

namespace {

// Lets unique_ptr call mobi_free, so every early return in Decode releases the loaded book.
struct MobiDataDeleter {
    void operator()(MOBIData* m) const { mobi_free(m); }
};
// Same for the parsed rawml, which Decode frees before the MOBIData it came from because it is
// declared later.
struct RawmlDeleter {
    void operator()(MOBIRawml* r) const { mobi_free_rawml(r); }
};
using MobiDataPtr = std::unique_ptr<MOBIData, MobiDataDeleter>;
using RawmlPtr = std::unique_ptr<MOBIRawml, RawmlDeleter>;

// libmobi answers metadata as malloc'ed strings (or NULL).
std::string TakeString(char* s)
{
    // A NULL answer becomes an empty string; freeing NULL does nothing.
    std::string out = s ? s : "";
    free(s);
    return out;
}

// Pads the number to five digits: kind "part" and uid 3 give "part00003." followed by the
// extension libmobi lists for the type. The 64-byte buffer truncates anything longer.
std::string FileName(const char* kind, size_t uid, MOBIFiletype type)
{
    const MOBIFileMeta meta = mobi_get_filemeta_by_type(type);
    char name[64];
    snprintf(name, sizeof name, "%s%05zu.%s", kind, uid, meta.extension);
    return name;
}

// The file name of a resource record; `first` is the record the book counts its resources from.
std::string ResourceName(const MOBIPart* part, size_t first)
{
    // With 10 text records, first is 11, so record 12 is named resource00001; palmDocPictures is
    // indexed by the same difference, so its names match the files stored in book.others.
    return FileName("resource", part->uid - first, part->type);
}

// The MIME type comes from libmobi's table for the type.
std::string MediaType(MOBIFiletype type)
{
    const MOBIFileMeta meta = mobi_get_filemeta_by_type(type);
    return meta.mime_type;
}

bool IsPicture(MOBIFiletype type)
{
    return type == T_JPG || type == T_GIF || type == T_PNG || type == T_BMP;
}

// Only pictures, SVG, fonts and CSS are kept among the book's other files; every other type is
// dropped.
bool IsResourceWanted(MOBIFiletype type)
{
    switch (type) {
    case T_JPG: case T_GIF: case T_PNG: case T_BMP: case T_SVG:
    case T_OTF: case T_TTF: case T_CSS:
        return true;
    default:
        return false;
    }
}

// Any return code not listed is reported as damage.
const char* LoadFailure(MOBI_RET ret)
{
    switch (ret) {
    case MOBI_FILE_ENCRYPTED:
        return "the book is protected by DRM (its text is encrypted) and cannot be converted";
    case MOBI_FILE_UNSUPPORTED:
        return "this kind of Mobipocket file is not supported";
    case MOBI_MALLOC_FAILED:
        return "not enough memory to read the book";
    default:
        return "the file is damaged or incomplete and cannot be read as a MOBI e-book";
    }
}

// Palm database numbers are stored big-endian.
uint32_t Read32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// The Palm database's record list must lie inside the file, with record offsets in order: the
// MOBI library sizes its buffers from the differences of neighbouring offsets, and a damaged
// list would make it ask for gigabytes.
bool RecordListIsSound(const unsigned char* data, size_t size)
{
    // The record count is the big-endian 16-bit value at bytes 76 and 77, and each 8-byte entry
    // begins with a 4-byte offset. Three records need 78 + 24 = 102 bytes. LooksLikeMobi has
    // already ensured that bytes 76 and 77 exist.
    const size_t count = (size_t(data[76]) << 8) | data[77];
    if (count == 0 || 78 + 8 * count > size)
        return false;
    uint32_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t offset = Read32(data + 78 + 8 * i);
        // Equal neighbouring offsets, which are empty records, pass, as does an offset equal to
        // the file size.
        if (offset < previous || offset > size)
            return false;
        previous = offset;
    }
    return true;
}

// libmobi names a flow whose kind it cannot tell ".dat"; KF8 books hold style sheets there that
// their other sheets @import. Text with a rule in it is taken for a style sheet.
bool LooksLikeStyleSheet(const MOBIPart* part)
{
    if (part->type != T_UNKNOWN || part->size == 0)
        return false;
    // Only the first 64 KiB are scanned, and a NUL byte there marks the flow as binary.
    const std::string_view text(reinterpret_cast<const char*>(part->data), std::min<size_t>(part->size, 64 * 1024));
    return text.find('\0') == std::string_view::npos && text.find('{') != std::string_view::npos
           && text.find('}') != std::string_view::npos;
}

bool HasContent(const std::string& text, size_t from, size_t to)
{
    // The cast keeps bytes above 127 valid for isspace.
    for (size_t i = from; i < to; ++i)
        if (!isspace(static_cast<unsigned char>(text[i])))
            return true;
    return false;
}

} // namespace

// Cuts each style element that starts before "<body" out of the markup and appends its content,
// plus a newline, to css. The first element cut is replaced by a link to sheetName, but only if
// css was empty on entry. The search for "<body" is case-sensitive, so Decode lower-cases names
// first. When no body is found, every style element is moved. When nothing is moved, the markup
// comes back unchanged.
std::string MoveHeadStyles(const std::string& markup, const std::string& sheetName, std::string& css)
{
    const size_t body = markup.find("<body");
    std::string out;
    size_t copied = 0;
    markuptags::ForEachStyleElement(markup, [&](size_t begin, size_t end) {
        // lt is the '<' of the style start tag, and gt is the '>' after the content, closing the
        // end tag. An element left open has no such '>' and stays in place, and so does one
        // overlapping a piece already copied.
        const size_t lt = markup.rfind('<', begin - 1);
        const size_t gt = markup.find('>', end);
        if (begin > body || lt == std::string::npos || lt < copied || gt == std::string::npos)
            return;
        out.append(markup, copied, lt - copied);
        if (css.empty())
            out += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + sheetName + "\"/>";
        css.append(markup, begin, end - begin);
        css += '\n';
        copied = gt + 1;
    });
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

// The type and creator sit at offset 60 of the Palm header. 78 bytes are required so that
// RecordListIsSound can read the record count.
bool LooksLikeMobi(const unsigned char* data, size_t size)
{
    if (size < 78)
        return false;
    return memcmp(data + 60, "BOOKMOBI", 8) == 0 || memcmp(data + 60, "TEXtREAd", 8) == 0;
}

// End tags of mbp:pagebreak are dropped, and each start tag, self-closing or not, becomes an empty
// div that forces a page break. The name must be followed by whitespace, '/', '>' or the end of
// the markup, so a longer name is not taken for it. A start tag that nothing closes swallows the
// rest of the markup.
std::string ReplacePageBreaks(const std::string& markup)
{
    static const char open[] = "<mbp:pagebreak";
    static const char close[] = "</mbp:pagebreak>";
    static const char pageBreak[] = "<div style=\"page-break-before:always\"></div>";
    std::string out;
    out.reserve(markup.size() + 1024);
    size_t pos = 0;
    while (pos < markup.size()) {
        const size_t lt = markup.find('<', pos);
        if (lt == std::string::npos) {
            out.append(markup, pos, std::string::npos);
            break;
        }
        out.append(markup, pos, lt - pos);
        const char* p = markup.c_str() + lt;
        const size_t rest = markup.size() - lt;
        if (rest >= sizeof close - 1 && strncasecmp(p, close, sizeof close - 1) == 0) {
            pos = lt + sizeof close - 1;
        } else if (rest >= sizeof open - 1 && strncasecmp(p, open, sizeof open - 1) == 0
                   && (rest == sizeof open - 1 || strchr(" \t\r\n/>", p[sizeof open - 1]))) {
            const size_t gt = markup.find('>', lt);
            out += pageBreak;
            pos = gt == std::string::npos ? markup.size() : gt + 1;
        } else {
            // Any other '<' is copied and the scan resumes just after it.
            out += '<';
            pos = lt + 1;
        }
    }
    return out;
}


// Builds an XHTML document from plain text. A trailing '\n' yields a final empty line, which
// counts as blank. If the text separates paragraphs with blank lines, consecutive lines are joined
// with spaces; otherwise every line is its own paragraph. "a\nb\n\nc" gives <p>a b</p><p>c</p>,
// while "a\nb" gives <p>a</p><p>b</p>.
std::string PlainTextDocument(const std::string& text, const std::string& title)
{
    auto escape = [](const std::string& in) {
        std::string out;
        for (char c : in) {
            if (c == '&') out += "&amp;";
            else if (c == '<') out += "&lt;";
            else if (c == '>') out += "&gt;";
            else if (c != '\r') out += c;
        }
        return out;
    };
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto blank = [](const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; };
    bool hasBlankLines = false;
    // A blank line counts only if a non-blank line follows it and it is not the first line, so
    // leading blank lines do not switch the mode.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        hasBlankLines = hasBlankLines || (blank(lines[i]) && !blank(lines[i + 1]) && i > 0);

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
                      + escape(title) + "</title></head><body>\n";
    std::string paragraph;
    auto flush = [&] {
        if (!paragraph.empty())
            out += "<p>" + escape(paragraph) + "</p>\n";
        paragraph.clear();
    };
    for (const std::string& line : lines) {
        if (blank(line)) {
            flush();
        } else if (hasBlankLines) {
            paragraph += paragraph.empty() ? line : " " + line;
        } else {
            paragraph = line;
            flush();
        }
    }
    flush();
    return out + "</body></html>\n";
}

// Each piece is wrapped in head (everything up to and including the body start tag) and tail (from
// the last "</body" on). Only page breaks that are direct children of body cut the document. If
// depth does not return to zero, or no cut is found, the whole markup is returned as a single
// document.
std::vector<std::string> SplitAtPageBreaks(const std::string& markup)
{
    const size_t bodyTag = markup.find("<body");
    const size_t bodyEnd = markup.rfind("</body");
    const size_t bodyOpen = bodyTag == std::string::npos ? std::string::npos : markup.find('>', bodyTag);
    if (bodyOpen == std::string::npos || bodyEnd == std::string::npos || bodyEnd < bodyOpen)
        return {markup};
    const std::string head = markup.substr(0, bodyOpen + 1);
    const std::string tail = markup.substr(bodyEnd);

    std::vector<std::pair<size_t, size_t>> cuts; // where each top-level page break starts and ends
    int depth = 0;
    size_t pos = bodyOpen + 1;
    while (pos < bodyEnd) {
        const size_t lt = markup.find('<', pos);
        if (lt == std::string::npos || lt >= bodyEnd)
            break;
        if (markuptags::StartsWithNoCase(markup, lt, "<!--")) {
            const size_t end = markuptags::TagEnd(markup, lt);
            pos = end == std::string::npos ? bodyEnd : end;
            continue;
        }
        // The first '>' ends the tag, as for markuptags::ForEachTag: a quote the book leaves open
        // must not hide the page breaks after it.
        const size_t gt = markup.find('>', lt);
        if (gt == std::string::npos || gt > bodyEnd)
            break;
        pos = gt + 1;
        if (markuptags::StartsWithNoCase(markup, lt, "<mbp:pagebreak")
            || markuptags::StartsWithNoCase(markup, lt, "</mbp:pagebreak")) {
            // Only page-break start tags mark a cut. Neither kind of page-break tag changes depth.
            if (depth == 0 && markup[lt + 1] != '/')
                cuts.emplace_back(lt, gt + 1);
            continue;
        }
        const bool closing = markup[lt + 1] == '/';
        // Declarations, processing instructions and self-closing tags leave depth alone.
        if (markup[lt + 1] == '!' || markup[lt + 1] == '?' || markup[gt - 1] == '/')
            continue;
        size_t nameEnd = lt + (closing ? 2 : 1);
        while (nameEnd < gt && !isspace(static_cast<unsigned char>(markup[nameEnd])) && markup[nameEnd] != '/')
            ++nameEnd;
        const std::string name = markup.substr(lt + (closing ? 2 : 1), nameEnd - lt - (closing ? 2 : 1));
        if (markuptags::IsVoidElement(name))
            continue;
        // Depth is clamped at zero, so stray end tags do not push later breaks below the top
        // level.
        depth += closing ? -1 : 1;
        if (depth < 0)
            depth = 0;
    }
    if (depth != 0 || cuts.empty())
        return {markup};

    std::vector<std::string> documents;
    size_t start = bodyOpen + 1;
    // A sentinel cut at the body end makes the loop emit the piece after the last break.
    cuts.emplace_back(bodyEnd, bodyEnd);
    for (const auto& [cut, next] : cuts) {
        // Pieces holding only whitespace are dropped, so a break right after the body start tag
        // yields no empty chapter.
        if (HasContent(markup, start, cut))
            documents.push_back(head + markup.substr(start, cut - start) + tail);
        start = next;
    }
    if (documents.empty())
        return {markup};
    return documents;
}

Status Decode(const unsigned char* data, size_t size, Book& book, std::string& reason)
{
    if (!LooksLikeMobi(data, size)) {
        reason = "not a MOBI e-book (no Mobipocket or PalmDOC header)";
        return Status::NotMobi;
    }
    // This check runs before libmobi reads anything, so a damaged list never reaches it.
    if (!RecordListIsSound(data, size)) {
        reason = LoadFailure(MOBI_DATA_CORRUPT);
        return Status::Damaged;
    }
    MobiDataPtr m(mobi_init());
    if (!m) {
        reason = "not enough memory to read the book";
        return Status::Damaged;
    }
    // The stream reads the caller's bytes in place. The const_cast is needed only because fmemopen
    // takes a non-const buffer; the mode is read-only.
    FILE* file = fmemopen(const_cast<unsigned char*>(data), size, "rb");
    if (!file) {
        reason = "not enough memory to read the book";
        return Status::Damaged;
    }
    const MOBI_RET loaded = mobi_load_file(m.get(), file);
    fclose(file);
    // Encryption is caught whether the load reports it or only the flag shows it after a
    // successful load.
    if (loaded == MOBI_FILE_ENCRYPTED || (loaded == MOBI_SUCCESS && mobi_is_encrypted(m.get()))) {
        reason = LoadFailure(MOBI_FILE_ENCRYPTED);
        return Status::Protected;
    }
    if (loaded != MOBI_SUCCESS) {
        reason = LoadFailure(loaded);
        return loaded == MOBI_FILE_UNSUPPORTED ? Status::Unsupported : Status::Damaged;
    }
    if (mobi_is_replica(m.get())) {
        reason = "print replica books (page scans) are not supported";
        return Status::Unsupported;
    }

    RawmlPtr rawml(mobi_init_rawml(m.get()));
    if (!rawml) {
        reason = "not enough memory to read the book";
        return Status::Damaged;
    }
    // A PalmDOC book's links are resolved here: the library's own guesses for them are wrong.
    const bool palmDoc = !mobi_exists_mobiheader(m.get());
    const MOBI_RET parsed = mobi_parse_rawml_opt(rawml.get(), m.get(), false, false, !palmDoc);
    if (parsed != MOBI_SUCCESS) {
        reason = parsed == MOBI_FILE_ENCRYPTED ? LoadFailure(parsed) : LoadFailure(MOBI_DATA_CORRUPT);
        return parsed == MOBI_FILE_ENCRYPTED ? Status::Protected : Status::Damaged;
    }

    // Resets book so nothing from an earlier call survives. On success, reason is left untouched.
    book = Book{};
    book.title = TakeString(mobi_meta_get_title(m.get()));
    book.language = TakeString(mobi_meta_get_language(m.get()));
    const bool kf8 = mobi_is_rawml_kf8(rawml.get());
    // PalmDOC books count their pictures from the first record after the text.
    const size_t firstResource = palmDoc && m->rh ? size_t(1) + m->rh->text_record_count : 0;
    std::vector<std::string> palmDocPictures;
    for (const MOBIPart* part = rawml->resources; palmDoc && part; part = part->next) {
        if (part->uid < firstResource || !part->data || !IsPicture(part->type))
            continue;
        // The vector grows to fit the picture's number; numbers with no picture keep an empty
        // name.
        palmDocPictures.resize(std::max(palmDocPictures.size(), part->uid - firstResource + 1));
        palmDocPictures[part->uid - firstResource] = ResourceName(part, firstResource);
    }

    size_t textBytes = 0;
    for (const MOBIPart* part = rawml->markup; part; part = part->next) {
        if (part->type != T_HTML || !part->data)
            continue;
        std::string markup(reinterpret_cast<const char*>(part->data), part->size);
        // Every HTML part counts toward textBytes, including those turned into plain-text
        // documents.
        textBytes += markup.size();
        // PalmDOC text without markup is wrapped in a generated document instead of being parsed
        // as HTML.
        if (palmDoc && !LooksLikeMarkup(markup)) {
            book.chapters.push_back({FileName("part", part->uid, T_HTML), "application/xhtml+xml",
                                     PlainTextDocument(markup, book.title)});
            continue;
        }
        if (palmDoc)
            markup = LinkRecordPictures(markup, palmDocPictures);
        if (kf8) {
            book.chapters.push_back({FileName("part", part->uid, T_HTML), "application/xhtml+xml", std::move(markup)});
            continue;
        }
        // Mobipocket 6 (and PalmDOC markup): one HTML document, cut into chapters at its page breaks.
        std::string css;
        const std::string sheetName = FileName("head", part->uid, T_CSS);
        // Lower-casing comes first because MoveHeadStyles and SplitAtPageBreaks search for "<body"
        // by exact case. The spacing pass then sees markup whose head styles are already gone.
        // Chapters are named like part00003-00000.html.
        markup = WithMobipocketSpacing(MoveHeadStyles(markuptags::LowerCaseNames(markup), sheetName, css));
        if (!css.empty())
            book.others.push_back({sheetName, "text/css", std::move(css)});
        size_t n = 0;
        for (std::string& document : SplitAtPageBreaks(markup)) {
            char name[64];
            snprintf(name, sizeof name, "part%05zu-%05zu.html", part->uid, n++);
            book.chapters.push_back({name, "application/xhtml+xml", std::move(document)});
        }
    }
    if (book.chapters.empty() || textBytes == 0) {
        reason = "the book holds no text";
        return Status::Empty;
    }
    if (kf8) {
        // Flow 0 is the text itself; the others are style sheets and pictures the parts link to.
        for (const MOBIPart* part = rawml->flow; part; part = part->next) {
            if (part->uid == 0 || !part->data)
                continue;
            // A sheet keeps the name libmobi gave it, which the book's links use.
            const bool styleSheet = LooksLikeStyleSheet(part);
            // Flows that are neither wanted resources nor detected style sheets are dropped.
            if (!styleSheet && !IsResourceWanted(part->type))
                continue;
            book.others.push_back({FileName("flow", part->uid, part->type), styleSheet ? "text/css" : MediaType(part->type),
                                   std::string(reinterpret_cast<const char*>(part->data), part->size)});
        }
    }
    for (const MOBIPart* part = rawml->resources; part; part = part->next) {
        // For PalmDOC this skips the text records. For other books firstResource is 0, so every
        // wanted resource is kept.
        if (!part->data || !IsResourceWanted(part->type) || part->uid < firstResource)
            continue;
        book.others.push_back({ResourceName(part, firstResource), MediaType(part->type),
                               std::string(reinterpret_cast<const char*>(part->data), part->size)});
    }
    // The cover picture: EXTH 201 counts from the first resource record.
    const MOBIExthHeader* cover = palmDoc ? nullptr : mobi_get_exthrecord_by_tag(m.get(), EXTH_COVEROFFSET);
    if (cover) {
        // The EXTH value is decoded into a resource uid. The name uses first 0, which matches the
        // names given in the resource loop, since firstResource is 0 for every book that has a
        // MOBI header.
        const MOBIPart* picture = mobi_get_resource_by_uid(rawml.get(), mobi_decode_exthvalue(static_cast<const unsigned char*>(cover->data), cover->size));
        if (picture && picture->data && IsPicture(picture->type))
            book.coverName = ResourceName(picture, 0);
    }
    return Status::Ok;
}

} // namespace mobibook
