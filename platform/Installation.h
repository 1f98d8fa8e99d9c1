// What the program takes from its installation, the pace of its waits and the dialogs it shows.
// The window, the conversion run and the page-image stage are given one; its defaults are the real
// values, and a test gives a record of its own instead of changing anything process-wide.
#pragma once

#include "platform/Dialogs.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The program folder: the folder that holds the program file.
QString InstalledProgramFolder();

// The converter archive the program file carries (custom resource 101 "CUSTOM").
QByteArray CarriedConverterArchive();

struct Installation {
    // The folder that holds the installation files: ps/, drag.ico, x/o.cjs, Samples/ and the
    // unzip engine library.
    QString ProgramFolder = InstalledProgramFolder();
    // The pause between two polls of a running program, in milliseconds.
    int PollInterval = 100;
    // How long the page-image stage waits for current.pdf to go once the script has ended well,
    // in milliseconds.
    int PageWaitLimit = 5000;
    // The bytes of the converter archive that a run unpacks.
    std::function<QByteArray()> ConverterArchive = CarriedConverterArchive;
    // The dialogs the window shows and the run's error reports go to (not owned). nullptr when
    // there is no window, as for the batch command: error reports are then printed on the standard
    // error, and nothing is asked.
    ::Dialogs* Dialogs = &QtDialogs();
    // The folder the runs make their run folders in; "" for the work folder W that the environment
    // names (TEMP, TMPDIR or the cache folder).
    QString WorkFolder = {};
};
