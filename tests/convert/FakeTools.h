// Stand-ins for the converter and the page script, driven by the first line of each "book":
//   "pages N"   the converter writes a PDF of N pages; the script makes N images "page k of N"
//               (and writes the page count to current.count first, as the renderer does)
//   "bigpages N" the same with images of 30,000 bytes each
//   "slow N"    as "pages N", the converter taking 0.4 seconds
//   "fail"      the converter writes two lines to its error output and exits with status 3
//   "silent"    the converter exits 0 and writes nothing
//   "broken"    the converter writes a PDF the script cannot render (it exits 1, keeps current.pdf)
//   "sleep"     the converter starts a sleeping child, records its process id beside the book
//               ("<book>.pid") and waits for it
// Every converter start appends the book's path to <work>/../order.log (the PDF is written in
// <work>/<run folder>/<book slot>); every page script start appends "$PDF2JPG_DPI $PDF2JPG_QUALITY" to
// settings.log in the program folder it was installed into.
#pragma once

#include "platform/Installation.h"
#include "support/FakeDialogs.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QMap>
#include <QString>

// A ZIP archive holding the stand-in converter as "ebook-convert" with its executable bit.
QByteArray FakeConverterArchive();

// Every entry below `folder` with its permission bits and, for a file, what it holds: two equal
// snapshots mean the user cannot tell the folders apart.
QMap<QString, QByteArray> FolderSnapshot(const QString& folder);

// Makes `programFolder` an installation with the stand-in page script in ps/.
void InstallFakePageScript(const QString& programFolder);

// Puts the build's unzip engine library into `programFolder`.
void InstallEngine(const QString& programFolder);

// Writes a book whose content tells the stand-ins what to do.
QString WriteBook(const TestFolder& folder, const QString& relative, const QByteArray& behaviour);

// The installation `programFolder` with the stand-in converter archive, short waits, `dialogs` and
// the work folder `workFolder`.
Installation StandInsIn(const QString& programFolder, Dialogs& dialogs, const QString& workFolder);

// A folder `name` in `root` that only its owner may enter, as a work folder must be.
QString PrivateFolder(const TestFolder& root, const QString& name);

// An installation with the stand-in page script and the build's engine in its program folder, and
// a private work folder (root/work).
class StandInInstallation : public ::testing::Test {
protected:
    void SetUp() override;

    TestFolder program, root;
    FakeDialogs dialogs;
    QString work = PrivateFolder(root, QStringLiteral("work"));
    Installation install = StandInsIn(program.Path(), dialogs, work);
};
