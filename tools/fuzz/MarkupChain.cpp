#include "MarkupChain.h"

#include "BookLayout.h"
#include "MarkupPasses.h"

namespace markupchain {

bool Run(const uint8_t* data, size_t size, std::string& reason)
{
    mobibook::Book book;
    book.title = "Fuzz";
    book.language = "en";
    book.chapters.push_back({"part00000.html", "application/xhtml+xml", std::string(reinterpret_cast<const char*>(data), size)});
    // A style sheet the chapter may link or import, so that the sheets' passes run too.
    book.others.push_back({"flow00001.css", "text/css",
                           "@import url(flow00001.css);\np { white-space: nowrap; border: 1px groove; background: red }"});
    markuppasses::PrepareBook(book);
    std::vector<std::string> warnings;
    return booklayout::WriteBookPdf(book, "/dev/null", reason, warnings);
}

} // namespace markupchain
