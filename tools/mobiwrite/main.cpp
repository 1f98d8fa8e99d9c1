// mobiwrite [-t TITLE] [-a AUTHOR] [-l LANGUAGE] [-p FOLDER] [-c COVER] [-d] [-u] OUTPUT.mobi INPUT.html
//
// Writes a Mobipocket 6 book from one UTF-8 HTML file. Pictures are <img src="NAME"> with NAME
// a JPEG, GIF, PNG or BMP file; relative names are found beside INPUT.html (or in the folders
// given with -p). -c names the cover picture (EXTH 201), -d writes a PalmDOC book (TEXtREAd, no
// MOBI header) instead, -u leaves the text uncompressed.

#include "MobiWriter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int Usage()
{
    fprintf(stderr, "usage: mobiwrite [-t TITLE] [-a AUTHOR] [-l LANGUAGE] [-p FOLDER] [-c COVER] [-d] [-u] "
                    "OUTPUT.mobi INPUT.html\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    mobiwrite::MobiBookSource book;
    std::vector<std::string> folders;
    std::string cover;
    int opt;
    while ((opt = getopt(argc, argv, "t:a:l:p:c:du")) != -1) {
        switch (opt) {
        case 't': book.title = optarg; break;
        case 'a': book.author = optarg; break;
        case 'l': book.language = optarg; break;
        case 'p': folders.push_back(optarg); break;
        case 'c': cover = optarg; break;
        case 'd': book.palmDoc = true; break;
        case 'u': book.compress = false; break;
        default:
            return Usage();
        }
    }
    if (argc - optind != 2)
        return Usage();
    const std::string output = argv[optind];
    const std::string input = argv[optind + 1];
    std::string html;
    if (!ReadFile(input, html)) {
        fprintf(stderr, "mobiwrite: cannot read %s\n", input.c_str());
        return 1;
    }
    folders.insert(folders.begin(), FolderOf(input));
    if (book.title.empty())
        book.title = "Untitled";

    std::vector<std::string> names;
    book.html = mobiwrite::NumberPictures(html, names);
    if (!cover.empty()) {
        auto found = std::find(names.begin(), names.end(), cover);
        if (found == names.end())
            found = names.insert(names.end(), cover);
        book.cover = static_cast<int>(found - names.begin());
    }
    for (const std::string& name : names) {
        std::string data;
        bool found = false;
        for (const std::string& folder : folders)
            if ((found = ReadFile(name.front() == '/' ? name : folder + "/" + name, data)))
                break;
        if (!found) {
            fprintf(stderr, "mobiwrite: cannot read picture %s\n", name.c_str());
            return 1;
        }
        book.pictures.push_back(data);
    }

    const std::string bytes = mobiwrite::WriteMobi(book);
    const std::string temp = output + ".part";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out || rename(temp.c_str(), output.c_str()) != 0) {
        unlink(temp.c_str());
        fprintf(stderr, "mobiwrite: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
