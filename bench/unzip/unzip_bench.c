/* unzip_bench ARCHIVE FOLDER: extracts ARCHIVE into FOLDER with the engine, folder names kept and
   existing files replaced, no messages; exits with the engine's status. */
#include "engine/vbuzip10.h"

#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: unzip_bench ARCHIVE FOLDER\n");
        return 10;
    }
    static NameList none = {""};
    UnzipOptions options = {0};
    options.UseFolderNames = 1;
    options.OverwriteExisting = 1;
    options.MessageLevel = 2;
    options.ArchivePath = argv[1];
    options.ExtractFolder = argv[2];
    UnzipCallbacks callbacks = {0};
    int status = Wiz_SingleEntryUnzip(0, none, 0, none, &options, &callbacks);
    if (status != 0)
        fprintf(stderr, "unzip_bench: status %d\n", status);
    return status;
}
