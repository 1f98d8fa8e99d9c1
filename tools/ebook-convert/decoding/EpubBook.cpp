#include "EpubBook.h"

#include "BookFiles.h"
#include "BookMarkup.h"
#include "BookXml.h"
#include "BookZip.h"
#include "FontObfuscation.h"

#include <map>

namespace epubbook {

namespace {

using mobibook::Status;

// One manifest entry, with its href resolved against the package document's path.
struct Item {
    std::string path;
    std::string mediaType;
    std::string properties;
};

// The package document's path, from META-INF/container.xml (or the first .opf of the archive).
std::string PackagePath(bookzip::Zip& zip)
{
    // Tries container.xml first. Failing that, it takes the first name ending in ".opf" in archive
    // order, and an empty result means no package was found.
    std::string data, reason;
    if (zip.Read("META-INF/container.xml", data, reason))
        if (bookxml::Doc doc = bookxml::Parse(data))
            if (xmlNode* rootfile = bookxml::Find(xmlDocGetRootElement(doc.get()), "rootfile"))
                if (!bookxml::Attr(rootfile, "full-path").empty())
                    return bookfiles::Resolve("", bookxml::Attr(rootfile, "full-path"));
    for (const std::string& name : zip.Names())
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".opf") == 0)
            return name;
    return "";
}

// Fonts that are only obfuscated (path -> algorithm); false when anything else is encrypted.
bool ReadEncryption(bookzip::Zip& zip, std::map<std::string, std::string>& fonts, std::string& reason)
{
    // A book without encryption.xml, or whose encryption.xml cannot be read out of the archive,
    // counts as not encrypted. One that is present but does not parse is refused.
    std::string data, unused;
    if (!zip.Has("META-INF/encryption.xml") || !zip.Read("META-INF/encryption.xml", data, unused))
        return true;
    bookxml::Doc doc = bookxml::Parse(data);
    if (!doc) {
        reason = "the book is protected by DRM (its encryption.xml cannot be read)";
        return false;
    }
    for (xmlNode* encrypted : bookxml::Children(xmlDocGetRootElement(doc.get()), "EncryptedData")) {
        const std::string algorithm = bookxml::Attr(bookxml::Child(encrypted, "EncryptionMethod"), "Algorithm");
        const std::string uri = bookxml::Attr(bookxml::Find(encrypted, "CipherReference"), "URI");
        if (!fontobfuscation::IsFontObfuscation(algorithm)) {
            reason = "the book is protected by DRM (" + (uri.empty() ? std::string("its content") : uri) + " is encrypted)";
            return false;
        }
        fonts[bookfiles::Resolve("", uri)] = algorithm;
    }
    return true;
}

// The dc:identifier whose id matches the package's unique-identifier. With no such attribute, the
// first identifier is used; with no match the result is empty.
std::string UniqueIdentifier(xmlNode* package, xmlNode* metadata)
{
    const std::string id = bookxml::Attr(package, "unique-identifier");
    for (xmlNode* identifier : bookxml::Children(metadata, "identifier"))
        if (id.empty() || bookxml::Attr(identifier, "id") == id)
            return bookxml::Text(identifier);
    return "";
}

// True when word appears as a whole space-separated token: "nav cover-image" holds "cover-image",
// but "my-cover-image" does not.
bool HasWord(const std::string& list, const std::string& word)
{
    size_t at = 0;
    while ((at = list.find(word, at)) != std::string::npos) {
        const size_t end = at + word.size();
        if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' '))
            return true;
        at = end;
    }
    return false;
}

std::string Trimmed(std::string s)
{
    const size_t begin = s.find_first_not_of(" \t\r\n");
    const size_t end = s.find_last_not_of(" \t\r\n");
    return begin == std::string::npos ? "" : s.substr(begin, end - begin + 1);
}

} // namespace

