#pragma once
// The judgement of a signing certificate before it is stored: not expired on a given day, and either self-signed or
// issued by a certificate found among the trusted ones (the system's trust paths and configured folders) or among
// the certificates the file itself carries. Everything is read from memory: no certificate, key or password is ever
// written out.

#include "platform/crypto/Certificate.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace crypto {

enum class JuicioCertificado { Valido, Vencido, Invalido };

struct OpcionesValidacion {
    // The day judged; "today" is its midnight in local time.
    QDate Hoy;
    // Whether the system's trust paths (OpenSSL's default certificate file and folder) are searched.
    bool AlmacenSistema = true;
    // Folders whose certificate files (PEM, possibly several per file, or DER) are trusted as well.
    QStringList CarpetasConfianza;
};

// The certificates a file carries besides its holder's: a PKCS #12 file's chain, a PEM file's further
// certificates. Empty when there are none or the file cannot be read with the password.
std::vector<std::shared_ptr<x509_st>> CertificadosDelArchivo(const QByteArray& archivo, const QString& password);

// Every certificate of a PEM text, in order; empty when it holds none.
std::vector<std::shared_ptr<x509_st>> CertificadosPem(const QByteArray& texto);

// Judges the credential read from `archivo` with `password`:
//   - Vencido when today's midnight is later than its valid-to moment;
//   - Valido when it is self-signed;
//   - when its issuer is trusted: Vencido when today's midnight is on or after the issuer's valid-to moment,
//     else Valido;
//   - when its issuer is among the file's own certificates, that issuer is judged the same way;
//   - otherwise Valido when the credential carries its private key or the file is a bare DER certificate, else
//     Invalido.
JuicioCertificado JuzgarCertificado(const Credencial& credencial, const QByteArray& archivo, const QString& password,
                                    const OpcionesValidacion& opciones);

// The subject's common name (the first CN), UTF-8 decoded; empty when there is none.
QString NombreComunSujeto(const Credencial& credencial);

}  // namespace crypto
