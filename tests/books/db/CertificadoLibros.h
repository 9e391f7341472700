#pragma once
// The test certificate of the fixtures as the logged user's certificate row (RUT 12345678-5, valid 2000–2099), for
// the book tests that sign on the test database and the benchmarks that sign books and reports.

#include "dte/signature/uCertificadoActivo.h"
#include "foundation/uQxStrUtils.h"
#include "platform/rtl/DateTime.h"

#include <QFile>

class CertificadoLibros : public IConsultaCertificados {
public:
    std::optional<TFilaCertificado> PrimeraFila(const QString&) override
    {
        QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        TFilaCertificado fila;
        fila.cuit_envio = QStringLiteral("12345678-5");
        fila.clave = StrToHex(QStringLiteral("prueba-1234"));
        fila.certif = f.readAll();
        fila.fecha_des = EncodeDate(2000, 1, 1);
        fila.fecha_has = EncodeDate(2099, 1, 1);
        return fila;
    }
};
