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
