// For test programs that link the whole window but carry no resources: the window reaches the
// converter archive embedded in the program file, which these tests never use.
#include "platform/LoadResData.h"
#include "platform/VbError.h"

QByteArray LoadResData(int, const QString&) { RaiseError(vbErr::ResourceNotFound); }
