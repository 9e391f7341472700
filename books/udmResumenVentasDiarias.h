#pragma once
// The company's daily sales summary: one signed summary per day, in the folio-consumption layout, of the
// electronic receipts (39, 41) the authority accepted ("A" or "O"), over the day range the user chose, never before
// the receipt stage's start day (2020-08-25 for stage "C", else 2021-01-01) nor the first electronic-receipt day,
// and never after yesterday by the server's clock. A day with an accepted receipt that no summary holds yet is
// summarised again whole (sequence + 1); a day of the range without receipts and without a summary gets a summary
// without data; a day with a receipt not yet accepted waits, without a summary of any kind.

#include "books/udmReporteConsumoFoliosBoletas.h"

class TdmResumenVentasDiarias : public TdmReporteConsumoFoliosBoletas {
public:
    using TdmReporteConsumoFoliosBoletas::TdmReporteConsumoFoliosBoletas;

    QString TablaLibros() const override { return QStringLiteral("RESUMEN_VENTAS_DIARIAS"); }
    QString NombreLibro() const override { return QStringLiteral("sus resúmenes de ventas diarias"); }
    QString TablaRelacion() const override { return QStringLiteral("RELACION_DTES_RESUMEN_VENTAS_DIARIAS"); }

    QString SQLFiltroFechas() const override;
    QString SQLFiltro() const override;
    QString SQLFiltroTipos() const override;
    // Every receipt counts once accepted: one sent and not yet answered keeps its day waiting.
    QString SQLLeeEstado() const override { return QStringLiteral("GVA12.T_DOC_DTE IN ('39', '41')"); }
    // A receipt is sent from its stage's first entry day on, as the send run takes them; one not annulled and never
    // sent keeps its day waiting as one sent does.
    QString SQLSeEnvia() const override;
    db::ProceduralBatch SQLTablaDias() const override;
    QString SQLTablaFechas() const override;

protected:
    std::unique_ptr<TGeneradorLibros> CrearGenerador(const TFiltro& Filtro) override;
};

// The receipt stage's first summary day as the statements write it: CASE on GVA16.ETAPA_BOLETA ('20200825' for
// "C", else '20210101').
QString SQLInicioEtapaBoleta(const QString& ColumnaEtapa);
