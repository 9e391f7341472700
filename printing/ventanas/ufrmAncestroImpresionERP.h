#pragma once
// The base of every listing window: the process form with one print action that asks "¿Dónde quiere enviar la
// información?" and sends the window's component (a grid, tree, list or plain-text editor) to the chosen
// destination: the screen preview or a printer through the component printer, a text file, a mail through the
// desktop's composer, an Excel workbook (written, then opened), the printer chosen in the print dialog, or a PDF
// through the template engine. Derived windows say which component is printed, with which title and subtitles, and
// may override the hooks.
//
// A cancelled print or save dialog prints and writes nothing; the template engine's, the composer's and the
// workbook's failures are shown; a PDF without a folder goes to the user's documents folder. The Excel workbook is
// written to the process's temporary folder as "<listing>.xlsx" and opened with the desktop's program for it (an
// open, unsaved workbook is not something another program can be handed).

#include "forms/uFrmAncestroProcesoERP.h"
#include "printing/uPrntDestConst.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QTextEdit;
class TDataSource;
class TPrintingSystemReportJW;
class TPrntDestDlgJw;
class TPrntDestReporter;

// Opens a written file with the desktop (the exported workbook). The default opens it only when a desktop is there;
// tests install their own (nullptr goes back to the default).
void SetAbrirArchivoExportado(std::function<void(const QString&)> aAbrir);
// The folder a PDF without folder goes to (the user's documents folder by default; tests install their own).
void SetCarpetaDocumentosImpresion(std::function<QString()> aCarpeta);

// A name without extension gets ".txt"; any other keeps its own.
QString NombreArchivoTexto(const QString& aNombre);
// The process's own temporary folder (created 0700 on first use) followed by the name with every "/" as "_".
QString RutaArchivoTemporal(const QString& Nombre);

class TfrmAncestroImpresionERP : public TfrmAncestroProcesoERP {
    Q_OBJECT
public:
    explicit TfrmAncestroImpresionERP(QWidget* aOwner = nullptr);
    ~TfrmAncestroImpresionERP() override;

    TPrntDestDlgJw* PrntDestDlgJw1;
    TPrntDestReporter& PrntDestReporter1() { return *FPrntDestReporter1; }

    // Creates the component printer on first use (company, title, subtitles; the print title "<line> - <title>").
    TPrintingSystemReportJW* PSReportJW();
    bool HayPSReportJW() const { return fPSReportJW != nullptr; }

    QString TituloReporte() const { return fTituloReporte; }
    // Also the window's caption.
    void SetTituloReporte(const QString& v);
    QString SubTitulosReporte() const { return fSubTitulosReporte; }
    void SetSubTitulosReporte(const QString& v) { fSubTitulosReporte = v; }
    QObject* ComponenteAImpremir() const { return fComponenteAImpremir; }
    void SetComponenteAImpremir(QObject* v) { fComponenteAImpremir = v; }
    bool OrientacionVertical() const { return fOrientacionVertical; }
    void SetOrientacionVertical(bool v) { fOrientacionVertical = v; }
    bool AjustarAPagina() const { return fAjustarAPagina; }
    void SetAjustarAPagina(bool v) { fAjustarAPagina = v; }
    bool CentrarEnHorizontal() const { return fCentrarEnHorizontal; }
    void SetCentrarEnHorizontal(bool v) { fCentrarEnHorizontal = v; }
    bool CentrarEnVertical() const { return fCentrarEnVertical; }
    void SetCentrarEnVertical(bool v) { fCentrarEnVertical = v; }
    bool AcumulaTxt() const { return fAcumulaTxt; }
    void SetAcumulaTxt(bool v) { fAcumulaTxt = v; }
    // The program's printer object's current printer (-1: the default printer).
    int PrinterIndex() const;
    void SetPrinterIndex(int v);
    TPrintingMode PrintingDestination() const { return fPrintingDestination; }
    bool AgregaAdjuntos() const { return FAgregaAdjuntos; }
    void SetAgregaAdjuntos(bool v) { FAgregaAdjuntos = v; }
    QString TipoArchivoMail() const { return FTipoArchivoMail; }
    void SetTipoArchivoMail(const QString& v) { FTipoArchivoMail = v; }
    QString DestinatarioMail() const { return FDestinatarioMail; }
    void SetDestinatarioMail(const QString& v) { FDestinatarioMail = v; }
    // The collected attachments.
    QStringList Adjuntos() const { return FlstAttachs; }
    // The data source the Excel export reads (the printed grid's own when none is set).
    TDataSource* DsGrilla = nullptr;
    // The listing's name (attachments and PDF file names).
    QString NombreListadoActual() const { return FNombreListadoActual; }
    void SetNombreListadoActual(const QString& v) { FNombreListadoActual = v; }

    // The print action: the destination asked, then the print.
    void Imprimir() override;
    // Listing windows get no extra buttons in the "Utiles" bar.
    void AgregarBotonesUtiles() override {}
    bool PrntDestDlgJw1Impresora(QObject* Sender);
    // The hidden plain-text editor that accumulates listings (created on first use).
    QTextEdit* EditorTextoPlano();
    void ActualizarAcciones() override;
    // The help action: the application's help at the form's help context (the book windows open their module's
    // help instead).
    void actAyudaExecute() override;

protected:
    void FormCreate() override;
    void FormShow() override;

    virtual void ExportarAExcel();
    virtual void EnviarPorMail();
    virtual void ImprimirComponenteImpl();
    virtual void PrepararComponente(std::vector<int>& Ocultas);
    virtual void EjecutarImpresion();
    virtual void RestaurarComponente(std::vector<int>& Ocultas);
    virtual void AntesDeImprimir() {}
    virtual void PrepararImpresion() {}
    virtual QTextEdit* CrearEditorTextoPlano();
    virtual void GuardarTexto();
    virtual bool ObtenerDestino();
    virtual void ImprimirADestino();

    QString FNombreListadoActual;
    QString NombreEmpresa;

private:
    void ImprimirComponente();
    void ImprimirPDF();
    void AcumularTexto(QObject* Componente);
    void GuardarAdjuntoRTF(QTextEdit& Editor);
    void GuardarAdjuntoPDF(QTextEdit& Editor);
    void MostrarError(const QString& aTexto);
    // The template component with the form's settings.
    void NuevoReporte();
    // Prepare and Execute of the template component; a failure is shown (false).
    bool EjecutarReporte();
    TDataSource* FuenteExcel() const;

    QString fSubTitulosReporte;
    QString fTituloReporte;
    QPointer<QObject> fComponenteAImpremir;
    bool fOrientacionVertical = true;
    TPrintingSystemReportJW* fPSReportJW = nullptr;
    QTextEdit* fredtImpresionPlano = nullptr;
    bool fCentrarEnHorizontal = false, fCentrarEnVertical = false, fAjustarAPagina = false, fAcumulaTxt = false;
    TPrintingMode fPrintingDestination = pmScreen;
    bool FAgregaAdjuntos = false;
    QStringList FlstAttachs;
    QString FTipoArchivoMail;
    QString FDestinatarioMail;
    std::unique_ptr<TPrntDestReporter> FPrntDestReporter1;
};
