#include "RubyText.h"

#include "MarkupTags.h"

namespace rubytext {

namespace {

const char* const Open = "<rp>\xEF\xBC\x88</rp>";  // （
const char* const Close = "<rp>\xEF\xBC\x89</rp>"; // ）

bool MayHaveRuby(const std::string& markup)
{
    for (size_t lt = markup.find('<'); lt != std::string::npos; lt = markup.find('<', lt + 1))
        if (markuptags::StartsWithNoCase(markup, lt, "<rt"))
            return true;
    return false;
}

// Whether the ruby element whose start tag ends at `from` has an <rp> of its own.
bool HasParentheses(const std::string& markup, size_t from)
{
    markuptags::Tag tag;
    for (size_t pos = from; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.name == "rp")
            return true;
        if (tag.name == "ruby")
            return false;
    }
    return false;
}

} // namespace

std::string ParenthesizeReadings(const std::string& markup)
{
    if (!MayHaveRuby(markup))
        return markup;
    std::string out;
    size_t copied = 0;
    bool inRuby = false;    // inside a ruby element that has no parentheses of its own
    bool inReading = false; // inside one of its readings
    auto put = [&](size_t at, const char* text) {
        out.append(markup, copied, at - copied);
        out += text;
        copied = at;
    };
    markuptags::Tag tag;
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.name == "ruby" && !tag.closing && !tag.selfClosing) {
            if (inReading)
                put(tag.begin, Close);
            inReading = false;
            inRuby = !HasParentheses(markup, tag.end);
        } else if (!inRuby) {
            continue;
        } else if (tag.name == "rt" && !tag.closing && !tag.selfClosing) {
            // A reading ends the one before it when its end tag is left out.
            if (inReading)
                put(tag.begin, Close);
            put(tag.begin, Open);
            inReading = true;
        } else if (inReading && ((tag.name == "rt" && tag.closing) || tag.name == "rb" || tag.name == "ruby")) {
            put(tag.name == "rt" ? tag.end : tag.begin, Close);
            inReading = false;
            inRuby = !(tag.name == "ruby" && tag.closing);
        } else if (tag.name == "ruby" && tag.closing) {
            inRuby = false;
        }
    }
    if (copied == 0)
        return markup;
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace rubytext
