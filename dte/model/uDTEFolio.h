#pragma once
// Reader of a folio authorisation (CAF) issued by the tax authority: issuer, document type, authorised folio range,
// authorisation date, the authority's public key and signature over those data, and the key pair the issuer
// stamps each document with. The reader checks no signature and no range; the folio administration and the
// coordinator decide what a loaded CAF is good for.
//
// A CAF text is untrusted: it is read with network access, DTD loading and entity expansion off and a size bound.
// The private stamping key it carries is confidential: it is kept in memory only and never logged.

#include <QString>

class TDTEFolio {
public:
    // The whole text passed to loadSIIXml, exactly as passed.
    const QString& XML() const { return FXML; }

    QString dato_version;                    // CAF/@version
    QString dato_RUT;                        // DA/RE
    QString dato_razonSocial;                // DA/RS, attribute-escaped (StringToXmlEscapedString)
    QString dato_tipoDeDocumento;            // DA/TD
    QString dato_rangoDeFoliosDesde;         // DA/RNG/D
    QString dato_rangoDeFoliosHasta;         // DA/RNG/H
    QString dato_fecha;                      // DA/FA, as written
    QString dato_llavePublicaModulo;         // DA/RSAPK/M (Base64)
    QString dato_llavePublicaExponente;      // DA/RSAPK/E (Base64)
    QString dato_identificadorLlavePublica;  // DA/IDK
    // The DA element exactly as written in the CAF text, from "<DA" to its "</DA>": entity references, quotes and
    // characters untouched. The authority's FRMA signs these very characters, so the stamp carries this block
    // and never one rebuilt from the values above. Empty when the text has no DA.
    QString bloqueDA;
    QString algoritmoFirma;    // FRMA/@algoritmo
    QString firma;             // FRMA (Base64)
    QString llavePrivada;      // first RSASK of the file
    QString llavePublica;      // first RSAPUBK of the file
    QString dato_firmaDelSII;  // never filled by the reader

    // Stores `Xml` in XML(), parses it and fills the properties (values as written, not trimmed; names compared
    // exactly). A text that is not well-formed and declares no encoding is tried again as ISO-8859-1 (the audit
    // log says so). Throws xml::EXmlError when the text cannot be read even then; the properties then keep what
    // they had. On success every property is replaced, so nothing of an earlier CAF remains.
    bool loadSIIXml(const QString& Xml);

    // True when the last successful load needed the ISO-8859-1 declaration.
    bool SeAgregoEncoding() const { return FSeAgregoEncoding; }

private:
    QString FXML;
    bool FSeAgregoEncoding = false;
};

// The text tried again after a syntax error: with an opening declaration, ` encoding="ISO-8859-1"` is inserted
// just before the character that precedes its first ">" (before the "?" of `<?xml version="1.0"?>`); without one,
// a whole declaration `<?xml version="1.0" encoding="ISO-8859-1"?>` is put in front, so the first tag stays intact.
QString AgregarEncodingISO88591(const QString& Xml);

// True when a retry with AgregarEncodingISO88591 can help: the text has no declaration, or one without an
// encoding (a declared encoding that is wrong is reported as it is, not doubled).
bool PuedeReintentarConEncoding(const QString& Xml);

// Audit text written when the retry happens.
QString MensajeReintentoEncoding();
