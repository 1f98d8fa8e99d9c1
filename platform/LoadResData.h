// Custom resources carried inside the program file.
//
// The library brindle declares LoadResData but does not define it: each program that links the
// window (whose "Start Converting" reads the converter archive) links exactly one of three
// definitions, chosen at link time:
//   platform/LoadResData.cpp     the archive embedded by tools/ConverterArchive.S.in; the object
//                                library brindle_resdata. Linked by brindlework, the benchmark
//                                drivers run_bench and scan_bench, and the tests that run the
//                                real converter (test_app, test_endtoend, test_tools,
//                                close_during_run, convert_books).
//   tests/support/NoResData.cpp  no resources at all (error 326), for tests that link the window
//                                but never convert in their own process (test_app_input, test_batch,
//                                test_filelist, test_unzip).
//   tests/convert/FakeResData.cpp  the archive a test sets with SetEmbeddedArchive (test_convert,
//                                close_mid_run).
// A new test program that links the window adds one of them to its sources or links
// brindle_resdata; programs that use no part of the window need none.
#pragma once

#include <QByteArray>
#include <QString>

// The bytes of the custom resource `id` of kind `type` (101 "CUSTOM" is the converter archive).
// Raises error 326 when the program carries no such resource.
QByteArray LoadResData(int id, const QString& type);
