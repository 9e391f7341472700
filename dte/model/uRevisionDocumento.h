#pragma once
// The check of a document's own data that keeps it out of an envelope and out of a book. The send road (the DTE
// writer, before it stamps) and the books (their pre-check, the window's "Comprobantes con errores") ask this one
// rule: a document the book would refuse is never signed and sent, and one the authority holds is never refused by
// the book.

#include <QString>
#include <QStringList>

inline const QString MotivoSinRutCliente = QStringLiteral("Debe asignarle un R.U.T. al cliente");
inline const QString MotivoSinRazonSocialCliente = QStringLiteral("Debe asignarle una razón social al cliente");

// The customer has no RUT: nothing in it but zeros, dashes, dots and blanks (the empty text, and the "00000000-0" a
// writer makes of it, included).
bool SinRutCliente(const QString& Rut);

// Why a document of tax type TipoDte cannot go into a book (the books' pre-check), in this order: its customer has no
// RUT, its customer has no name. A receipt (39, 41) is spared the RUT only (it may be a nameless buyer's RUT), not the
// name; an annulled document is never refused. Empty when nothing stops it.
QStringList MotivosRechazoDocumento(const QString& RutCliente, const QString& RazonSocial, bool Anulado, int TipoDte);
// The same rule for the send road: a receipt takes the generic receiver and goes without a name, so it is spared
// both; any other document as in the books.
QStringList MotivosRechazoDocumentoEnvio(const QString& RutCliente, const QString& RazonSocial, int TipoDte);

// Whether the send run sends a receipt, by its sales row (Tabla, with its FECHA_INGRESO) and the company's receipts'
// stage (EtapaBoleta, the column GVA16.ETAPA_BOLETA): entered since its stage began, 1 September 2020 in
// certification ("C"), 1 January 2021 in production ("P"). An earlier one was never sent: its day's report declared
// it. One SQL condition, for the send run's list and for the reports that wait for a receipt never sent.
QString SQLBoletaEnEtapaDeEnvio(const QString& Tabla, const QString& EtapaBoleta);

// A document never sent, by its state column: no state (NULL), a blank one or "P". The send run sends such a
// document (it marks one with no state or a blank one "P" when it lists its pending documents), and a book or report
// that waits for documents never sent waits for these.
QString SQLEstadoSinEnviar(const QString& ColumnaEstado);
