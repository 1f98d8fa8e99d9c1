/*
 * Tidies what comes before a chapter's body, and moves large head style sheets into shared files
 * of the book. Clean first looks for a document type with an internal subset among the first 4096
 * bytes, collecting its quoted entity declarations and replacing it with <!DOCTYPE html>. It then
 * walks the tags up to <body>, copying the kept elements, the white space between them and the
 * prolog, and the content of <style> elements as it is. When anything was dropped or entities were
 * declared, the markup from <body> on is appended and each use of a declared entity is replaced by
 * its value. ShareHeadStyles gathers each chapter's head <style> text and gives chapters with
 * equal text one generated sheet.
 */
#include "HeadContent.h"

#include "MarkupTags.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace headcontent {

namespace {

bool IsKept(const std::string& name)
{
    return name == "html" || name == "head" || name == "meta" || name == "link" || name == "base" || name == "style";
}

// The entities <!ENTITY name "value"> declared in the internal subset [from, to).
std::vector<std::pair<std::string, std::string>> DeclaredEntities(const std::string& markup, size_t from, size_t to)
{
    std::vector<std::pair<std::string, std::string>> entities;
    // A declaration counts only when it starts before `to`, and its value's closing quote must
    // also lie within the subset.
    for (size_t at = from; (at = markup.find("<!ENTITY", at)) != std::string::npos && at < to; at += 8) {
        size_t p = at + 8;
        while (p < to && isspace(static_cast<unsigned char>(markup[p])))
            ++p;
        const size_t nameBegin = p;
        while (p < to && !isspace(static_cast<unsigned char>(markup[p])) && markup[p] != '>')
            ++p;
        const std::string name = markup.substr(nameBegin, p - nameBegin);
        while (p < to && isspace(static_cast<unsigned char>(markup[p])))
            ++p;
        if (name.empty() || name == "%" || p >= to || (markup[p] != '"' && markup[p] != '\''))
            continue; // a parameter entity or an external one: nothing to write out
        const size_t close = markup.find(markup[p], p + 1);
        if (close == std::string::npos || close > to)
            continue;
        entities.emplace_back(name, markup.substr(p + 1, close - p - 1));
    }
    return entities;
}

// The markup with "&name;" written out for each declared entity, in one walk.
std::string WriteOutEntities(const std::string& markup, const std::vector<std::pair<std::string, std::string>>& entities)
{
    if (entities.empty())
        return markup;
    std::string out;
    out.reserve(markup.size());
    size_t copied = 0;
    // References are looked for in the original markup, so a value written in is never read again
    // for further references; when a name is declared twice, the first declaration wins.
    for (size_t at = markup.find('&'); at != std::string::npos; at = markup.find('&', at + 1)) {
        const size_t semicolon = markup.find(';', at);
        // A reference without a ';', or one longer than 64 bytes, is left as it is.
        if (semicolon == std::string::npos || semicolon - at > 64)
            continue;
        const std::string name = markup.substr(at + 1, semicolon - at - 1);
        for (const auto& [declared, value] : entities) {
            if (declared != name)
                continue;
            out.append(markup, copied, at - copied);
            out += value;
            copied = semicolon + 1;
            break;
        }
    }
    out.append(markup, copied, std::string::npos);
    return out;
}

} // namespace

