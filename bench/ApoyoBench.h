#pragma once
// What several benchmarks share to set up their data: the demo's scripts run on a connection, and a fixture CAF
// widened to the range a batch needs.

#include "platform/crypto/Rsa.h"
#include "platform/db/Connection.h"

#include <QFile>
#include <QString>

#include <stdexcept>

namespace {

// Runs a T-SQL script whose batches are separated by lines holding only "GO".
inline void EjecutarScript(db::Connection& c, const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("script not found");
    QString lote;
    for (const QString& linea : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (linea.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            if (!lote.trimmed().isEmpty())
                c.Execute(lote);
            lote.clear();
        } else {
            lote += linea + u'\n';
        }
    }
    if (!lote.trimmed().isEmpty())
        c.Execute(lote);
}

// The fixture CAF `caf` (its text) with its range set to Desde..Hasta, its authorisation signed again with the test
// authority's key (as tests/fixtures/caf/make-fixtures.sh signs it).
inline QString CafAmplio(QString caf, int Desde, int Hasta)
{
    const qsizetype rng = caf.indexOf(QStringLiteral("<RNG>"));
    const qsizetype finRng = caf.indexOf(QStringLiteral("</RNG>"));
    if (rng < 0 || finRng < rng)
        throw std::runtime_error("fixture CAF without a range");
    caf.replace(rng, finRng + 6 - rng, QStringLiteral("<RNG><D>%1</D><H>%2</H></RNG>").arg(Desde).arg(Hasta));
    const qsizetype desde = caf.indexOf(QStringLiteral("<DA>"));
    const qsizetype hasta = caf.indexOf(QStringLiteral("</DA>")) + 5;
    QFile f(QStringLiteral(OVLN_SOURCE_DIR "/tests/fixtures/caf/autoridad-privada.pem"));
    if (desde < 0 || hasta < desde || !f.open(QIODevice::ReadOnly))
        throw std::runtime_error("fixture CAF or authority key missing");
    const crypto::RsaKey autoridad = crypto::RsaKey::FromPrivatePem(f.readAll());
    const QByteArray firma = crypto::ToBase64(autoridad.SignSha1(caf.mid(desde, hasta - desde).toLatin1()));
    const qsizetype frma = caf.indexOf(u'>', caf.indexOf(QStringLiteral("<FRMA"))) + 1;
    const qsizetype finFrma = caf.indexOf(QStringLiteral("</FRMA>"), frma);
    caf.replace(frma, finFrma - frma, QString::fromLatin1(firma));
    return caf;
}

}  // namespace
