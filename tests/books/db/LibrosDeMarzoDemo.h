#pragma once
// The demo company's books of March 2024 as the book tests on the demo data ask for them: the company as their
// issuer, and the sales and dispatch books of the month, whole.

#include "books/uContextoLibros.h"
#include "platform/rtl/DateTime.h"

class TCertificadoActivo;

namespace demo {

// The demo company (RUT 76354771-K, an electronic issuer since 15 March 2021) issuing with `certificado`.
template <class M> void EmisorDeLibros(M& m, TCertificadoActivo& certificado)
{
    m.CertificadoActivo = &certificado;
    m.DatosEmisor.CUIT = QStringLiteral("76354771-K");
    m.DatosEmisor.FecInsDE = EncodeDate(2021, 3, 15);
}

inline TFiltroVentas VentasDeMarzo()
{
    TFiltroVentas f;
    f.SetTipoLibro(QStringLiteral("Mensual"));
    f.SetTipoEnvio(QStringLiteral("Total"));
    f.SetFechaDesde(EncodeDate(2024, 3, 1));
    f.SetFechaHasta(EncodeDate(2024, 3, 1));
    return f;
}

// The special dispatch book of March (notification 102006), with the electronic and the paper guides.
inline TFiltroDespacho GuiasDeMarzo()
{
    TFiltroDespacho f;
    f.SetTipoLibro(QStringLiteral("Especial"));
    f.SetTipoEnvio(QStringLiteral("Total"));
    f.SetFechaDesde(EncodeDate(2024, 3, 1));
    f.SetFechaHasta(EncodeDate(2024, 3, 31));
    f.SetNroNotificacion(102006);
    f.SetDetalleDocElect(true);
    f.SetDetalleDocNoElect(true);
    return f;
}

}  // namespace demo
