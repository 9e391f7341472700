#pragma once
// Turns any exception into a message for the user, and tells whether an exception means that the database
// connection is gone.
//
// The message comes from the message table "Dulan_msg.tsv" beside the executable: UTF-8 text, one row per line,
// "<code><TAB><message>", the first line being the header "ErrorCode<TAB>Message"; blank lines and lines starting
// with "#" are skipped. Number 1000 is the general message for numbers from 1000 up without a row of their own,
// number 0 for numbers below 1000.
//
// The database rules read the error code and the source text that the database layer gives its EOleException
// (platform/db/ProviderErrors.h): the phrase rules only apply to the SQL Server provider's source text. Both
// files must keep the same codes and phrases. The ADO numbers 3001 to 3716 are matched as plain numbers, as the
// table gives them; the same errors in HRESULT form (0x800A0000 + number) fall under the general rule, except the
// ones the table names in that form (0x800A0BCD, 0x800A0CC1, 0x800A0E7A).

#include "platform/rtl/Exceptions.h"

#include <QString>
#include <exception>

// The suite's coded exception: a message, or a blank message and the number of a message of the table.
class EDulan : public Exception {
public:
    explicit EDulan(const QString& message, int errorCode = 0) : Exception(message), FErrorCode(errorCode) {}
    QString ClassName() const override { return QStringLiteral("EDulan"); }
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

// The facts of an exception that the translation rules read.
struct TDatosExcepcion {
    QString ClassName;  // as the exception answers it
    QString Message;
    qint64 ErrorCode = 0;    // OLE error code, I/O error number or EDulan number
    QString Source;          // OLE source
    bool EsErrorES = false;  // EInOutError or a descendant
};

TDatosExcepcion DatosDeExcepcion(const Exception& E);

// --- The rules as pure functions ------------------------------------------------------------------------------------

int NumeroPorErrorES(qint64 ioCode);
// Table A with the SQL Server rules (0 when a SQL Server rule finds nothing or the source is another).
int NumeroPorErrorOle(qint64 errorCode, const QString& source, const QString& message);
int NumeroPorErrorSQLServer(qint64 errorCode, const QString& message);
int NumeroPorErrorOleSys(qint64 errorCode);
int NumeroPorErrorBaseDatos(const QString& message);
// Table of class names (upper case); 0 for a name not in it.
int NumeroPorClase(const QString& upperClassName);

// The message number of an exception (0: none). Sets Msg where the rules take the exception's own message.
int NumeroDeMensaje(const TDatosExcepcion& E, QString& Msg);

// --- The routines -----------------------------------------------------------------------------------------------

// Sets Msg to the message for E (unchanged when no rule applies). Logs E. Never raises for a problem of the message
// table: Msg is then "Falló la creación de la Excepción".
void TranslateExc(const Exception& E, QString& Msg);
// The same for any exception: our own are translated as above, a failed allocation as EOutOfMemory, any other
// as a plain Exception with its text.
void TranslateExc(const std::exception& E, QString& Msg);

bool ConexionPerdida(const Exception& E);
bool ConexionPerdida(const TDatosExcepcion& E);

// Reads the message of number Codigo from the table FileName (falling back on 1000 or 0); exactly one row must
// match, otherwise (or on any error) Msg := "Falló la creación de la Excepción".
void MensajeDeArchivo(const QString& FileName, int Codigo, QString& Msg);

// Texto occurs in Mensaje, both compared upper-cased.
bool ContieneTexto(const QString& Texto, const QString& Mensaje);

// The message table beside the executable; SetArchivoDeMensajes replaces it (tests), an empty name restores it.
QString ArchivoDeMensajes();
void SetArchivoDeMensajes(const QString& FileName);
