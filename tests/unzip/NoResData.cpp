// The unzip tests link the brindle library, whose window reaches the embedded converter archive;
// these tests run as a program file that carries no resources.
#include "platform/LoadResData.h"
#include "platform/VbError.h"

QByteArray LoadResData(int, const QString&) { RaiseError(vbErr::ResourceNotFound); }
