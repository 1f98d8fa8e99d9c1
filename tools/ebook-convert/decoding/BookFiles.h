// The files of a book that comes as a tree of files (an EPUB's members, an HTML file and the
// files beside it): its chapters, and the pictures, style sheets and fonts they reference,
// gathered into a mobibook::Book. Every file gets a flat name of safe characters, and every
// reference is rewritten to it, so the layout finds each file by name whatever folder the book
// kept it in, and a name from the book never becomes a path.
#pragma once

#include "MobiBook.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bookfiles {

// The path in the book that `reference`, written in the file at `base`, names: relative to
// base's folder, %XX decoded, "." and ".." resolved. "" for a reference to something outside
// the book (a URL with a scheme, an absolute path, a bare fragment, above the book's root).
// `fragment` receives what follows '#', if anything.
std::string Resolve(const std::string& base, const std::string& reference, std::string* fragment = nullptr);

// The media type of a file of the book, by its content where that is plain (pictures), else by
// its name; "" for a file the layout has no use for.
std::string MediaType(const std::string& path, const std::string& data);

// Reads the file at a path of the book; false when there is none (or it may not be read).
using Reader = std::function<bool(const std::string& path, std::string& data)>;

class BookFiles {
public:
    BookFiles(mobibook::Book& book, Reader read);

    // Adds the chapters (path and markup, in reading order) and every file they reference.
    // A link to another chapter becomes a link to its fragment.
    void AddChapters(const std::vector<std::pair<std::string, std::string>>& chapters);
    // Adds one file of the book (a cover, say); its name among book.others, "" when unreadable.
    std::string AddFile(const std::string& path);

private:
    std::string FlatName(const std::string& path);
    std::string RewriteMarkup(const std::string& markup, const std::string& base);
    std::string RewriteCss(const std::string& css, const std::string& base);
    std::string Target(const std::string& reference, const std::string& base);

    mobibook::Book& book_;
    Reader read_;
    std::map<std::string, std::string> names_;    // path in the book -> flat name
    std::map<std::string, bool> chapters_;        // paths of chapters
    std::map<std::string, std::string> loaded_;   // path -> flat name, "" when not usable
};

} // namespace bookfiles
