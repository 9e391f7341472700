#pragma once
// The coded fields of the response message and of the goods receipt: document type, envelope and document
// reception states, commercial result, and the non-recoverable VAT code of the purchase book. Each value is the
// code written in the XML. Numbers outside an enumeration never fail: they fall to its catch-all value (33 for the
// type, 99 for the reception states, "rejected" for the result, 9 for the VAT code). The text conversions raise
// EConvertError when the text is not an integer (empty text included).

#include <QString>
#include <QtGlobal>

enum TTipoDTE : quint8 {
    tdte33 = 33,  // catch-all
    tdte34 = 34,
    tdte39 = 39,
    tdte41 = 41,
    tdte46 = 46,
    tdte52 = 52,
    tdte56 = 56,
    tdte61 = 61,
};

enum TEstadoRecepEnv : quint8 {
    ereRecibidoConforme = 0,
    ereErrorSchema = 1,
    ereErrorFirma = 2,
    ereRutReceptorNoCorresponde = 3,
    ereReciboMercaderias = 4,  // a received goods receipt; it has no text
    ereArchivoRepetido = 90,
    ereArchivoIlegible = 91,
    ereErrorIndefinido = 99,  // catch-all
};

enum TEstadoRecepDTE : quint8 {
    erdRecibidoOK = 0,
    erdErrorFirma = 1,
    erdErrorRutEmisor = 2,
    erdErrorRutReceptor = 3,
    erdDTERepetido = 4,
    erdErrorIndefinido = 99,  // catch-all
};

enum TEstadoDTE : quint8 {
    edDTEAceptadoOK = 0,
    edDTEAceptadoConDiscrepancia = 1,
    edDTERechazado = 2,  // catch-all
};

enum TCodIVANoRec : quint8 {
    civnr1 = 1,
    civnr2 = 2,
    civnr3 = 3,
    civnr4 = 4,
    civnr9 = 9,  // catch-all
};

TTipoDTE IntToTipoDTE(int n);
TTipoDTE StrToTipoDTE(const QString& Text);
TEstadoRecepEnv IntToEstadoRecepEnv(int n);
TEstadoRecepEnv StrToEstadoRecepEnv(const QString& Text);
TEstadoRecepDTE IntToEstadoRecepDTE(int n);
TEstadoRecepDTE StrToEstadoRecepDTE(const QString& Text);
TEstadoDTE IntToEstadoDTE(int n);
TEstadoDTE StrToEstadoDTE(const QString& Text);
TCodIVANoRec IntToCodIVANoRec(int n);

// "Envío Recibido Conforme" ... ; state 4 has no text.
QString DescripcionEstadoRecepEnv(TEstadoRecepEnv Estado);
// "DTE Recibido OK" ... .
QString DescripcionEstadoRecepDTE(TEstadoRecepDTE Estado);
