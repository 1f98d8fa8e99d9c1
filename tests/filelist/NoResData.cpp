// These tests link the whole window, which reaches the converter archive embedded in the program
// file; the test programs carry no resources.
#include "platform/LoadResData.h"
#include "platform/VbError.h"

QByteArray LoadResData(int, const QString&) { RaiseError(vbErr::ResourceNotFound); }
