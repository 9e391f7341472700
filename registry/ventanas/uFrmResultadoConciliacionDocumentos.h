#pragma once
// "Resultados de la conciliación": the result rows of a reconciliation in a grid, one line per document with its
// amounts and its difference lines (several lines in one cell), the sums of the amounts, the counters, the choice
// between every document and those with differences ("Actualizar" rebuilds the rows from the list), printing and
// export of the grid, the help on how to solve differences and, in purchase mode, the document opened in the
// suite's purchases-module program by a click on its folio.
//
// The rows live in a disconnected recordset built anew for each display (uReglasConciliacion.h), shown through a
// client dataset; the window reads the result list and never changes it.

#include "printing/ventanas/ufrmAncestroImpresionERP.h"

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TClientDatasetJW;
class TComprobanteChileResultadoComparacionList;
class TDBGridJw;
class TDataSource;

class TFrmResultadoConciliacionDocumentos : public TfrmAncestroImpresionERP {
    Q_OBJECT
public:
    explicit TFrmResultadoConciliacionDocumentos(QWidget* aOwner = nullptr);
    ~TFrmResultadoConciliacionDocumentos() override;

    // The list shown (not owned: it belongs to the comparer).
    TComprobanteChileResultadoComparacionList* ListaResultados() const { return FListaResultados; }
    void SetListaResultados(TComprobanteChileResultadoComparacionList* v) { FListaResultados = v; }
    bool SoloDiferencias() const { return FSoloDiferencias; }
    void SetSoloDiferencias(bool v) { FSoloDiferencias = v; }
    int CantidadDocumentosProcesados() const { return FCantidadDocumentosProcesados; }
    void SetCantidadDocumentosProcesados(int v) { FCantidadDocumentosProcesados = v; }
    bool EsCompras() const { return FEsCompras; }
    void SetEsCompras(bool v) { FEsCompras = v; }
    // The grid holds rows (the folio's colouring runs only then).
    bool ColumnasCreadas() const { return FColumnasCreadas; }
    void SetColumnasCreadas(bool v) { FColumnasCreadas = v; }
    bool EsConsolidado() const { return FEsConsolidado; }
    void SetEsConsolidado(bool v) { FEsConsolidado = v; }

    QString SufijoConfigForm() const override { return QStringLiteral("_1"); }
    bool UsarIconosGrandes() override { return false; }

    // Builds the rows from the list with the radio buttons' choice, the columns of the mode and the counters.
    void CargarResultados();
    // A click on the folio of a record (its position in the dataset): in purchase mode outside consolidated mode, the row's document in the
    // purchases-module program (nothing for a row without TCOMP); a start that fails is logged.
    void AbrirDocumento(int aFila);
    // Whether the record's folio shows black (the document exists only in the registry file) rather than blue.
    bool FolioEnNegro(int aFila) const;
    // The link "Haga clic aquí para conocer cómo solucionarlas".
    void AbrirGuiaSoluciones();
    void actAyudaExecute() override;
    void Imprimir() override;

    TDataSet& dstResultados();
    TDataSource* dsResultados() const { return FdsResultados.get(); }

    QGroupBox* grpVisualizar = nullptr;
    QRadioButton* rbSoloConDiferencia = nullptr;
    QRadioButton* rbTodos = nullptr;
    QPushButton* btnActualizar = nullptr;
    QAction* actActualizarResultados = nullptr;
    QLabel* lblCantidadProcesados = nullptr;
    QLabel* lblCantidadDiferencias = nullptr;
    QLabel* lblDiferencias = nullptr;
    QLabel* lblLinkGuiaImplementacion = nullptr;
    TDBGridJw* grdResultado = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    void AplicarColumnas();
    void AbrirAyuda(int aArchivo, int aTema);

    TComprobanteChileResultadoComparacionList* FListaResultados = nullptr;
    bool FSoloDiferencias = false;
    int FCantidadDocumentosProcesados = 0;
    bool FEsCompras = false;
    bool FColumnasCreadas = false;
    bool FEsConsolidado = false;
    std::unique_ptr<TClientDatasetJW> FdstResultados;
    std::unique_ptr<TDataSource> FdsResultados;
    bool FTotalesCreados = false;
};
