#pragma once
// Recognised certification authorities: the certificates of a folder of PEM files, against which a signer's
// certificate is checked (issued by one of them, directly or through intermediate certificates of the folder, and
// valid at a given moment). Every certificate of the folder is a trust anchor, a self-signed root as much as an
// intermediate one, so an installation recognises exactly what it put there.

#include "platform/crypto/Rsa.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

struct x509_store_st;

namespace crypto {

class Certificadoras {
public:
    Certificadoras() = default;

    // Reads every "*.pem" and "*.crt" file of the folder (each may hold several certificates). ECryptoError, with
    // a Spanish message naming the folder, when the folder cannot be read or holds no certificate; a file that
    // holds none is named in Omitidos().
    static Certificadoras DesdeCarpeta(const QString& carpeta);

    bool IsNull() const { return !FAlmacen; }
    const QString& Carpeta() const { return FCarpeta; }
    int Cantidad() const { return FCantidad; }
    const QStringList& Omitidos() const { return FOmitidos; }

    // True when the certificate (DER) chains to one of the folder's certificates and it and every certificate of
    // its chain are valid at `momento`; false with the reason in Spanish.
    bool Verificar(const QByteArray& certificadoDer, const QDateTime& momento, QString& error) const;

private:
    std::shared_ptr<x509_store_st> FAlmacen;
    QString FCarpeta;
    int FCantidad = 0;
    QStringList FOmitidos;
};

}  // namespace crypto
