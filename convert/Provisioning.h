// Provisioning: the converter travels inside the program as a ZIP archive and is unpacked into the
// work folder at the start of every run.
#pragma once

#include <QString>

class StepRunner;

// W + "/calibre" and the converter in it.
QString ConverterFolder(const QString& work);
QString ConverterProgram(const QString& work);

// Writes the embedded archive to the work folder (reusing a leftover copy only when it is the same
// archive), unpacks it into a fresh converter folder and deletes the archive file. Its statements
// are numbered 110 to 120 in `run`, the conversion run's own steps.
void ProvisionConverter(StepRunner& run, const QString& work);
