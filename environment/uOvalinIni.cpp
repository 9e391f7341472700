/*
 * Each call builds its own TIniFile on the path it receives, so nothing is shared between calls.
 */
#include "environment/uOvalinIni.h"

#include "environment/uInicializacion.h"
#include "platform/rtl/IniFile.h"

#include <QDir>

namespace OvalinIni {

QString Ruta() { return QDir(Inicializacion().WorkingDir()).filePath(NombreArchivo); }

QString LeerTexto(const QString& Archivo, const QString& Seccion, const QString& Clave, const QString& Defecto)
{
    TIniFile ini(Archivo);
    // Defecto is returned when the section or the key is absent from the file.
    return ini.ReadString(Seccion, Clave, Defecto);
}

void EscribirTexto(const QString& Archivo, const QString& Seccion, const QString& Clave, const QString& Valor)
{
    TIniFile ini(Archivo);
    ini.WriteString(Seccion, Clave, Valor);
}

}  // namespace OvalinIni
