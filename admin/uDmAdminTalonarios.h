#pragma once
// The electronic document books: the list of every book with its authorisation (CAF), expiry and exhaustion flags;
// the encoding in which the sales books keep their next number (GVA43.PROXIMO); the expiry date of a folio
// authorisation.
//
// The next number of a sales book is stored as 16 upper-case hexadecimal digits: the 8-digit number, each
// character combined by exclusive or with the character at the same place of the installation's key. The key is a
// required machine setting (HKEY_LOCAL_MACHINE, RegKeyLlaves, "ClaveProximoNumero"): at least 8 characters, of which
// the first 8 take part, none above U+00FF. The database function dbo.Fn_obtenerproximonumero, which decodes PROXIMO
// inside the book query, must use the same key. Purchase books (CPA56.PROXIMO) keep plain digits.

#include "platform/dataset/ADODataSet.h"
#include "platform/rtl/DateTime.h"

#include <QString>

namespace db {
class Connection;
}

// The machine setting that holds the key of the next-number encoding.
inline const QString RegValueClaveProximoNumero = QStringLiteral("ClaveProximoNumero");

// The key checked: Exception with a Spanish message when it is blank, shorter than 8 characters or holds a character
// above U+00FF.
void ValidarClaveProximoNumero(const QString& Clave);
// The installation's key (read from the machine settings each call, never logged), checked as above.
QString ClaveProximoNumero();

// The number text (blanks around it ignored, left-padded with "0" to 8) encoded into 16 hexadecimal digits.
// EConvertError when it is not made of decimal digits or has more than 8.
QString CodificarProximoNumero(const QString& Numero, const QString& Clave);
// The 8-digit number of a stored text (blanks around it ignored). EConvertError when it is not 16 hexadecimal
// digits or does not decode to digits with this key.
QString DecodificarProximoNumero(const QString& Texto, const QString& Clave);

class TQxDTEGeneradorFechaVto {
public:
    // The expiry date of a folio authorisation given on AFechaAutorizacion (its time is ignored): from 1 July 2018,
    // six months later; before 1 January 2016, 30 June 2017; in between, eighteen months later but not after
    // 31 December 2018.
    static TDateTime CalcularFechaVencimiento(TDateTime AFechaAutorizacion);
    // The date Meses months after the date: the day kept, except that February takes 28 or 29 and the 30-day
    // months take 30 for a 31.
    static TDateTime SumarMeses(TDateTime AFecha, int Meses);
};

class TdmAdminTalonarios {
public:
    // The connection is borrowed.
    explicit TdmAdminTalonarios(db::Connection* Conexion);

    TCustomADODataSet dstTalonarios;

    // Fills dstTalonarios: with AConfigModoVentas the sales books and then the purchase books, otherwise the
    // purchase books alone.
    void ConsultarTalonarios(bool AConfigModoVentas);
    // The same into a dataset of the caller's (its connection set): the book fields, the calculated columns and the
    // display of the next number are given to it when it has no fields yet. The key is read first, so a missing or
    // invalid key refuses the list before any query runs.
    static void ConsultarTalonarios(TCustomADODataSet* ADataSet, bool AConfigModoVentas);

    // The statement of the list.
    static QString SentenciaTalonarios(bool AConfigModoVentas);
    static QString SentenciaVentas();
    static QString SentenciaCompras();

    // The authorisation's range of an XML_FOLIO text, "00000001-00001000" ("" when it cannot be read).
    static QString FoliosObtenidos(const QString& XmlFolio);

private:
    static void CrearCampos(TDataSet& ADataSet);
};
