/*
 * Builds the test installation: a ZIP holding a shell converter script, a shell page script
 * written into the program folder's ps/ folder, and the unzip engine library copied from the
 * build. StandInsIn ties them into an Installation with short waits. The converter writes its PDF
 * as one line, such as "pages N", and the page script reads that line back from current.pdf, so
 * one book line steers both stages. In StandInInstallation the member initialisers make the
 * private work folder and the Installation first, and SetUp then fills the program folder before
 * each test body. FolderSnapshot records a folder so two folders can be compared.
 */
#include "FakeTools.h"

#include "convert/PDF.h"
#include "convert/modProcess.h"
#include "platform/AppInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <zip.h>

#include <sys/stat.h>

namespace {

// read -r puts the first word in what and the rest of the line in count. Any word the case does
// not match, and slow after its pause, falls through to the last line. For "sleep", wait keeps the
// script alive until the child ends, and the pid file lets a test find that child.
const char converterScript[] = R"(#!/bin/sh
book="$1"; pdf="$2"
echo "$book" >> "$(dirname "$pdf")/../../../order.log"
read -r what count < "$book"
case "$what" in
  fail) echo "reading the book" >&2; echo "not a MOBI book: $book" >&2; exit 3 ;;
  silent) exit 0 ;;
  broken) echo "broken" > "$pdf"; exit 0 ;;
  sleep) sleep 30 & echo $! > "$book.pid"; wait; exit 0 ;;
  bigpages) echo "bigpages $count" > "$pdf"; exit 0 ;;
  slow) sleep 0.4 ;;
esac
echo "pages $count" > "$pdf"
)";

// The script reads current.pdf from its working directory, so it must be started in the folder
// that holds it. ${VAR-unset} prints "unset" only when the variable is absent, so an empty value
// is logged as empty. current.pdf is removed only after every image is written; an exit 1 leaves
// it in place.
const char pageScript[] = R"(#!/bin/sh
echo "${PDF2JPG_DPI-unset} ${PDF2JPG_QUALITY-unset}" >> '@SETTINGS_LOG@'
read -r what count < current.pdf
case "$what" in pages|bigpages) ;; *) exit 1 ;; esac
echo "$count" > current.count
i=1
while [ "$i" -le "$count" ]; do
  name="current-$(printf %04d "$i").jpg"
  if [ "$what" = bigpages ]; then
    head -c 30000 /dev/zero > "$name" || { rm -f current-*.jpg; exit 1; }
  else
    echo "page $i of $count" > "$name"
  fi
  i=$((i + 1))
done
rm current.pdf
)";

// QFile::write(const char*) writes up to the terminating NUL. A failed open is not reported.
void WriteExecutable(const QString& path, const char* text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
    f.close();
    // Owner read, write and execute are added to the existing bits, so the group and other bits
    // stay as they were.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

QByteArray FakeConverterArchive()
{
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into an empty in-memory buffer source so its bytes can be read back
    // afterwards.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close releases the archive's reference to its source, and this extra reference keeps
    // target alive to be read.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    // sizeof - 1 leaves out the array's terminating NUL. A freep of 0 means libzip does not free
    // the static text.
    zip_source_t* script = zip_source_buffer(archive, converterScript, sizeof converterScript - 1, 0);
    const zip_int64_t index = zip_file_add(archive, "ebook-convert", script, ZIP_FL_OVERWRITE);
    // The Unix mode sits in the upper 16 bits: S_IFREG | 0755 marks a regular file, rwxr-xr-x, so
    // an unpacker that honours Unix attributes makes it executable.
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(S_IFREG | 0755) << 16);
    zip_close(archive);
    QByteArray bytes;
    // The finished archive is copied out in 4096-byte chunks until a read returns 0 or less.
    zip_source_open(target);
    char chunk[4096];
    zip_int64_t n;
    while ((n = zip_source_read(target, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<qsizetype>(n));
    zip_source_close(target);
    zip_source_free(target);
    return bytes;
}

// Keys are relative paths in a sorted QMap, so the comparison does not depend on iteration order.
// lstat records a symlink itself, not its target. A 0644 file holding "hi" gives "100644:hi"; a
// 0755 directory gives "40755:".
QMap<QString, QByteArray> FolderSnapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QByteArray what = QByteArray::number(st.st_mode, 8) + ':';
        if (S_ISREG(st.st_mode)) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                what += f.readAll();
        }
        entries.insert(QDir(folder).relativeFilePath(path), what);
    }
    return entries;
}

void InstallFakePageScript(const QString& programFolder)
{
    // The log's place is written into the script, as the run starts it with our environment only.
    const QByteArray script =
        QByteArray(pageScript).replace("@SETTINGS_LOG@", QFile::encodeName(programFolder + QStringLiteral("/settings.log")));
    WriteExecutable(programFolder + QStringLiteral("/ps/pdf2tiff.sh"), script.constData());
}

void InstallEngine(const QString& programFolder)
{
    // QFile::copy does not overwrite an existing destination.
    QFile::copy(QStringLiteral(BRINDLE_APP_DIR "/libvbuzip10.so"), programFolder + QStringLiteral("/libvbuzip10.so"));
}

QString WriteBook(const TestFolder& folder, const QString& relative, const QByteArray& behaviour)
{
    // The newline gives the scripts' read -r a complete line.
    return folder.WriteFile(relative, behaviour + '\n');
}

Installation StandInsIn(const QString& programFolder, Dialogs& dialogs, const QString& workFolder)
{
    // The lambda captures an archive built once, so every call returns the same bytes without
    // rebuilding the ZIP. dialogs must outlive the returned Installation.
    return {.ProgramFolder = programFolder,
            .PollInterval = 5,
            .PageWaitLimit = 1500,
            .ConverterArchive = [archive = FakeConverterArchive()] { return archive; },
            .Dialogs = &dialogs,
            .WorkFolder = workFolder};
}

QString PrivateFolder(const TestFolder& root, const QString& name)
{
    const QString folder = root.MakeFolder(name);
    // setPermissions replaces the whole set, so a 0755 folder becomes 0700.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

void StandInInstallation::SetUp()
{
    InstallFakePageScript(program.Path());
    InstallEngine(program.Path());
}
