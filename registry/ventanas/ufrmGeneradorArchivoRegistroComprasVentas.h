#pragma once
// The complement file of one kind for one month: the window lists the month's documents of the kind through the
// registry data module, lets the user keep or drop each one in the document selection window, takes the
// destination (the suite's common folder by default, "Examinar" for another) and writes the file in four steps:
// destination, selection, content, writing (registry/uArchivoComplementoRegistro.h). Each step's failure stops the
// generation without touching the file, and the window stays open.

#include "printing/ventanas/ufrmAncestroImpresionERP.h"
#include "registry/udmRegistroDeComprasYVentas.h"

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class TBrowseFolderDlgJW;
class TEditJw;
class TfrmDetalleComprobantesRegistroComprasVentas;

class TfrmGeneradorArchivoRegistroComprasVentas : public TfrmAncestroImpresionERP {
    Q_OBJECT
public:
    explicit TfrmGeneradorArchivoRegistroComprasVentas(QWidget* aOwner = nullptr);
    ~TfrmGeneradorArchivoRegistroComprasVentas() override;

    TdmRegistroDeComprasYVentas* DataModule() const { return FDataModule; }
    void SetDataModule(TdmRegistroDeComprasYVentas* v) { FDataModule = v; }
    TDateTime Periodo() const { return FPeriodo; }
    void SetPeriodo(TDateTime v) { FPeriodo = v; }
    TipoArchivoAGenerar GetTipoArchivoAGenerar() const { return FTipoArchivoAGenerar; }
    void SetTipoArchivoAGenerar(TipoArchivoAGenerar v) { FTipoArchivoAGenerar = v; }
    bool EsCentral() const { return FEsCentral; }
    void SetEsCentral(bool v) { FEsCentral = v; }
    QString NombreArchivo() const { return FNombreArchivo; }

    QString SufijoConfigForm() const override { return QStringLiteral("_1"); }
    bool UsarIconosGrandes() override { return false; }

    // "Examinar": the folder dialog, starting at the common folder.
    void Examinar();
    // "Consultar documentos": the selection window over the module's list.
    void ConsultarDocumentos();
    // "Generar archivo": the four steps.
    void GenerarArchivo();
    void ActualizarAcciones() override;
    void actAyudaExecute() override;

    // Shows the selection window modally; tests replace it to work on the window instead.
    std::function<void(TfrmDetalleComprobantesRegistroComprasVentas&)> EjecutarSeleccion;

    QTabWidget* pcPaginas = nullptr;
    TEditJw* edtDirectorio = nullptr;
    QPushButton* btnExaminar = nullptr;
    QPushButton* btnConsultarDocumentos = nullptr;
    QPushButton* btnGenerarArchivo = nullptr;
    QAction* actGenerarArchivo = nullptr;
    TBrowseFolderDlgJW* bdgDirectory = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    QString Titulo() const;
    TdmRegistroDeComprasYVentas* FDataModule = nullptr;
    TDateTime FPeriodo = 0;
    QString FNombreArchivo;
    TipoArchivoAGenerar FTipoArchivoAGenerar = taNoElectCompras;
    bool FEsCentral = false;
};
