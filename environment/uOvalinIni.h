#pragma once
// The program's small settings file "Ovalin.ini" in the working folder of the installation's client record. It is
// opened, read or written and closed at each use. Section and key names are kept exactly as existing files have
// them (including the spelling of "FECHA_ULITMO_MAIL").

#include <QString>

namespace OvalinIni {

inline const QString NombreArchivo = QStringLiteral("Ovalin.ini");

// Time of the last rejection report (the process's date-and-time text).
inline const QString SeccionUltimoMail = QStringLiteral("FECHA_ULITMO_MAIL");
inline const QString ClaveFechaHora = QStringLiteral("FECHA_HORA");
// Last output folders of the folio-consumption report and the daily sales summary (ordinary and head office).
inline const QString SeccionUltimoPath = QStringLiteral("ULTIMO_PATH_UTILIZADO");
inline const QString SeccionUltimoPathCentralizado = QStringLiteral("ULTIMO_PATH_UTILIZADO_CENTRALIZADO");
inline const QString SeccionRVUltimoPath = QStringLiteral("RV_ULTIMO_PATH_UTILIZADO");
inline const QString SeccionRVUltimoPathCentralizado = QStringLiteral("RV_ULTIMO_PATH_UTILIZADO_CENTRALIZADO");
inline const QString ClavePath = QStringLiteral("PATH");

// The file in the environment's working folder.
QString Ruta();

QString LeerTexto(const QString& Archivo, const QString& Seccion, const QString& Clave, const QString& Defecto);
void EscribirTexto(const QString& Archivo, const QString& Seccion, const QString& Clave, const QString& Valor);

}  // namespace OvalinIni
