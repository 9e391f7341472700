#pragma once
// How the parameter readers read the single row of a suite parameter table, and how they open it.
//
// The row is the table's current (first) record. A string column arrives without its trailing blanks (the table
// dataset's reading convention); an empty table or a NULL column reads as "", False, 0 or 0.0. A column that does
// not exist raises the dataset's error.

#include "data/uControlesKolvy.h"
#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QString>
#include <memory>

namespace params {

// A table object on TableName under the connection alias DatabaseName, in the order of IndexName, opened. The
// connection behind the alias is connected first when it is not (a company connection kept after a failed connect
// connects here). Open failures propagate.
std::unique_ptr<TCB4TableJW> AbrirTabla(const QString& TableName, const QString& DatabaseName,
                                        const QString& IndexName = QString());
// Closes and opens the table again: the row is fetched anew.
void Reabrir(TCB4TableJW& Tabla);

// The column as stored.
QString Texto(const TDataSet& Tabla, const QString& Columna);
// The column with its ASCII letters upper-cased.
QString TextoMayus(const TDataSet& Tabla, const QString& Columna);
// The whole column equals Letra exactly (letter case counts).
bool Igual(const TDataSet& Tabla, const QString& Columna, const QString& Letra);
// The column upper-cased (ASCII) equals Letra.
bool IgualMayus(const TDataSet& Tabla, const QString& Columna, const QString& Letra);
// The field's own Boolean value (a bit column: not zero).
bool Booleano(const TDataSet& Tabla, const QString& Columna);
int Entero(const TDataSet& Tabla, const QString& Columna);
double Flotante(const TDataSet& Tabla, const QString& Columna);
TDateTime Fecha(const TDataSet& Tabla, const QString& Columna);
// The first character upper-cased (ASCII); the null character for an empty column.
QChar PrimerCaracterMayus(const TDataSet& Tabla, const QString& Columna);

}  // namespace params

namespace params {

// Connects the connection when it is not connected (a dataset opened on it needs it open).
void Conectar(db::Connection& AConnection);

}  // namespace params
