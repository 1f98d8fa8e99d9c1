// packzip ARCHIVE.zip FILE...
//
// Writes a ZIP archive whose root holds the given files under their own names, with their Unix
// permission bits in the external attributes (so an executable stays executable when unpacked)
// and a fixed time stamp (so the same files always give the same archive bytes). The files are
// stored, not compressed: unpacking is then a copy, and the Debian package's own compression
// (xz) packs the program, archive included, better than deflate would.

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <libgen.h>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: packzip ARCHIVE.zip FILE...\n");
        return 2;
    }
    int error = 0;
    zip_t* archive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        fprintf(stderr, "packzip: cannot create %s: %s\n", argv[1], zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        struct stat st {};
        if (stat(argv[i], &st) != 0 || !S_ISREG(st.st_mode)) {
            fprintf(stderr, "packzip: %s is not a regular file\n", argv[i]);
            zip_discard(archive);
            return 1;
        }
        std::string path = argv[i];
        const std::string name = basename(path.data());
        zip_source_t* source = zip_source_file(archive, argv[i], 0, -1);
        const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            fprintf(stderr, "packzip: cannot add %s: %s\n", argv[i], zip_strerror(archive));
            zip_discard(archive);
            return 1;
        }
        const zip_uint32_t mode = (S_IFREG | (st.st_mode & 0777)) & 0xFFFF;
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 315532800 + 86400, 0); // 2 Jan 1980
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) {
        fprintf(stderr, "packzip: cannot write %s: %s\n", argv[1], zip_strerror(archive));
        zip_discard(archive);
        return 1;
    }
    return 0;
}
