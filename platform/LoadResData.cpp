#include "platform/LoadResData.h"

#include "platform/VbError.h"

// The converter archive, assembled into the program by tools/ConverterArchive.S.in.
extern "C" const char brindle_converter_zip[];
extern "C" const char brindle_converter_zip_end[];

QByteArray LoadResData(int id, const QString& type)
{
    if (id == 101 && type.compare(QLatin1String("CUSTOM"), Qt::CaseInsensitive) == 0) {
        // The bytes stay where the program file put them; a caller that changes them gets a copy.
        return QByteArray::fromRawData(brindle_converter_zip,
                                       static_cast<qsizetype>(brindle_converter_zip_end - brindle_converter_zip));
    }
    RaiseError(vbErr::ResourceNotFound, {},
               QStringLiteral("Resource with identifier '%1' of type '%2' not found").arg(id).arg(type));
}
