/*
 * Reduces a stamp's text to one line and signs it with RSA and SHA-1 inside the process. The text
 * is normalised when it is set, not when it is signed, so timbrar signs exactly what the getter
 * shows. Text and key must be set before timbrar, whose only lasting state outside the object is
 * one remembered key per thread.
 */
#include "dte/signature/UDTETimbre.h"

#include "platform/crypto/Rsa.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/SystemFolders.h"

#include <optional>

QString UnirLineasRecortadas(const QString& Texto)
{
    // Only the edges and line breaks matter here: blanks inside a single line are kept by the full
    // walk too, so such a text can go back unchanged.
    if (Texto.isEmpty() ||
        (Texto.front() > u' ' && Texto.back() > u' ' && !Texto.contains(u'\r') && !Texto.contains(u'\n')))
        return Texto;
    QString result;
    result.reserve(Texto.size());
    AgregarLineasRecortadas(result, Texto);
    return result;
}

void AgregarLineasRecortadas(QString& Salida, QStringView Texto)
{
    qsizetype inicio = 0;
    const qsizetype n = Texto.size();
    // With " ab \r\n cd" the first round ends at 4 and appends "ab", the next starts at 6 and
    // appends "cd", giving "abcd". A text ending in a break gets one last empty round.
    while (inicio <= n) {
        qsizetype fin = inicio;
        while (fin < n && Texto[fin] != u'\r' && Texto[fin] != u'\n')
            ++fin;
        // The line without the blanks and control characters at its edges.
        qsizetype a = inicio;
        qsizetype b = fin;
        while (a < b && Texto[a] <= u' ')
            ++a;
        while (b > a && Texto[b - 1] <= u' ')
            --b;
        Salida += Texto.mid(a, b - a);
        if (fin >= n)
            break;
        inicio = fin + ((Texto[fin] == u'\r' && fin + 1 < n && Texto[fin + 1] == u'\n') ? 2 : 1);
    }
}

void TDTETimbre::SettextoAFirmar(const QString& Value) { FtextoAFirmar = UnirLineasRecortadas(Value); }

void TDTETimbre::SetsystemDir(const QString& Value) { FsystemDir = IncludeTrailingPathDelimiter(Value); }

void TDTETimbre::SetworkingDir(const QString& Value) { FworkingDir = IncludeTrailingPathDelimiter(Value); }

bool TDTETimbre::timbrar(QString& error)
{
    Fencode.clear();
    try {
        // Each thread keeps the key of the last authorisation it stamped with: document after document of one
        // authorisation neither converts its text nor takes the process's shared lock.
        thread_local struct {
            QString Pem;
            std::optional<crypto::RsaKey> Llave;
        } ultima;
        if (!ultima.Llave || ultima.Pem != FprivateKey) {
            // Emptied before the new key is read, and Pem set after it: if the reading raises, the
            // next call finds no key and reads again instead of signing with the former one.
            ultima.Llave.reset();
            ultima.Llave = crypto::RsaKey::FromPrivatePemRecordada(FprivateKey.toLatin1());
            ultima.Pem = FprivateKey;
        }
        Fencode = QString::fromLatin1(crypto::ToBase64(ultima.Llave->SignSha1(EncodeCp1252(FtextoAFirmar))));
        return true;
    } catch (const Exception& e) {
        error = QStringLiteral("Falla al invocar rutinas de openSSL (%1)").arg(e.Message());
    } catch (const std::exception& e) {
        error = QStringLiteral("Falla en el método TDTETimbre.timbrar (%1)").arg(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
