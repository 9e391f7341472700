/*
 * Opens parameter tables and turns columns of their current row into plain values. AbrirTabla or
 * Reabrir must have succeeded first; the readers then look the field up by name at each call and
 * keep nothing.
 */
#include "environment/uParamsLectura.h"

#include "platform/rtl/Strings.h"

namespace params {

std::unique_ptr<TCB4TableJW> AbrirTabla(const QString& TableName, const QString& DatabaseName, const QString& IndexName)
{
    // The unique_ptr frees the table if Open throws.
    auto tabla = std::make_unique<TCB4TableJW>();
    // Name, index and connection alias are set while the table is still closed, because Open works
    // from them.
    tabla->SetTableName(TableName);
    tabla->SetIndexName(IndexName);
    tabla->SetdatabaseName(DatabaseName);
    // The dataset does not connect its connection by itself: make sure it is open.
    tabla->LockAddFile();
    tabla->Open();
    return tabla;
}

void Reabrir(TCB4TableJW& Tabla)
{
    // Closing first forces a new fetch; the object and its settings stay, so references to it
    // remain valid.
    Tabla.Close();
    Tabla.LockAddFile();
    Tabla.Open();
}

QString Texto(const TDataSet& Tabla, const QString& Columna) { return Tabla.FieldByName(Columna)->AsString(); }

QString TextoMayus(const TDataSet& Tabla, const QString& Columna) { return UpperCase(Texto(Tabla, Columna)); }

bool Igual(const TDataSet& Tabla, const QString& Columna, const QString& Letra)
{
    return Texto(Tabla, Columna) == Letra;
}

bool IgualMayus(const TDataSet& Tabla, const QString& Columna, const QString& Letra)
{
    return TextoMayus(Tabla, Columna) == Letra;
}

bool Booleano(const TDataSet& Tabla, const QString& Columna) { return Tabla.FieldByName(Columna)->AsBoolean(); }

int Entero(const TDataSet& Tabla, const QString& Columna) { return Tabla.FieldByName(Columna)->AsInteger(); }

double Flotante(const TDataSet& Tabla, const QString& Columna) { return Tabla.FieldByName(Columna)->AsFloat(); }

TDateTime Fecha(const TDataSet& Tabla, const QString& Columna) { return Tabla.FieldByName(Columna)->AsDateTime(); }

QChar PrimerCaracterMayus(const TDataSet& Tabla, const QString& Columna)
{
    const QString texto = TextoMayus(Tabla, Columna);
    // The test comes first because at(0) requires a non-empty string.
    return texto.isEmpty() ? QChar(0) : texto.at(0);
}

}  // namespace params

namespace params {

void Conectar(db::Connection& AConnection)
{
    if (!AConnection.Connected())
        AConnection.Open();
}

}  // namespace params
