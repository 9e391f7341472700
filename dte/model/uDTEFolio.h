#pragma once
// Reader of a folio authorisation (CAF) issued by the tax authority: issuer, document type, authorised folio range,
// authorisation date, the authority's public key and signature over those data, and the key pair the issuer
// stamps each document with. The reader checks no range; the folio administration and the coordinator decide what a
// loaded CAF is good for. The authority's signature (FRMA over DA) is checked with the authority's key of the CAF's
// IDK where that key is known (TLlavesAutoridadCAF): a CAF it does not vouch for is refused when it is loaded.
//
// A CAF text is untrusted: it is read with network access, DTD loading and entity expansion off and a size bound.
// The private stamping key it carries is confidential: it is kept in memory only and never logged.

#include "platform/crypto/Rsa.h"
#include "platform/rtl/Exceptions.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// The authority's public keys that sign folio authorisations, by IDK (the CAF's <IDK>): those shipped with the
// program (the files of sii/llaves-caf, built in) and those the installation adds. An installation adds a key by
// putting its PEM file in the folder named by the machine setting AjusteCarpetaLlavesCAF (HKEY_LOCAL_MACHINE,
// RegKeyLlaves; the environment variable OVLN_LLAVES_CAF, when set, takes precedence): every "*.pem" file whose
// name holds "idk" and a number ("caf-idk100-certificacion.pem") is the key of that IDK.
class TLlavesAutoridadCAF {
public:
    // The shipped keys only.
    static TLlavesAutoridadCAF Incorporadas();
    // The shipped keys and the installation's folder, read once per process; a file that cannot be read is
    // logged and left out.
    static std::shared_ptr<const TLlavesAutoridadCAF> Instalacion();
    // The installation's folder as configured (empty when none is).
    static QString CarpetaInstalacion();

    // Adds the keys of the folder's files (see above); answers the files that could not be read, with the reason.
    QStringList AgregarCarpeta(const QString& Carpeta);
    void Agregar(const QString& Idk, const crypto::RsaKey& Llave);
    // The key of that IDK; null when none is known.
    crypto::RsaKey Llave(const QString& Idk) const;
    QStringList Idks() const;

private:
    QHash<QString, crypto::RsaKey> FLlaves;
};

// The machine setting that names the folder of the authority's CAF keys the installation adds.
inline constexpr char AjusteCarpetaLlavesCAF[] = "CarpetaLlavesCAF";

// The IDK a key file's name gives ("caf-idk300-produccion.pem" gives "300"); empty when it names none.
QString IdkDeArchivo(const QString& NombreArchivo);

enum class TFirmaCAF {
    Valida,          // the authority's key of its IDK verifies FRMA over the DA block
    IdkDesconocido,  // no key of its IDK is known
    Invalida,        // the key is known and FRMA does not verify (or is missing)
};

// FRMA (Base64, SHA1withRSA) over the DA block exactly as written (blanks between tags left out, Windows-1252
// bytes, as the authority signs it), with the key of Idk. Motivo receives a Spanish reason for anything but Valida,
// naming the IDK and, when it is unknown, the setting that adds a key.
TFirmaCAF VerificarFirmaCAF(const QString& BloqueDA, const QString& Idk, const QString& Frma,
                            const TLlavesAutoridadCAF& Llaves, QString& Motivo);

// A CAF the authority's key of its IDK does not vouch for.
OVLN_DECLARE_EXCEPTION(ECAFNoAutorizado, Exception)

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
    // The authority's signature is then checked with LlavesAutoridad() (the installation's keys by default): one
    // that does not verify throws ECAFNoAutorizado and the properties keep what they had; an IDK without a known key
    // is written to the log and the CAF is taken (an installation in the certification environment has no key of
    // it), with FirmaCAF() telling so.
    bool loadSIIXml(const QString& Xml);

    // What the authority's signature of the last loaded CAF was found to be.
    TFirmaCAF FirmaCAF() const { return FFirmaCAF; }
    // The keys this reader checks with (none set: the installation's).
    void SetLlavesAutoridad(std::shared_ptr<const TLlavesAutoridadCAF> Llaves) { FLlaves = std::move(Llaves); }

    // True when the last successful load needed the ISO-8859-1 declaration.
    bool SeAgregoEncoding() const { return FSeAgregoEncoding; }

private:
    QString FXML;
    bool FSeAgregoEncoding = false;
    TFirmaCAF FFirmaCAF = TFirmaCAF::IdkDesconocido;
    std::shared_ptr<const TLlavesAutoridadCAF> FLlaves;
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
