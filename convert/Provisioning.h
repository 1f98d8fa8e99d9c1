// Provisioning: the converter travels inside the program as a ZIP archive and is unpacked into the
// run's own folder at the start of every run.
#pragma once

#include <QString>

class StepRunner;
struct Installation;

// The run folder's "calibre" folder and the converter in it.
QString ConverterFolder(const QString& runFolder);
QString ConverterProgram(const QString& runFolder);

// Writes the installation's converter archive into the run folder, unpacks it into the converter
// folder with the installation's unzip engine and deletes the archive file. Its statements are numbered 110 to 120 in `run`, the conversion run's own steps.
// Answers "" when the converter is ready; otherwise the reason every book fails with, e.g. "the
// converter could not be unpacked: No space left on device".
QString ProvisionConverter(StepRunner& run, const QString& runFolder, const Installation& install);
