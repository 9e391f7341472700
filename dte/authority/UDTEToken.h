#pragma once
// The access-token exchange of the authority's SOAP services: the signed getToken request for a seed, and the
// token read out of the service's answer.

#include <QString>

class TDTEToken {
public:
    TDTEToken() = delete;

    // Writes "<getToken><Item><Semilla>seed</Semilla></Item></getToken>" to Token.XML (one line, a line break at
    // the end, no declaration), signs the whole document with the certificate into TokenOut.XML (empty URI,
    // enveloped-signature transform, X509Data with issuer, serial number, subject and certificate) and answers its
    // text in XML. Both files live in a private folder of this request inside the run's own temporary folder
    // (uCarpetaTemporal.h), removed before it answers: another run, another company's, or another thread of this
    // one never reads or replaces them. False with the signer's reason in Error.
    static bool obtenerXMLToken(const QString& seed, const QString& certFileName, const QString& certPassword,
                                QString& XML, QString& Error);

    // Plain text search, no XML parsing: without "<ESTADO>00</ESTADO>" the answer is False with Error
    // " Ver lista de errores"; otherwise strToken is the text between the first "<TOKEN>" and the first
    // "</TOKEN>", untrimmed. strToken is cleared first.
    static bool ObtenerValores(const QString& XMLToken, QString& strToken, QString& Error);
};