std::string Clean(const std::string& markup)
{
    std::string out;
    std::vector<std::pair<std::string, std::string>> entities;
    size_t copied = 0; // markup before this is in `out` or left out
    size_t pos = 0;
    // The document type first: its internal subset ends at "]" and the '>' after it.
    for (size_t lt = markup.find('<'); lt != std::string::npos && lt < 4096; lt = markup.find('<', lt + 1)) {
        // Only the first document type counts: the search stops at it, whether or not it has a
        // subset.
        if (!markuptags::StartsWithNoCase(markup, lt, "<!doctype"))
            continue;
        const size_t gt = markup.find('>', lt);
        const size_t bracket = markup.find('[', lt);
        // A '[' after the document type's first '>' belongs to something else: there is no subset.
        if (gt == std::string::npos || bracket == std::string::npos || bracket > gt)
            break;
        const size_t close = markup.find(']', bracket);
        // The subset runs to the first ']' and the document type to the first '>' after it, so a
        // '>' inside an <!ENTITY> does not end it here.
        const size_t end = close == std::string::npos ? std::string::npos : markup.find('>', close);
        if (end == std::string::npos)
            break;
        entities = DeclaredEntities(markup, bracket, close);
        // Markup before the document type, such as an XML declaration, is kept; the tag walk
        // starts after the old document type.
        out.append(markup, 0, lt);
        out += "<!DOCTYPE html>";
        copied = pos = end + 1;
        break;
    }
    markuptags::Tag tag;
    bool dropped = false;
    while (markuptags::NextTag(markup, pos, tag)) {
        const bool body = !tag.closing && tag.name == "body";
        if (body || IsKept(tag.name)) {
            // Text and other elements between the kept tags are left out; white space is kept,
            // and so is what comes before <html> (an XML declaration, a document type).
            if (copied < tag.begin) {
                // blank: only white space between the last kept byte and this tag.
                const bool blank = markup.find_first_not_of(" \t\r\n", copied) >= tag.begin;
                // The prolog case holds only while nothing has been written, so after a rewritten
                // document type the text before <html> is kept only when blank.
                const bool prolog = out.empty() && copied == 0 && tag.name == "html";
                if (blank || prolog)
                    out.append(markup, copied, tag.begin - copied);
                else
                    dropped = true;
            }
        }
        if (body) {
            // Nothing to change: the original markup is returned, not a rebuilt copy.
            if (!dropped && entities.empty())
                return markup;
            out.append(markup, tag.begin, std::string::npos);
            // Entities are written out over the kept head as well as the body.
            return WriteOutEntities(out, entities);
        }
        pos = tag.end;
        if (IsKept(tag.name)) {
            out.append(markup, tag.begin, tag.end - tag.begin);
            copied = tag.end;
            // A <style>'s content is copied as it is up to the next "</style", so text in the CSS
            // that looks like tags is not taken as tags; its end tag is met as a kept tag on the
            // next turn.
            if (tag.name == "style" && !tag.closing && !tag.selfClosing) {
                size_t close = tag.end;
                while ((close = markup.find("</", close)) != std::string::npos
                       && !markuptags::StartsWithNoCase(markup, close, "</style"))
                    close += 2;
                // A <style> that nothing closes holds the rest of the markup: the markup is left
                // unchanged.
                if (close == std::string::npos)
                    return markup;
                out.append(markup, tag.end, close - tag.end);
                copied = pos = close;
            }
        } else {
            // The tag is left out; copied is not moved, so the gap before the next kept tag holds
            // this tag and is dropped as well.
            dropped = true;
        }
    }
    return markup; // no body: a fragment, left as it is
}

void ShareHeadStyles(mobibook::Book& book)
{
    // The sheets made here, by the hash of their text.
    std::unordered_multimap<size_t, size_t> shared; // hash -> index in book.others
    for (mobibook::BookFile& chapter : book.chapters) {
        const std::string& markup = chapter.data;
        const size_t body = markup.find("<body");
        if (body == std::string::npos)
            continue;
        std::string css;
        // Only <style> elements that end before the first "<body" are gathered, each followed by a
        // newline.
        markuptags::ForEachStyleElement(markup, [&](size_t begin, size_t end) {
            if (end < body) {
                css.append(markup, begin, end - begin);
                css += '\n';
            }
        });
        // At exactly SharedStyleSize bytes the chapter is left alone; the joined text must be
        // larger.
        if (css.size() <= SharedStyleSize)
            continue;
        const size_t hash = std::hash<std::string>()(css);
        std::string name;
        // Equal hashes are checked by comparing the whole text, so a collision makes a new sheet
        // rather than sharing the wrong one.
        for (auto [at, last] = shared.equal_range(hash); at != last && name.empty(); ++at)
            if (book.others[at->second].data == css)
                name = book.others[at->second].name;
        if (name.empty()) {
            char made[64];
            // shared.size() counts the sheets made so far, so the first is shared-head00000.css
            // and each name is new.
            snprintf(made, sizeof made, "shared-head%05zu.css", shared.size());
            name = made;
            shared.emplace(hash, book.others.size());
            book.others.push_back({name, "text/css", std::move(css)});
        }
        std::string moved;
        // The chapter is rewritten with the sheet's name, whether the sheet was made just now or
        // found among earlier ones.
        chapter.data = mobibook::MoveHeadStyles(markup, name, moved);
    }
}

} // namespace headcontent
