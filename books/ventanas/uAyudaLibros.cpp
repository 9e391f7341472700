#include "books/ventanas/uAyudaLibros.h"

#include "platform/rtl/SystemFolders.h"

QString ArchivoAyudaLibros(const QString& DirSistema, bool CasaCentral)
{
    const QString& archivo = CasaCentral ? ArchivoAyudaCasaCentral : ArchivoAyudaVentas;
    return DirSistema.trimmed().isEmpty() ? archivo : IncludeTrailingPathDelimiter(DirSistema) + archivo;
}
