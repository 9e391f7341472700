#pragma once
// Pure rules of the exchange with the tax authority, shared by the SOAP module and the receipt REST client: the
// RUT split, the state-code table, the receipt send-state texts and the track-id form. None of them touches the
// network.

#include <QString>

// Trims the text; the number is what comes before the first "-" (or everything but the last character when there
// is no "-"); the check digit is always the last character.
void RutPartes(const QString& Rut, QString& Numero, QString& DV);

// The authority's state code mapped to the program's document state letter (exact, case-sensitive):
// accepted "A", no change yet "G", accepted with objections "O", one of the authority's rejection codes "R";
// anything else (the empty code included) is no answer: empty, and the caller keeps the document as it was.
QString EstadoDocumentoSegunCodigo(const QString& Codigo);

// Text of a receipt send state (compared upper-cased); "" for an unknown state.
QString DescripcionEstadoEnvioBoleta(const QString& Estado);

// False only for the refusal states RCH, RCO, VOF, RFR, RPT, RSC and RCT (compared upper-cased).
bool EnvioBoletaRecibido(const QString& Estado);

// A track id as the authority gives it: 1 to 20 decimal digits. Anything else is not stored as one.
bool EsTrackIdValido(const QString& TrackId);
