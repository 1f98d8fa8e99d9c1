#include "BookPictures.h"

#include "MarkupTags.h"
#include "PictureReduce.h"

#include <algorithm>

namespace bookpictures {

namespace {

// Reduced pictures are written as JPEG at this quality: no visible loss on a page image.
constexpr int ReducedQuality = 90;

// Checks `file` and reduces it when it is larger than the pages need; false, with a reason,
// when it cannot be decoded.
bool FitPicture(mobibook::BookFile& file, std::string& reason)
{
    pictures::Size size;
    if (!pictures::ReadSize(file.data, size)) {
        reason = "it is not a picture that can be read";
        return false;
    }
    const pictures::Size fit = pictures::FitInside(size, {MaxWidth, MaxHeight});
    // A picture within the size is only checked, at the smallest size that reads all of it.
    const pictures::Size target = fit == size ? pictures::FitInside(size, {64, 64}) : fit;
    pictures::Pixels pixels;
    if (!pictures::DecodeReduced(file.data, target, pixels, reason))
        return false;
    if (fit == size)
        return true;
    std::string reduced = pictures::EncodeJpeg(pixels, ReducedQuality);
    if (reduced.empty()) {
        reason = "it cannot be reduced to the page's size";
        return false;
    }
    file.data = std::move(reduced);
    file.mediaType = "image/jpeg";
    return true;
}

// The markup without the <img> elements that show any of `names`.
std::string RemovePictures(const std::string& markup, const std::vector<std::string>& names)
{
    std::string out;
    size_t pos = 0;
    markuptags::ForEachImage(markup, [&](size_t lt, size_t gt) {
        markuptags::Attribute src;
        if (!markuptags::FindAttribute(markup, lt, gt, "src", src)
            || std::find(names.begin(), names.end(), src.value) == names.end())
            return;
        out.append(markup, pos, lt - pos);
        pos = gt + 1;
    });
    if (pos == 0)
        return markup;
    out.append(markup, pos, std::string::npos);
    return out;
}

bool IsRasterPicture(const mobibook::BookFile& file)
{
    return file.mediaType.rfind("image/", 0) == 0 && file.mediaType != "image/svg+xml";
}

} // namespace

std::vector<std::string> FitPictures(mobibook::Book& book)
{
    std::vector<std::string> warnings;
    std::vector<std::string> lost;
    for (mobibook::BookFile& file : book.others) {
        std::string reason;
        if (!IsRasterPicture(file) || FitPicture(file, reason))
            continue;
        warnings.push_back("picture " + file.name + " left out: " + reason);
        lost.push_back(file.name);
    }
    if (lost.empty())
        return warnings;
    book.others.erase(std::remove_if(book.others.begin(), book.others.end(),
                                     [&](const mobibook::BookFile& f) {
                                         return std::find(lost.begin(), lost.end(), f.name) != lost.end();
                                     }),
                      book.others.end());
    for (mobibook::BookFile& chapter : book.chapters)
        chapter.data = RemovePictures(chapter.data, lost);
    if (std::find(lost.begin(), lost.end(), book.coverName) != lost.end())
        book.coverName.clear();
    return warnings;
}

} // namespace bookpictures
