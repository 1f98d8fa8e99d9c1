/*
 * Gives the real program folder and the converter archive that Installation's defaults use.
 */
#include "platform/Installation.h"

#include "platform/LoadResData.h"

#include <QCoreApplication>

QString InstalledProgramFolder() { return QCoreApplication::applicationDirPath(); }

QByteArray CarriedConverterArchive() { return LoadResData(101, QStringLiteral("CUSTOM")); }
