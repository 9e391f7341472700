#pragma once
// The demo's invoicing side of printing: the print image the sales program stores with each document, made as it
// makes it, by printing the document's template (the print-template language of printing/uPDToken) into the image
// format that the reprint reads (printing/uReimpresionComprobante): one LINEA per printed template line, one CAMPO per
// piece of fixed text and per variable, at its column and with its typography.
//
// Template rules of this writer, beside the language's own:
// - typography switches ("@NEGRITAON", "@EXPANDIDO" ...) take no columns and hold until switched again; a line with
//   nothing but switches, control keywords or a comment does not print;
// - a line that names a variable of the detail lines (CODIGO, DESCRIPCION, CANTIDAD, UNIDAD, PRECIO, MONTO,
//   NOTALINEA) prints once per detail line, one that names a variable of the references (TIPOREF, FOLIOREF, FECHAREF,
//   RAZONREF) once per reference, one that names GLOSATOTAL or MONTOTOTAL once per amount line above the total;
//   consecutive lines of one kind repeat together;
// - a repeated line whose values are all empty does not print (its fixed text only labels them), nor a line holding
//   only values that are all empty; a text of a repeated line longer than its columns goes on in the lines below;
// - the variables the print supplies when it prints (the issue date "@FF", the number "@NF" ... and the stamp "@TQ",
//   drawn as PDF417) are stored empty under their own name; "@TS" keeps its text, which the reprint shows only on a
//   document without a stamp;
// - the marker "@TL" (no columns) makes the fixed texts of its line the stamp's legends, which the reprint shows only
//   on a document with a stamp;
// - "@ACUSE1" to "@ACUSE7" hold the acknowledgement of receipt on a transferable copy and are empty on the others.
// Field values hold "<" and ">" as "&lt;" and "&gt;" and every other character as it is: the reprint decodes only
// those two.

#include "printing/uPDToken.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class TDocumento;

namespace demo {

// The value of a variable, with the type the invoicing gives it and the display format of its type (amounts and
// prices in the company's format: whole pesos, "." between thousands through the token's own separators).
struct TValorPlantilla {
    QString Valor;
    TPDFieldType Tipo = pdftString;
    QString Formato;
};
using TValoresPlantilla = QMap<QString, TValorPlantilla>;  // by variable name, upper case

struct TDatosImagen {
    TValoresPlantilla Cabecera;
    QList<TValoresPlantilla> Detalle;
    QList<TValoresPlantilla> Referencias;
    // The amount lines above the total, one per record (GLOSATOTAL, MONTOTOTAL): the lines' subtotal when global
    // discounts or surcharges follow, each of those, the net, exempt and VAT amounts the document declares, each
    // additional tax.
    QList<TValoresPlantilla> Totales;
    // The copies printed, each on a page of its own, "@COPIA" printing its name (one unnamed copy when empty).
    QStringList Copias;
};

// Text cut into pieces of at most Ancho characters, at blanks where there is one (a word longer than Ancho is cut).
QStringList PartirTexto(const QString& Texto, int Ancho);

// The print image of one document. Raises Exception with a Spanish message when the template names a variable the
// document does not have or uses a keyword the writer does not print.
QString ImagenDesdePlantilla(const QStringList& Plantilla, const TDatosImagen& Datos);

// What the printed document says of the authority's resolution.
struct TResolucionSII {
    int Numero = 0;
    int Anio = 0;
};

// The variables of a document read by the send road's adapters: the issuer, the title and folio boxes, the receiver,
// the detail lines, the references and the amounts the DTE declares (MntNeto, MntExe, IVA, MntTotal).
TDatosImagen DatosImagenDe(const TDocumento& Documento, const TResolucionSII& Resolucion);

// The template file of a DTE type in the demo's template folder ("factura.typ", "boleta.typ", "guia.typ",
// "nota.typ"); empty for a type without one.
QString ArchivoPlantilla(int TipoDTE);

// A copy that goes with the document's transfer ("CEDIBLE", "CEDIBLE CON SU FACTURA").
bool EsCopiaCedible(const QString& Copia);
// The acknowledgement-of-receipt block of a transferable copy, one text per line (the variables "@ACUSE1" to
// "@ACUSE7", empty on any other copy): receiver's name, RUT, date, premises and signature, and the declaration of
// Law 19.983.
QStringList LineasAcuseRecibo();

// "76.354.771-K" for "76354771-K".
QString RutConPuntos(const QString& Rut);

}  // namespace demo
