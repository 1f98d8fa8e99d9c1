/*
 * Builds the XHTML chapters that decoders of non-Mobipocket books add to a mobibook::Book.
 * Document wraps a body in a complete UTF-8 XHTML page, WithLanguage adds lang and dir to its
 * <html> tag, and AddDocumentChapters combines both to append a body chapter and, given notes, a
 * notes chapter to book.chapters.
 */
#include "BookMarkup.h"

#include "BookXml.h"
#include "MarkupTags.h"

namespace bookmarkup {

std::string Document(const std::string& title, const std::string& body, const std::string& head)
{
    // Only the title is escaped; body and head go in as they are and must already be markup.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/><title>"
           + bookxml::Escape(title) + "</title>" + head + "</head>\n<body>\n" + body + "</body></html>\n";
}

std::string WithLanguage(const std::string& markup, const std::string& lang, const std::string& dir)
{
    markuptags::Tag tag;
    // Only the first opening <html> tag is changed; with none, the markup comes back unchanged.
    for (size_t pos = 0; markuptags::NextTag(markup, pos, tag); pos = tag.end) {
        if (tag.name != "html" || tag.closing)
            continue;
        std::string added;
        markuptags::Attribute a;
        if (!lang.empty() && !markuptags::FindAttribute(markup, tag.begin, tag.end, "lang", a)
            && !markuptags::FindAttribute(markup, tag.begin, tag.end, "xml:lang", a))
            added += " lang=\"" + bookxml::Escape(lang) + "\"";
        if (!dir.empty() && !markuptags::FindAttribute(markup, tag.begin, tag.end, "dir", a))
            added += " dir=\"" + bookxml::Escape(dir) + "\"";
        // The new attributes go straight after the five characters "<html", before any the tag
        // already has.
        const size_t at = tag.begin + 5; // after "<html"
        return markup.substr(0, at) + added + markup.substr(at);
    }
    return markup;
}

void AddDocumentChapters(mobibook::Book& book, const std::string& name, const std::string& body,
                         const std::vector<std::string>& notes, const std::string& head)
{
    // The direction is passed empty, so only lang is ever added here.
    book.chapters.push_back({name, "application/xhtml+xml", WithLanguage(Document(book.title, body, head), book.language, "")});
    if (notes.empty())
        return;
    std::string text = "<h2>Notes</h2>\n";
    for (const std::string& note : notes)
        text += note;
    // The notes chapter is always named notes.xhtml, under a fixed "Notes" heading.
    book.chapters.push_back({"notes.xhtml", "application/xhtml+xml", WithLanguage(Document(book.title, text, head), book.language, "")});
}

} // namespace bookmarkup
