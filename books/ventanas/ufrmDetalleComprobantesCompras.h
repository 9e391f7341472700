#pragma once
// The purchase document-detail window of the consolidated purchase book: the document-detail window with the
// supplier range (the company's suppliers), the VAT, affected and not affected amount ranges, the purchase
// columns (the branch only for a consolidated book) and the chosen documents' amounts summed in currency format
// under the grid and its groups.

#include "books/ventanas/ufrmDetalleComprobantes.h"

#include <QStringList>

// The statement of the supplier lookups: the company's supplier table.
inline const QString SQLProveedoresDetalleCompras =
    QStringLiteral(" SELECT id_cpa01, cod_provee, nom_provee, n_cuit FROM cpa01 ");

// The documents' columns of both grids, in order (the branch only for a consolidated book), and their captions.
QStringList ColumnasDetalleCompras(bool Consolidado);
QString EtiquetaColumnaCompras(const QString& Campo);

class TfrmDetalleComprobantesCompras : public TfrmDetalleComprobantes {
    Q_OBJECT
public:
    using TfrmDetalleComprobantes::TfrmDetalleComprobantes;

    // The amounts summed under the chosen grid.
    static const QStringList CamposSumados;

    QGroupBox* gbxProveedor = nullptr;
    TNumEditJw* neImpIVADesde = nullptr;
    TNumEditJw* neImpIVAHasta = nullptr;
    TNumEditJw* neMontoNetoDesde = nullptr;
    TNumEditJw* neMontoNetoHasta = nullptr;
    TNumEditJw* neImpNoAfDesde = nullptr;
    TNumEditJw* neImpNoAfHasta = nullptr;

protected:
    QString TituloReporteDetalle() const override
    {
        return QStringLiteral("INFORMACIÓN ELECTRÓNICA DE COMPRAS - I.E.C. -: ") +
               TfrmDetalleComprobantes::TituloReporteDetalle();
    }
    void FormCreate() override;
    void FormShow() override;
    void CargarFiltroDetalle() override;
    void ConfigurarFuentesDatos() override;
    void CrearFiltrosPropios(QWidget* Area) override;
    void Reenlazar() override;
};
