#include "LineBreaks.h"

#include "MarkupTags.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <strings.h>
#include <vector>

namespace linebreaks {

namespace {

// Written as character references, so that the markup's own encoding does not matter.
const char ZeroWidthSpace[] = "&#x200B;";
const char SoftHyphen[] = "&#xAD;";

// What a unit of a stretch holds besides a code point: an inline tag or a comment, which the
// text flows through, or a byte that is not UTF-8 (or a named entity other than &shy; and
// &nbsp;), which counts as a character.
constexpr UChar32 Markup = -2;
constexpr UChar32 Unknown = -1;

// One character of text, or one inline tag or comment, and its bytes in the markup.
struct Unit {
    size_t begin;
    size_t end;
    UChar32 c;
};

// Where the layout may break a line: at a word boundary found by the dictionary, inside a long
// word of letters (drawn with a hyphen when the line breaks there), inside any other long run.
enum Break : char { NoBreak = 0, WordBoundary, LongWord, LongRun };

constexpr UChar32 NoBreakSpace = 0xA0;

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

// Whether the layout may break a line after unit `i`, a break character: not when the next
// character (tags skipped) is one the line-breaking rules keep with it, as MuPDF reads them: a
// hyphen or break-after character, a nonstarter, closing punctuation, a quotation mark, or
// after a hyphen a digit. So a rule drawn with "-----" is one run, which may need
// breaks of its own.
bool BreaksAfter(const std::vector<Unit>& units, size_t i)
{
    const UChar32 c = units[i].c;
    if (!IsBreakCharacter(c))
        return false;
    if (c == 0x200B || c == 0xAD)
        return true;
    size_t next = i + 1;
    while (next < units.size() && units[next].c == Markup)
        ++next;
    if (next == units.size() || units[next].c < 0x20)
        return true;
    const int after = u_getIntPropertyValue(units[next].c, UCHAR_LINE_BREAK);
    if (after == U_LB_NUMERIC)
        return u_getIntPropertyValue(c, UCHAR_LINE_BREAK) != U_LB_HYPHEN;
    return after != U_LB_HYPHEN && after != U_LB_BREAK_AFTER && after != U_LB_NONSTARTER
        && after != U_LB_CLOSE_PUNCTUATION && after != U_LB_CLOSE_PARENTHESIS && after != U_LB_EXCLAMATION
        && after != U_LB_BREAK_SYMBOLS && after != U_LB_INFIX_NUMERIC && after != U_LB_QUOTATION;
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

// Whether a break may go before character `i`: not before the first character, a tag, a mark
// or a joined character, and not after a zero-width joiner.
bool MayBreakBefore(const std::vector<Unit>& units, size_t i)
{
    if (units[i].c == Markup || JoinsPrevious(units[i].c))
        return false;
    size_t previous = i;
    while (previous > 0 && units[previous - 1].c == Markup)
        --previous;
    return previous > 0 && units[previous - 1].c != 0x200D;
}

// The element name of the tag [lt, end), lower case: only whether it ends a stretch matters
// here, so any run of name characters counts, without the delimiter markuptags::TagName wants.
std::string TagName(const std::string& markup, size_t lt, size_t end)
{
    size_t i = lt + 1;
    if (i < end && markup[i] == '/')
        ++i;
    std::string name;
    while (i < end && (isalnum(static_cast<unsigned char>(markup[i])) || markup[i] == ':' || markup[i] == '-'))
        name += static_cast<char>(tolower(static_cast<unsigned char>(markup[i++])));
    return name;
}

// Elements that end a stretch of text: blocks, line breaks and pictures. Inline elements (a
// highlighted name inside a line of code, an italic syllable) do not.
bool EndsStretch(const std::string& name)
{
    static const std::string_view names[] = { // sorted
        "address", "article", "aside", "blockquote", "body", "br", "caption", "center", "dd", "div",
        "dl", "dt", "figcaption", "figure", "footer", "h1", "h2", "h3", "h4", "h5", "h6", "head",
        "header", "hr", "html", "img", "li", "mbp:pagebreak", "ol", "p", "pre", "script", "section",
        "style", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "ul"};
    return !name.empty() && std::binary_search(std::begin(names), std::end(names), std::string_view(name));
}

// Where "</name" next starts at or after `from`, or the end of the markup.
size_t FindClosingTag(const std::string& markup, size_t from, const std::string& name)
{
    const std::string closing = "</" + name;
    for (size_t at = markup.find("</", from); at != std::string::npos; at = markup.find("</", at + 2))
        if (markuptags::StartsWithNoCase(markup, at, closing.c_str()))
            return at;
    return markup.size();
}

// The length of the character reference at `at` (up to and with its ';'), or 0 when none starts
// there. A numeric one may be long (leading zeros): no break may ever go inside it.
size_t EntityLength(const std::string& text, size_t at, size_t end)
{
    const size_t longest = at + 1 < end && text[at + 1] == '#' ? 64 : 40;
    for (size_t i = at + 1; i < end && i < at + longest; ++i) {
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
        const unsigned long long value = strtoull(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
        return value > 0 && value <= 0x10FFFF ? static_cast<UChar32>(value) : Unknown;
    }
    if (name == "shy")
        return 0xAD;
    if (name == "nbsp")
        return 0xA0;
    return Unknown;
}

std::vector<Unit> Decode(const std::string& text, size_t from, size_t to)
{
    std::vector<Unit> units;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = from;
    while (i < to) {
        const size_t begin = i;
        if (text[i] == '<') {
            const size_t end = markuptags::TagEnd(text, i, to);
            if (end != std::string::npos) {
                units.push_back({begin, end, Markup});
                i = end;
                continue;
            }
        }
        if (text[i] == '&') {
            const size_t length = EntityLength(text, i, to);
            if (length) {
                units.push_back({begin, i + length, EntityCodePoint(text, i, length)});
                i += length;
                continue;
            }
        }
        UChar32 c = Unknown;
        U8_NEXT(bytes, i, to, c);
        units.push_back({begin, i, c < 0 ? Unknown : c});
    }
    return units;
}

// Text whose characters (tags not counted) run more than `limit` without a space or a hyphen
// before anything but a hyphen, or
// that holds a lead byte of Thai, Lao, Khmer or Myanmar, goes through the full look; all other
// text is copied as it is.
bool MayNeedBreaks(const std::string& text, size_t from, size_t to, size_t limit)
{
    size_t run = 0;
    for (size_t i = from; i < to; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == '<') {
            const size_t end = markuptags::TagEnd(text, i, to);
            if (end != std::string::npos) {
                i = end - 1;
                continue;
            }
        }
        if (b == 0xE0 || b == 0xE1 || b == 0xEA)
            return true;
        if (isspace(b) || (b == '-' && (i + 1 == to || text[i + 1] != '-')))
            run = 0;
        else if ((b & 0xC0) != 0x80 && ++run > limit)
            return true;
    }
    return false;
}

class Breaker {
public:
    std::string Run(const std::string& markup);

private:
    void AddStretch(const std::string& markup, size_t from, size_t to, const Limits& limits, std::string& out);
    void MarkWordBoundaries(const std::vector<Unit>& units, size_t from, size_t to, std::vector<Break>& breaks);
    static void MarkLongRuns(const std::vector<Unit>& units, const Limits& limits, std::vector<Break>& breaks);

    std::unique_ptr<icu::BreakIterator> lines_;
    bool linesFailed_ = false;
};

// The markup is cut into stretches at the elements that end a line of text; each stretch, with
// the inline elements in it, is looked at as a whole.
std::string Breaker::Run(const std::string& markup)
{
    std::string out;
    out.reserve(markup.size() + markup.size() / 32);
    int preDepth = 0;
    int headingDepth = 0; // inside a heading of the largest sizes
    auto limits = [&]() -> const Limits& {
        return preDepth > 0 ? Preformatted : headingDepth > 0 ? Heading : RunningText;
    };
    size_t stretch = 0; // where the current stretch began
    size_t pos = 0;
    for (size_t lt = markup.find('<'); lt != std::string::npos; lt = markup.find('<', pos)) {
        const size_t end = markuptags::TagEnd(markup, lt, markup.size());
        if (end == std::string::npos && markuptags::OpensMarkup(markup, lt)) {
            // A tag or comment that nothing closes holds, for the parser, the rest of the
            // markup: no text follows it. Stopping here also keeps the walk linear.
            AddStretch(markup, stretch, lt, limits(), out);
            out.append(markup, lt, std::string::npos);
            return out;
        }
        pos = end == std::string::npos ? lt + 1 : end;
        const std::string name = end == std::string::npos ? std::string() : TagName(markup, lt, end);
        if (!EndsStretch(name))
            continue;
        AddStretch(markup, stretch, lt, limits(), out);
        out.append(markup, lt, end - lt);
        const bool closing = markup[lt + 1] == '/';
        const bool empty = markup[end - 2] == '/';
        if (!closing && !empty && (name == "head" || name == "script" || name == "style")) {
            const size_t close = FindClosingTag(markup, end, name);
            out.append(markup, end, close - end);
            pos = close;
        } else if (name == "pre" && !empty) {
            preDepth += closing ? (preDepth > 0 ? -1 : 0) : 1;
        } else if ((name == "h1" || name == "h2" || name == "h3") && !empty) {
            headingDepth += closing ? (headingDepth > 0 ? -1 : 0) : 1;
        }
        stretch = pos;
    }
    AddStretch(markup, stretch, markup.size(), limits(), out);
    return out;
}

void Breaker::AddStretch(const std::string& markup, size_t from, size_t to, const Limits& limits, std::string& out)
{
    const bool preformatted = &limits == &Preformatted;
    if (!MayNeedBreaks(markup, from, to, std::min(limits.word, limits.run))) {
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
        while (end < units.size()
               && (IsDictionaryScript(units[end].c) || JoinsPrevious(units[end].c) || units[end].c == Markup))
            ++end;
        MarkWordBoundaries(units, i, end, breaks);
        i = end;
    }
    MarkLongRuns(units, limits, breaks);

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
    std::vector<int32_t> starts;  // where each character starts in `text`
    std::vector<size_t> indexes; // and which unit it is (tags are left out of `text`)
    for (size_t i = from; i < to; ++i) {
        if (units[i].c == Markup)
            continue;
        starts.push_back(text.length());
        indexes.push_back(i);
        text.append(units[i].c);
    }
    lines_->setText(text);
    for (int32_t b = lines_->next(); b != icu::BreakIterator::DONE && b < text.length(); b = lines_->next()) {
        const auto at = std::lower_bound(starts.begin(), starts.end(), b);
        if (at == starts.end() || *at != b)
            continue;
        const size_t i = indexes[static_cast<size_t>(at - starts.begin())];
        if (MayBreakBefore(units, i))
            breaks[i] = WordBoundary;
    }
}

// Cuts every piece of text without a break opportunity that is longer than a line surely holds
// (limits.run characters, limits.word for a word of letters) into pieces of RunPiece
// characters; tags inside a piece are not counted. A long word of letters is hyphenated there.
// Words joined by no-break spaces are one piece of text, but one too long for a line is broken
// between its words first, each word broken inside only when it is too long by itself.
void Breaker::MarkLongRuns(const std::vector<Unit>& units, const Limits& limits, std::vector<Break>& breaks)
{
    std::function<void(size_t, size_t, bool)> finish = [&](size_t start, size_t end, bool joined) {
        size_t length = 0;
        bool letters = true;
        size_t firstLetter = end, lastLetter = start;
        for (size_t i = start; i < end; ++i) {
            if (units[i].c == Markup)
                continue;
            ++length;
            if (u_isalpha(units[i].c)) {
                firstLetter = std::min(firstLetter, i);
                lastLetter = i;
            }
        }
        // A word: letters, with punctuation only before the first or after the last.
        for (size_t i = firstLetter; i < lastLetter && letters; ++i)
            letters = units[i].c == Markup || u_isalpha(units[i].c) || JoinsPrevious(units[i].c);
        const bool word = firstLetter < end && letters;
        if (length <= (word ? limits.word : limits.run))
            return;
        if (joined) {
            size_t wordStart = start;
            for (size_t i = start; i < end; ++i) {
                if (units[i].c != NoBreakSpace)
                    continue;
                if (i + 1 < end && MayBreakBefore(units, i + 1))
                    breaks[i + 1] = LongRun;
                finish(wordStart, i + 1, false);
                wordStart = i + 1;
            }
            if (wordStart > start) {
                finish(wordStart, end, false);
                return;
            }
        }
        size_t counted = 0;
        for (size_t i = start; i < end; ++i) {
            if (units[i].c == Markup)
                continue;
            if (counted >= RunPiece && MayBreakBefore(units, i)) {
                breaks[i] = word ? LongWord : LongRun;
                counted = 0;
            }
            ++counted;
        }
    };
    size_t start = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        const UChar32 c = units[i].c;
        if (IsSpace(c) || IsIdeographic(c)) {
            finish(start, i, true);
            start = i + 1;
        } else if (BreaksAfter(units, i)) {
            finish(start, i + 1, true);
            start = i + 1;
        } else if (breaks[i] != NoBreak) {
            finish(start, i, true);
            start = i;
        }
    }
    finish(start, units.size(), true);
}

// Whether a token may be broken before unit `i`: not before its first character, a mark or a
// joined character, and not after a zero-width joiner or a virama (a conjunct stays whole).
bool MayBreakTokenBefore(const std::vector<Unit>& units, size_t i)
{
    if (i == 0 || JoinsPrevious(units[i].c))
        return false;
    const UChar32 previous = units[i - 1].c;
    return previous != 0x200D && (previous < 0 || u_getCombiningClass(previous) != 9);
}

// A word of letters of a script that marks a break inside a word with a hyphen.
bool IsHyphenatedWord(const std::vector<Unit>& units)
{
    for (const Unit& u : units) {
        if (JoinsPrevious(u.c))
            continue;
        if (u.c < 0 || !u_isalpha(u.c))
            return false;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(u.c, &status);
        if (script != USCRIPT_LATIN && script != USCRIPT_GREEK && script != USCRIPT_CYRILLIC)
            return false;
    }
    return true;
}

// Adds the tokens of the text [from, to) (no tags in it) to `tokens`.
void AddTokens(const std::string& markup, size_t from, size_t to, bool preformatted, std::vector<Token>& tokens)
{
    const std::vector<Unit> units = Decode(markup, from, to);
    size_t start = 0, characters = 0;
    auto finish = [&](size_t end) {
        if (characters >= 2)
            tokens.push_back({units[start].begin, units[end - 1].end, characters, preformatted});
        start = end + 1;
        characters = 0;
    };
    for (size_t i = 0; i < units.size(); ++i) {
        const UChar32 c = units[i].c;
        // A token never holds a < or > (written out, or a stray one that opens no tag): marking
        // or breaking it would change what the markup's tags are.
        if (IsSpace(c) || BreaksAfter(units, i) || IsIdeographic(c) || c == '<' || c == '>')
            finish(i);
        else if (!JoinsPrevious(c))
            ++characters;
    }
    finish(units.size());
}

} // namespace

const char* const TokenElement = "bwtok";

std::vector<Token> FindTokens(const std::string& markup)
{
    std::vector<Token> tokens;
    int preDepth = 0;
    size_t text = 0; // where the current stretch of text began
    size_t textEnd = markup.size();
    size_t pos = 0;
    for (size_t lt = markup.find('<'); lt != std::string::npos; lt = markup.find('<', pos)) {
        const size_t end = markuptags::TagEnd(markup, lt, markup.size());
        if (end == std::string::npos) {
            if (markuptags::OpensMarkup(markup, lt)) {
                textEnd = lt; // the rest of the markup is inside a tag nothing closes
                break;
            }
            // A < that opens no tag: MuPDF's parser makes its own guess of what follows, and
            // marks put around tokens near it change that guess (and have crashed it). Such
            // markup gets no marks: its tokens are not broken.
            return {};
        }
        AddTokens(markup, text, lt, preDepth > 0, tokens);
        pos = end;
        const std::string name = TagName(markup, lt, end);
        const bool closing = markup[lt + 1] == '/';
        const bool empty = markup[end - 2] == '/';
        if (!closing && !empty
            && (name == "head" || name == "script" || name == "style" || name == "title" || name == "textarea"))
            pos = FindClosingTag(markup, end, name);
        else if (name == "pre" && !empty)
            preDepth += closing ? (preDepth > 0 ? -1 : 0) : 1;
        text = pos;
    }
    AddTokens(markup, text, std::max(text, textEnd), preDepth > 0, tokens);
    return tokens;
}

std::string MarkTokens(const std::string& markup, const std::vector<Token>& tokens)
{
    std::string out;
    out.reserve(markup.size() + tokens.size() * 32);
    size_t copied = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        out.append(markup, copied, tokens[i].begin - copied);
        out += std::string("<") + TokenElement + " id=\"" + TokenElement + std::to_string(i) + "\">";
        out.append(markup, tokens[i].begin, tokens[i].end - tokens[i].begin);
        out += std::string("</") + TokenElement + ">";
        copied = tokens[i].end;
    }
    out.append(markup, copied, std::string::npos);
    return out;
}