Status Decode(const std::string& bytes, mobibook::Book& book, std::string& reason)
{
    bookzip::Zip zip(bytes);
    if (!zip.IsOpen()) {
        reason = "the EPUB archive is damaged";
        return Status::Damaged;
    }
    std::map<std::string, std::string> fonts;
    if (!ReadEncryption(zip, fonts, reason))
        return Status::Protected;
    const std::string packagePath = PackagePath(zip);
    std::string packageData;
    // The reason from the failed read is replaced by a general one.
    if (packagePath.empty() || !zip.Read(packagePath, packageData, reason)) {
        reason = "the EPUB has no package document";
        return Status::Damaged;
    }
    bookxml::Doc doc = bookxml::Parse(packageData);
    xmlNode* package = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNode* metadata = bookxml::Child(package, "metadata");
    xmlNode* manifest = bookxml::Child(package, "manifest");
    xmlNode* spine = bookxml::Child(package, "spine");
    if (!bookxml::Is(package, "package") || !manifest || !spine) {
        reason = "the EPUB's package document is damaged";
        return Status::Damaged;
    }

    book.title = Trimmed(bookxml::Text(bookxml::Child(metadata, "title")));
    book.language = Trimmed(bookxml::Text(bookxml::Child(metadata, "language")));
    const std::string dir = bookxml::Attr(spine, "page-progression-direction") == "rtl" ? "rtl" : "";
    const std::string identifier = UniqueIdentifier(package, metadata);

    std::map<std::string, Item> items;
    std::string coverPath;
    // Items are keyed by manifest id, so of two items with the same id the later one wins. The
    // EPUB 3 cover-image property sets the cover, and the last item with it wins.
    for (xmlNode* item : bookxml::Children(manifest, "item")) {
        Item it{bookfiles::Resolve(packagePath, bookxml::Attr(item, "href")), bookxml::Attr(item, "media-type"),
                bookxml::Attr(item, "properties")};
        if (HasWord(it.properties, "cover-image"))
            coverPath = it.path;
        items[bookxml::Attr(item, "id")] = it;
    }
    // EPUB 2 names its cover picture in <meta name="cover" content="ID">.
    for (xmlNode* meta : bookxml::Children(metadata, "meta"))
        if (coverPath.empty() && bookxml::Attr(meta, "name") == "cover" && items.count(bookxml::Attr(meta, "content")))
            coverPath = items[bookxml::Attr(meta, "content")].path;

    bookfiles::BookFiles files(book, [&](const std::string& path, std::string& data) {
        std::string unused;
        if (!zip.Read(path, data, unused))
            return false;
        // A font whose key cannot be made is left out; its text falls back to our faces.
        const auto font = fonts.find(path);
        return font == fonts.end() || fontobfuscation::Deobfuscate(data, font->second, identifier);
    });

    std::vector<std::pair<std::string, std::string>> chapters;
    // The spine gives the reading order; itemrefs naming no manifest item are skipped.
    for (xmlNode* itemref : bookxml::Children(spine, "itemref")) {
        const auto item = items.find(bookxml::Attr(itemref, "idref"));
        if (item == items.end())
            continue;
        std::string data;
        // A failed read is DRM when the member carries ZIP encryption. Otherwise the book is
        // damaged and the reason is the one the archive gave.
        if (!zip.Read(item->second.path, data, reason)) {
            if (zip.IsEncrypted(item->second.path)) {
                reason = "the book is protected by DRM (its chapters are encrypted)";
                return Status::Protected;
            }
            return Status::Damaged;
        }
        const std::string& type = item->second.mediaType;
        std::string path = item->second.path;
        if (type == "image/svg+xml") {
            path += ".xhtml"; // a page of its own beside the picture
            // A page drawn as SVG: shown as a picture of its own page.
            const std::string name = item->second.path.substr(item->second.path.rfind('/') + 1);
            data = bookmarkup::Document(book.title, "<div><img src=\"" + bookxml::Escape(name) + "\" alt=\"\"/></div>");
        } else if (type != "application/xhtml+xml" && type != "text/html" && type != "application/x-dtbook+xml") {
            continue;
        }
        // Each chapter gets the book's language and, when the spine runs right to left, that
        // direction.
        chapters.push_back({path, bookmarkup::WithLanguage(data, book.language, dir)});
    }
    if (chapters.empty()) {
        reason = "the EPUB's spine names no chapter";
        return Status::Empty;
    }
    // Chapters are added before the cover, so the cover name comes from the same BookFiles as
    // everything else.
    files.AddChapters(chapters);
    if (!coverPath.empty())
        book.coverName = files.AddFile(coverPath);
    return Status::Ok;
}

} // namespace epubbook
