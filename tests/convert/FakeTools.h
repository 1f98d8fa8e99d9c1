// Stand-ins for the converter and the page script, driven by the first line of each "book":
//   "pages N"   the converter writes a PDF of N pages; the script makes N images "page k of N"
//   "fail"      the converter writes two lines to its error output and exits with status 3
//   "silent"    the converter exits 0 and writes nothing
//   "broken"    the converter writes a PDF the script cannot render (it exits 1, keeps current.pdf)
//   "sleep"     the converter records its process id beside the book ("<book>.pid") and sleeps
// Every converter start appends the book's path to <work>/../order.log (the PDF is written in
// <work>/<run folder>).
#pragma once

#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

// A ZIP archive holding the stand-in converter as "ebook-convert" with its executable bit.
QByteArray FakeConverterArchive();

// Makes `programFolder` an installation with the stand-in page script in ps/.
void InstallFakePageScript(const QString& programFolder);

// Puts the build's unzip engine library into `programFolder`.
void InstallEngine(const QString& programFolder);

// The archive the program's LoadResData answers with (FakeResData.cpp).
void SetEmbeddedArchive(const QByteArray& bytes);

// Writes a book whose content tells the stand-ins what to do.
QString WriteBook(const TestFolder& folder, const QString& relative, const QByteArray& behaviour);

// An installation with the stand-in page script and the build's engine as the program folder, a
// private work folder (root/work) as TEMP, and short polls; all restored afterwards.
class StandInInstallation : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestFolder program, root;
    QString work;
};
