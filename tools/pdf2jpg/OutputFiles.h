// The files a run leaves: PREFIX.count with the page count, PREFIX-NNNN.jpg for each page.
// Each is written under a temporary name and renamed when complete, so a reader never sees
// half a file.
#pragma once

#include <cstddef>
#include <string>

namespace outputfiles {

// The width of the page numbers: four digits, more when the book has 10,000 pages or more, so
// that name order is page order.
int NumberWidth(int pageCount);

// PREFIX-NNNN.jpg for `page` (counted from 0).
std::string ImageName(const std::string& prefix, int width, int page);

// PREFIX.count: the page count as decimal text and a newline, written before the first page so
// that whoever waits for the images can say "page N of M".
std::string CountName(const std::string& prefix);

// Writes `size` bytes to `path` through `path`.part. False, with the reason, on failure; the
// temporary file is then gone.
bool WriteWhole(const std::string& path, const void* data, size_t size, std::string& error);

bool WriteCount(const std::string& prefix, int pageCount, std::string& error);

// Removes every file a run of `pageCount` pages may have left: the images, their temporary
// files and the count.
void RemoveAll(const std::string& prefix, int pageCount);

} // namespace outputfiles
