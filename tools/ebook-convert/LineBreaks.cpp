#include "LineBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace linebreaks {

namespace {

// Written as character references, so that the markup's own encoding does not matter.
const char ZeroWidthSpace[] = "&#x200B;";
const char SoftHyphen[] = "&#xAD;";

// One character of text: its bytes in the markup and its code point. An entity is one
// character; a named entity other than &shy; and &nbsp;, or a byte that is not UTF-8, has no
// code point (-1).
struct Unit {
    size_t begin;
    size_t end;
    UChar32 c;
};

// Where the layout may break a line: at a word boundary found by the dictionary, inside a long
// word of letters (drawn with a hyphen when the line breaks there), inside any other long run.
enum Break : char { NoBreak = 0, WordBoundary, LongWord, LongRun };

bool IsSpace(UChar32 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Characters after which the layout may already break a line: zero-width space, soft hyphen,
// hyphens and the other break-after characters of the Unicode line-breaking rules.
bool IsBreakCharacter(UChar32 c)
{
    if (c == 0x200B || c == 0xAD)
        return true;
    if (c < 0x20)
        return false;
    const int lineBreak = u_getIntPropertyValue(c, UCHAR_LINE_BREAK);
    return lineBreak == U_LB_HYPHEN || lineBreak == U_LB_BREAK_AFTER;
}

// Scripts written without spaces between words, whose boundaries need a dictionary.
bool IsDictionaryScript(UChar32 c)
{
    if (c < 0x0E00)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    return script == USCRIPT_THAI || script == USCRIPT_LAO || script == USCRIPT_KHMER || script == USCRIPT_MYANMAR;
}

// Ideographs and kana: the layout breaks lines between them by itself.
bool IsIdeographic(UChar32 c)
{
    return c >= 0x2E80 && u_getIntPropertyValue(c, UCHAR_LINE_BREAK) == U_LB_IDEOGRAPHIC;
}

// A mark, joiner or variation selector belongs to the character before it.
bool JoinsPrevious(UChar32 c)
{
    if (c < 0x300)
        return false;
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK
           || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool MayBreakBefore(const std::vector<Unit>& units, size_t i)
{
    return i > 0 && !JoinsPrevious(units[i].c) && units[i - 1].c != 0x200D;
}

// The length of the entity at `at` (up to and with its ';'), or 0 when none starts there.
size_t EntityLength(const std::string& text, size_t at, size_t end)
{
    for (size_t i = at + 1; i < end && i < at + 12; ++i) {
        if (text[i] == ';')
            return i > at + 1 ? i - at + 1 : 0;
        if (!isalnum(static_cast<unsigned char>(text[i])) && text[i] != '#')
            return 0;
    }
    return 0;
}

UChar32 EntityCodePoint(const std::string& text, size_t at, size_t length)
{
    const std::string name = text.substr(at + 1, length - 2);
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const long value = strtol(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
        return value > 0 && value <= 0x10FFFF ? static_cast<UChar32>(value) : -1;
    }
    if (name == "shy")
        return 0xAD;
    if (name == "nbsp")
        return 0xA0;
    return -1;
}

std::vector<Unit> Decode(const std::string& text, size_t from, size_t to)
{
    std::vector<Unit> units;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = from;
    while (i < to) {
        const size_t begin = i;
        UChar32 c = -1;
        if (text[i] == '&') {
            const size_t length = EntityLength(text, i, to);
            if (length) {
                c = EntityCodePoint(text, i, length);
                units.push_back({begin, i + length, c});
                i += length;
                continue;
            }
        }
        U8_NEXT(bytes, i, to, c);
        units.push_back({begin, i, c < 0 ? -1 : c});
    }
    return units;
}

// Text of this much or more without a space, or with a lead byte of Thai, Lao, Khmer or
// Myanmar, goes through the full look; all other text is copied as it is.
bool MayNeedBreaks(const std::string& text, size_t from, size_t to)
{
    size_t run = 0;
    for (size_t i = from; i < to; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == 0xE0 || b == 0xE1 || b == 0xEA)
            return true;
        run = isspace(b) ? 0 : run + 1;
        if (run > RunLimit)
            return true;
    }
    return false;
}

bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix)
{
    const size_t n = strlen(prefix);
    return text.size() - at >= n && strncasecmp(text.c_str() + at, prefix, n) == 0;
}

// The next '<' at or after `from` that starts markup; a '<' followed by anything but a name,
// '/', '!' or '?' is text, as an HTML parser reads it.
size_t NextTag(const std::string& markup, size_t from)
{
    for (size_t lt = markup.find('<', from); lt != std::string::npos; lt = markup.find('<', lt + 1)) {
        const char next = lt + 1 < markup.size() ? markup[lt + 1] : '\0';
        if (isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!' || next == '?')
            return lt;
    }
    return std::string::npos;
}

// The '>' that closes the tag starting at `lt`, skipping quoted attribute values.
size_t TagEnd(const std::string& markup, size_t lt)
{
    char quote = 0;
    for (size_t i = lt + 1; i < markup.size(); ++i) {
        const char c = markup[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string::npos;
}

std::string TagName(const std::string& markup, size_t lt, size_t gt)
{
    size_t i = lt + 1;
    if (i < gt && markup[i] == '/')
        ++i;
    std::string name;
    while (i < gt && (isalnum(static_cast<unsigned char>(markup[i])) || markup[i] == ':' || markup[i] == '-'))
        name += static_cast<char>(tolower(static_cast<unsigned char>(markup[i++])));
    return name;
}

// Where "</name" next starts at or after `from`, or the end of the markup.
size_t FindClosingTag(const std::string& markup, size_t from, const std::string& name)
{
    const std::string closing = "</" + name;
    for (size_t at = markup.find("</", from); at != std::string::npos; at = markup.find("</", at + 2))
        if (StartsWithNoCase(markup, at, closing.c_str()))
            return at;
    return markup.size();
}

class Breaker {
public:
    std::string Run(const std::string& markup);

private:
    void AddText(const std::string& markup, size_t from, size_t to, bool preformatted, std::string& out);
    void MarkWordBoundaries(const std::vector<Unit>& units, size_t from, size_t to, std::vector<Break>& breaks);
    static void MarkLongRuns(const std::vector<Unit>& units, std::vector<Break>& breaks);

    std::unique_ptr<icu::BreakIterator> lines_;
    bool linesFailed_ = false;
};

std::string Breaker::Run(const std::string& markup)
{
    std::string out;
    out.reserve(markup.size() + markup.size() / 32);
    int preDepth = 0;
    size_t pos = 0;
    while (pos < markup.size()) {
        const size_t lt = NextTag(markup, pos);
        AddText(markup, pos, lt == std::string::npos ? markup.size() : lt, preDepth > 0, out);
        if (lt == std::string::npos)
            break;
        if (StartsWithNoCase(markup, lt, "<!--") || StartsWithNoCase(markup, lt, "<![CDATA[")) {
            const bool comment = markup[lt + 2] == '-';
            const size_t end = markup.find(comment ? "-->" : "]]>", lt);
            pos = end == std::string::npos ? markup.size() : end + 3;
            out.append(markup, lt, pos - lt);
            continue;
        }
        const size_t gt = TagEnd(markup, lt);
        if (gt == std::string::npos) {
            out.append(markup, lt, std::string::npos);
            break;
        }
        out.append(markup, lt, gt + 1 - lt);
        pos = gt + 1;
        const std::string name = TagName(markup, lt, gt);
        const bool closing = markup[lt + 1] == '/';
        const bool empty = markup[gt - 1] == '/';
        if (!closing && !empty && (name == "head" || name == "script" || name == "style")) {
            const size_t end = FindClosingTag(markup, pos, name);
            out.append(markup, pos, end - pos);
            pos = end;
        } else if (name == "pre" && !empty) {
            preDepth += closing ? (preDepth > 0 ? -1 : 0) : 1;
        }
    }
    return out;
}

void Breaker::AddText(const std::string& markup, size_t from, size_t to, bool preformatted, std::string& out)
{
    if (!MayNeedBreaks(markup, from, to)) {
        out.append(markup, from, to - from);
        return;
    }
    const std::vector<Unit> units = Decode(markup, from, to);
    std::vector<Break> breaks(units.size(), NoBreak);
    for (size_t i = 0; i < units.size();) {
        if (!IsDictionaryScript(units[i].c)) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < units.size() && (IsDictionaryScript(units[end].c) || JoinsPrevious(units[end].c)))
            ++end;
        MarkWordBoundaries(units, i, end, breaks);
        i = end;
    }
    MarkLongRuns(units, breaks);

    size_t pos = from;
    for (size_t i = 0; i < units.size(); ++i) {
        if (breaks[i] == NoBreak)
            continue;
        out.append(markup, pos, units[i].begin - pos);
        out += breaks[i] == LongWord && !preformatted ? SoftHyphen : ZeroWidthSpace;
        pos = units[i].begin;
    }
    out.append(markup, pos, to - pos);
}

void Breaker::MarkWordBoundaries(const std::vector<Unit>& units, size_t from, size_t to, std::vector<Break>& breaks)
{
    if (!lines_ && !linesFailed_) {
        UErrorCode status = U_ZERO_ERROR;
        lines_.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            lines_.reset();
        linesFailed_ = !lines_;
    }
    if (!lines_)
        return; // without ICU's data the long-run breaks still keep the text on the page
    icu::UnicodeString text;
    std::vector<int32_t> starts; // where each character starts in `text`
    starts.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
        starts.push_back(text.length());
        text.append(units[i].c);
    }
    lines_->setText(text);
    for (int32_t b = lines_->next(); b != icu::BreakIterator::DONE && b < text.length(); b = lines_->next()) {
        const auto at = std::lower_bound(starts.begin(), starts.end(), b);
        const size_t i = from + static_cast<size_t>(at - starts.begin());
        if (at != starts.end() && *at == b && MayBreakBefore(units, i))
            breaks[i] = WordBoundary;
    }
}

// Cuts every piece of text longer than RunLimit characters that has no break opportunity into
// pieces of RunPiece characters. A piece of letters only is a word, to be hyphenated.
void Breaker::MarkLongRuns(const std::vector<Unit>& units, std::vector<Break>& breaks)
{
    size_t start = 0;
    auto finish = [&](size_t end) {
        if (end <= start || end - start <= RunLimit)
            return;
        // A word: letters, with punctuation only before the first or after the last.
        size_t first = start, last = end;
        while (first < end && !u_isalpha(units[first].c))
            ++first;
        while (last > first && !u_isalpha(units[last - 1].c))
            --last;
        bool word = first < last;
        for (size_t i = first; i < last && word; ++i)
            word = u_isalpha(units[i].c) || JoinsPrevious(units[i].c);
        for (size_t at = start + RunPiece; at < end; at += RunPiece) {
            while (at < end && !MayBreakBefore(units, at))
                ++at;
            if (at < end)
                breaks[at] = word ? LongWord : LongRun;
        }
    };
    for (size_t i = 0; i < units.size(); ++i) {
        const UChar32 c = units[i].c;
        if (IsSpace(c) || IsIdeographic(c)) {
            finish(i);
            start = i + 1;
        } else if (IsBreakCharacter(c)) {
            finish(i + 1);
            start = i + 1;
        } else if (breaks[i] != NoBreak) {
            finish(i);
            start = i;
        }
    }
    finish(units.size());
}

} // namespace

std::string AddLineBreaks(const std::string& markup)
{
    static Breaker breaker; // one line breaker for all chapters: ICU's is costly to make
    return breaker.Run(markup);
}

} // namespace linebreaks
