#pragma once
// "Conciliación de documentos": the user picks the month and the registry files downloaded from the authority's web
// site and starts the reconciliation of the company's documents with them. The window checks the period and the
// files, runs the reconciliation (TConciliacionDocumentos) under the busy window, which is closed on every way out,
// and shows the result rows in the result window. A failing check or run raises its message; the action shows it
// and the window stays open for a correction.

#include "printing/ventanas/ufrmAncestroImpresionERP.h"
#include "platform/rtl/DateTime.h"

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCalendarPopupJw;
class TConciliacionDocumentos;
class TDateJw;
class TFrmResultadoConciliacionDocumentos;
class TOpenDialogJw;
class TdmRegistroDeComprasYVentas;

class TfrmSeleccionArchivosCSVConciliacion : public TfrmAncestroImpresionERP {
    Q_OBJECT
public:
    explicit TfrmSeleccionArchivosCSVConciliacion(QWidget* aOwner = nullptr);
    ~TfrmSeleccionArchivosCSVConciliacion() override;

    bool EsCompras() const { return FEsCompras; }
    void SetEsCompras(bool v) { FEsCompras = v; }
    // The registry data module (not owned); set before the window is shown.
    TdmRegistroDeComprasYVentas* DataModule() const { return FDataModule; }
    void SetDataModule(TdmRegistroDeComprasYVentas* v);
    bool EsConsolidado() const { return FEsConsolidado; }
    void SetEsConsolidado(bool v) { FEsConsolidado = v; }

    QString SufijoConfigForm() const override { return QStringLiteral("_1"); }
    bool UsarIconosGrandes() override { return false; }

    // Captions, texts and rows of the mode.
    void SetearFormSegunModulo();
    // The run (raises its checks' and the road's messages).
    void ConciliarDocumentos();
    // "Examinar" of a file row: the open dialog; on OK the chosen name replaces the edit's text.
    void Examinar(QLineEdit* aEdit);
    // The period button: the edit's text validated, then the month calendar on its date; a month picked there before
    // August 2017 is refused (closing the calendar refuses nothing).
    void ElegirPeriodo();
    void actAyudaExecute() override;
    void ActualizarAcciones() override;

    // The reconciliation of the window (created with it).
    TConciliacionDocumentos& Conciliacion();
    // Shows the result window modally; tests replace it to look at the window instead.
    std::function<void(TFrmResultadoConciliacionDocumentos&)> EjecutarResultado;

    TDateJw* edtPeriodo = nullptr;
    QLineEdit* edtRegistro = nullptr;
    QLineEdit* edtPendiente = nullptr;
    QLineEdit* edtNoIncluir = nullptr;
    QLineEdit* edtReclamados = nullptr;
    QLabel* lblRegistro = nullptr;
    QLabel* lblInstruccion = nullptr;
    QLabel* lblInfo = nullptr;
    QCheckBox* chkProcesaSoloDiferencias = nullptr;
    QPushButton* btnConciliar = nullptr;
    QAction* actConciliarDocumentos = nullptr;
    TOpenDialogJw* OpenDialog = nullptr;
    TCalendarPopupJw* calpt = nullptr;
    QGroupBox* grpArchivos = nullptr;

    // The four file edits in the order REGISTRO, PENDIENTES, NO INCLUIR, RECLAMADOS.
    QList<QLineEdit*> EditsArchivos() const;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    struct TFilaArchivo {
        QLabel* Etiqueta = nullptr;
        QLineEdit* Edit = nullptr;
        QPushButton* Boton = nullptr;
    };
    TFilaArchivo CrearFila(QWidget* aPadre, int aFila, const QString& aTipo, const char* aNombre);
    QStringList TextosArchivos() const;

    bool FEsCompras = false;
    std::unique_ptr<TConciliacionDocumentos> FComparador;
    TdmRegistroDeComprasYVentas* FDataModule = nullptr;
    bool FEsConsolidado = false;
    QList<TFilaArchivo> FFilas;
};
