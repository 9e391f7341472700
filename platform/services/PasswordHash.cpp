/*
 * Turns a password into a self-describing text and checks a password against such a text. Both
 * directions go through Derivar, and verification takes the iteration count, salt and hash length
 * from the stored text, so changed defaults leave older hashes valid.
 */
#include "platform/services/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>

namespace services {

namespace {

const QString kPrefijo = QStringLiteral("pbkdf2-sha256");
constexpr int kLargoSal = 16;
constexpr int kLargoHash = 32;

QByteArray Derivar(const QString& password, const QByteArray& sal, int iteraciones, int largo)
{
    QByteArray clave = password.toUtf8();
    QByteArray salida(largo, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(clave.constData(), int(clave.size()),
                                     reinterpret_cast<const unsigned char*>(sal.constData()), int(sal.size()),
                                     iteraciones, EVP_sha256(), largo, reinterpret_cast<unsigned char*>(salida.data()));
    // Wipes the UTF-8 copy before either return, so the clear text does not linger in freed
    // memory.
    OPENSSL_cleanse(clave.data(), size_t(clave.size()));
    if (ok != 1)
        return QByteArray();
    return salida;
}

}  // namespace

QString HashPassword(const QString& password, int iterations)
{
    QByteArray sal(kLargoSal, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sal.data()), kLargoSal) != 1)
        return QString();
    const QByteArray hash = Derivar(password, sal, iterations, kLargoHash);
    if (hash.isEmpty())
        return QString();
    // With the defaults this gives 90 characters: 13 + 6 + 24 + 44 and three separators. Base64
    // has no '$', so VerifyPassword's split finds four parts.
    return kPrefijo + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(sal.toBase64()) + u'$' +
           QString::fromLatin1(hash.toBase64());
}

bool VerifyPassword(const QString& password, const QString& stored)
{
    const QStringList partes = stored.trimmed().split(u'$');
    if (partes.size() != 4 || partes[0] != kPrefijo)
        return false;
    bool ok = false;
    const int iteraciones = partes[1].toInt(&ok);
    // The upper bound limits how long a damaged count can keep the derivation busy.
    if (!ok || iteraciones < 1 || iteraciones > 10000000)
        return false;
    const QByteArray sal = QByteArray::fromBase64(partes[2].toLatin1());
    const QByteArray esperado = QByteArray::fromBase64(partes[3].toLatin1());
    if (sal.isEmpty() || esperado.isEmpty())
        return false;
    const QByteArray hash = Derivar(password, sal, iteraciones, int(esperado.size()));
    // The size test comes first: a failed derivation is empty and cannot match, and the comparison
    // never reads past either buffer.
    return hash.size() == esperado.size() &&
           CRYPTO_memcmp(hash.constData(), esperado.constData(), size_t(hash.size())) == 0;
}

}  // namespace services
