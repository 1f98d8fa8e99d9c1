// The tests' stand-in for the archive embedded in the program file.
#include "FakeTools.h"
#include "platform/LoadResData.h"
#include "platform/VbError.h"

namespace {
QByteArray embedded;
}

void SetEmbeddedArchive(const QByteArray& bytes) { embedded = bytes; }

QByteArray LoadResData(int id, const QString& type)
{
    if (id == 101 && type == QLatin1String("CUSTOM"))
        return embedded;
    RaiseError(vbErr::ResourceNotFound);
}
