#pragma once
// The document detail of the receipt reports and daily summaries: the documents a generation would take, grouped by
// issue date, read-only, with the four amounts in currency format summed under every day and under the grid. For a
// head office (EsCentral) the branch column shows, the columns fill the width and the folios are counted
// ("Documentos: N").

#include "books/ventanas/ufrmDetalleComprobantes.h"

class TfrmDetalleComprobantesBoletas : public TfrmDetalleComprobantes {
    Q_OBJECT
public:
    using TfrmDetalleComprobantes::TfrmDetalleComprobantes;

    // Set by the caller before the window is shown.
    bool EsCentral() const { return FEsCentral; }
    void SetEsCentral(bool v) { FEsCentral = v; }

    // The refresh, then the columns and their widths again.
    void RefrescarDatos() override;

protected:
    void FormShow() override;
    // A head office's columns follow the grid's width.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ConfigurarColumnas();
    void AplicarAnchos();

    bool FEsCentral = false;
    bool FMostrada = false;
};
