#pragma once
// "Documentos incluidos en el libro electrónico": the documents of one stored book, by document type (and issue
// date), with their count ("Documentos: ,0") and the sums of their amounts; printed in landscape under the book's
// title, type and period.

#include "books/udmLibro.h"
#include "printing/ventanas/ufrmAncestroImpresionERP.h"

#include <memory>

class TDBGridJw;
class TDataSource;
class QLabel;

enum class TProceso { prReporteConsumoFolios, prLibroElectronico };

// The amount columns summed under the list, those of them a book's documents have.
QStringList ColumnasSumadas(const TDataSet& Documentos);

class TfrmComprobantesGen : public TfrmAncestroImpresionERP {
    Q_OBJECT
public:
    TfrmComprobantesGen(QWidget* aOwner, TdmLibro& aDmLibro, double aIdLibro, const QString& aTituloRpt,
                        const TFiltro& aFiltro, const QString& aTipoLibro, TDateTime aDesde, TDateTime aHasta);
    ~TfrmComprobantesGen() override;

    bool AgruparPorFecha = true;
    // The list's title, and whether the columns are widened to their contents when it shows.
    QString Titulo = QStringLiteral("Documentos incluidos en el libro electrónico");
    bool AnchoAutomatico = true;
    TProceso Proceso = TProceso::prLibroElectronico;
    QString TituloPrincipal() const { return FTituloPpal; }

    TDBGridJw* grdComp = nullptr;

protected:
    void FormShow() override;
    void AntesDeImprimir() override;
    bool UsarIconosGrandes() override { return false; }

private:
    TdmLibro& FdmLibro;
    double FIdLibro;
    QString FTituloPpal;
    const TFiltro& FFiltro;
    QString FTipoLibro;
    TDateTime FDesde, FHasta;
    std::unique_ptr<TDataSource> FdsComprobantesGen;
};
