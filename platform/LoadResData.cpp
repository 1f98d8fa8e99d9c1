#include "platform/LoadResData.h"

#include "platform/VbError.h"

QByteArray LoadResData(int id, const QString& type)
{
    RaiseError(vbErr::ResourceNotFound, {},
               QStringLiteral("Resource with identifier '%1' of type '%2' not found").arg(id).arg(type));
}
