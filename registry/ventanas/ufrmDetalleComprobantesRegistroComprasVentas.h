#pragma once
// The documents that a complement file will hold, with a check column by which the user keeps or drops each one.
// The rows are the registry data module's memory table (dsDetalleComprobantes), which the generator reads; Cancel
// puts back the selection the window was shown with, row by row; Accept keeps it. A click on a folio opens the
// document's card in the suite's query-report program (EjecutarFichaComprobante).

#include "printing/ventanas/ufrmAncestroImpresionERP.h"

#include <memory>

class TDBGridJw;
class TDataSource;
namespace services {
class ILogOn;
}

// The document's card in the query-report program: company id, user and installation number from the session's
// logon service, then TVorpExecuteFichas::Comprobante with the module, type, number, supplier code and barcode.
void EjecutarFichaComprobante(services::ILogOn* aLogOn, int aModulo, const QString& aTipo, const QString& aNumero,
                              const QString& aCodProveedor, const QString& aCodBarra);

class TfrmDetalleComprobantesRegistroComprasVentas : public TfrmAncestroImpresionERP {
    Q_OBJECT
public:
    explicit TfrmDetalleComprobantesRegistroComprasVentas(QWidget* aOwner = nullptr);
    ~TfrmDetalleComprobantesRegistroComprasVentas() override;

    bool EsCompras() const { return FEsCompras; }
    void SetEsCompras(bool v) { FEsCompras = v; }
    bool EsCentral() const { return FEsCentral; }
    void SetEsCentral(bool v) { FEsCentral = v; }
    // The view's data source (the module's dsDetalleComprobantes; not owned).
    void SetDataSource(TDataSource* aFuente);
    TDataSet* DataSet() const;

    QString SufijoConfigForm() const override { return QStringLiteral("_1"); }
    bool UsarIconosGrandes() override { return false; }

    // "Marcar todos" / "Desmarcar todos".
    void MarcarComprobantes(bool aMarcar);
    // The folio of a row (its position in the dataset): the document's card.
    void AbrirFicha(int aFila);
    void Imprimir() override;
    void ActualizarAcciones() override;

    TDBGridJw* grdComprobantes = nullptr;
    QAction* actSelectAll = nullptr;
    QAction* actUnselectAll = nullptr;
    // The visible columns, by field, in display order (set on showing).
    QStringList Columnas() const;
    // Caption of the code column ("Cliente" or "Proveedor") and whether the book column shows (sales).
    QString TituloCodigo = QStringLiteral("Proveedor");
    bool MostrarTalonario = false;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool AceptarHabilitado() override { return true; }
    bool CancelarHabilitado() override { return true; }
    void DespuesDeAceptar() override;
    void CancelarDatos() override;
    void DespuesDeCancelar() override;
    void closeEvent(QCloseEvent* aEvento) override;

private:
    void GuardarSeleccionInicial();
    // Posts a pending edit of the list (the check box clicked last).
    void GrabarPendiente();

    struct TFilaGuardada {
        int IdComp = 0;
        bool Seleccionado = false;
    };
    QList<TFilaGuardada> FcmdDetalleComprobantes;
    bool FEsCompras = false;
    bool FEsCentral = false;
    TDataSource* FFuente = nullptr;
};
