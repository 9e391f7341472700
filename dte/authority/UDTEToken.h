#pragma once
// The access-token exchange of the authority's SOAP services: the signed getToken request for a seed, and the
// token read out of the service's answer.

#include <QString>

class TDTEToken {
public:
    TDTEToken() = delete;

    // Writes "<getToken><Item><Semilla>seed</Semilla></Item></getToken>" to Token.XML in WorkDirDTE (one line, a
    // line break at the end, no declaration), signs the whole document with the certificate into TokenOut.XML
    // (empty URI, enveloped-signature transform, X509Data with issuer, serial number, subject and certificate) and
    // answers its text in XML. Both files are deleted first. False with the signer's reason in Error.
    static bool obtenerXMLToken(const QString& seed, const QString& certFileName, const QString& certPassword,
                                const QString& WorkDirDTE, QString& XML, QString& Error);

    // Plain text search, no XML parsing: without "<ESTADO>00</ESTADO>" the answer is False with Error
    // " Ver lista de errores"; otherwise strToken is the text between the first "<TOKEN>" and the first
    // "</TOKEN>", untrimmed. strToken is cleared first.
    static bool ObtenerValores(const QString& XMLToken, QString& strToken, QString& Error);
};