bool TokenIndex(const char* id, size_t& index)
{
    const size_t prefix = strlen(TokenElement);
    if (!id || strncmp(id, TokenElement, prefix) != 0 || !isdigit(static_cast<unsigned char>(id[prefix])))
        return false;
    char* end = nullptr;
    index = strtoul(id + prefix, &end, 10);
    return *end == '\0';
}

std::string BreakTokens(const std::string& markup, const std::vector<Token>& tokens,
                        const std::map<size_t, size_t>& pieces)
{
    std::string out;
    size_t copied = 0;
    for (const auto& [index, piece] : pieces) {
        if (index >= tokens.size() || piece == 0)
            continue;
        const Token& token = tokens[index];
        const std::vector<Unit> units = Decode(markup, token.begin, token.end);
        const char* mark = !token.preformatted && IsHyphenatedWord(units) ? SoftHyphen : ZeroWidthSpace;
        size_t counted = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            if (JoinsPrevious(units[i].c))
                continue;
            if (counted >= piece && MayBreakTokenBefore(units, i)) {
                out.append(markup, copied, units[i].begin - copied);
                out += mark;
                copied = units[i].begin;
                counted = 0;
            }
            ++counted;
        }
    }
    out.append(markup, copied, std::string::npos);
    return out;
}

std::string AddLineBreaks(const std::string& markup)
{
    static Breaker breaker; // one line breaker for all chapters: ICU's is costly to make
    return breaker.Run(markup);
}

} // namespace linebreaks
