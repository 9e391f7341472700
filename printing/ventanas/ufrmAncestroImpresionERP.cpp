/*
 * Sends a grid or a text editor to the destination chosen in a dialog. Imprimir asks for it and
 * ImprimirADestino branches on fPrintingDestination, which the printing step reads again. Two
 * engines share the work: the printing object that PSReportJW creates on demand, for preview and
 * printers, and the reporter in FPrntDestReporter1, which makes PDFs from plain text. Mail works
 * in two modes: runs that add attachments collect files in FlstAttachs, and a run with
 * FAgregaAdjuntos off opens the message with them.
 */
#include "printing/ventanas/ufrmAncestroImpresionERP.h"

#include "gui/uAbrirEnEscritorio.h"

#include "printing/ventanas/UCWPrntDestDlgJw.h"
#include "printing/ventanas/uDBExportToExcel.h"
#include "printing/ventanas/uPrintingSystemReportJW.h"
#include "printing/ventanas/uSendMailMAPI.h"
#include "printing/ventanas/uWindowsInfo.h"

#include "controls/UCWDBGridJw.h"
#include "controls/UCWDialogs.h"
#include "environment/uInicializacion.h"
#include "foundation/UDulanException.h"
#include "foundation/uLogueoJW.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"
#include "printing/uPrinter.h"
#include "printing/uPrntDestReporter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextEdit>
#include <QUrl>

#include <unistd.h>

namespace {

// A static inside the function exists by the time it is first asked for, whatever the order of
// static initialisation. An empty function means the default behaviour.
std::function<void(const QString&)>& AbrirInstalado()
{
    static std::function<void(const QString&)> abrir;
    return abrir;
}

std::function<QString()>& CarpetaDocumentosInstalada()
{
    static std::function<QString()> carpeta;
    return carpeta;
}

QString CarpetaDocumentos()
{
    if (CarpetaDocumentosInstalada())
        return CarpetaDocumentosInstalada()();
    const QString personal = WindowsInfo().PersonalDir();
    // PersonalDir is empty when the documents folder does not exist; the home folder then takes
    // its place.
    return personal.isEmpty() ? QDir::homePath() : personal;
}

void AbrirArchivoExportado(const QString& aArchivo)
{
    if (AbrirInstalado()) {
        AbrirInstalado()(aArchivo);
        return;
    }
    // These two Qt platforms show no windows, so without an installed function nothing is opened
    // on them.
    const QString plataforma = QGuiApplication::platformName();
    // The desktop's program, followed to its end: a file it does not open is said, with its place.
    if (plataforma != QLatin1String("offscreen") && plataforma != QLatin1String("minimal"))
        AbrirEnEscritorioAvisando(aArchivo, QApplication::activeWindow());
}

// The busy cursor for the whole print, released on every path.
class TCursorOcupado {
public:
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore.
    TCursorOcupado() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorOcupado() { QApplication::restoreOverrideCursor(); }
};

// Enter-as-Tab off while a component is printed, on again afterwards.
void SetEnterPorTab(bool aValor)
{
    if (HayInicializacion())
        Inicializacion().EnterPorTab = aValor;
}

// Lines written as the platform's text files are: Windows-1252 with CR LF. False when the file could not be
// written (nothing half-written is left).
bool GuardarLineas(const QString& aTexto, const QString& aArchivo)
{
    QString texto = aTexto;
    // CR LF is reduced to LF first; otherwise the split would leave a CR on each line and the file
    // would get CR CR LF.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lineas = texto.split(u'\n');
    // A final line end leaves an empty last item: "a\nb\n" splits into "a", "b" and "", and the ""
    // is dropped so that no blank line is added. An empty text keeps its single item and writes
    // one line end.
    if (!texto.isEmpty() && texto.endsWith(u'\n'))
        lineas.removeLast();
    QSaveFile f(aArchivo);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString& l : lineas)
        f.write(EncodeCp1252(l) + "\r\n");
    // QSaveFile writes to a temporary file and commit puts it in place, so an existing file
    // survives a failure. A failed write above is remembered and makes commit return false.
    return f.flush() && f.commit();
}

}  // namespace

void SetAbrirArchivoExportado(std::function<void(const QString&)> aAbrir) { AbrirInstalado() = std::move(aAbrir); }
void SetCarpetaDocumentosImpresion(std::function<QString()> aCarpeta)
{
    CarpetaDocumentosInstalada() = std::move(aCarpeta);
}

QString NombreArchivoTexto(const QString& aNombre)
{
    // "ventas" becomes "ventas.txt" and "ventas.csv" stays as it is. An empty name stays empty,
    // which GuardarTexto takes as nothing to save.
    if (aNombre.isEmpty() || !QFileInfo(aNombre).suffix().isEmpty())
        return aNombre;
    return aNombre + QStringLiteral(".txt");
}

QString RutaArchivoTemporal(const QString& Nombre)
{
    // The user id keeps the users of a shared temporary folder apart: user 1000 gets
    // ovln-listados-1000.
    const QString carpeta = QDir::tempPath() + QStringLiteral("/ovln-listados-%1").arg(getuid());
    // The result is not looked at because the checks below also refuse a path that did not become
    // a folder.
    QDir().mkpath(carpeta);
    // A link or another user's folder in its place is refused before anything is written there.
    const QFileInfo info(carpeta);
    // The link test must stand on its own: isDir and ownerId follow a link and would describe its
    // target.
    if (info.isSymLink() || !info.isDir() || info.ownerId() != getuid())
        throw Exception(QStringLiteral("La carpeta temporal %1 no es del usuario").arg(carpeta));
    // A folder that already existed may have wider permissions, so they are narrowed on every
    // call.
    QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString nombre = Nombre;
    // A "/" in a listing name would point into a subfolder: "A/B.pdf" becomes "A_B.pdf".
    return carpeta + u'/' + nombre.replace(u'/', u'_');
}

TfrmAncestroImpresionERP::TfrmAncestroImpresionERP(QWidget* aOwner)
    : TfrmAncestroProcesoERP(aOwner), PrntDestDlgJw1(new TPrntDestDlgJw(this))
{
    setWindowTitle(QStringLiteral("FrmAncestroImpresion"));
    resize(699, 379);
    // These four are the destinations set here; ImprimirADestino also has branches for mail, Excel
    // and PDF.
    PrntDestDlgJw1->SetDestinations({pmScreen, pmPrinter, pmTxtFile, pmSelection});
    PrntDestDlgJw1->OnImpresora = [this](QObject* s) { return PrntDestDlgJw1Impresora(s); };
    // The print action is the process form's: it runs `Imprimir` (this form's) once per click and shows a failure.
    NuevoReporte();
}

TfrmAncestroImpresionERP::~TfrmAncestroImpresionERP() = default;

// Replaces the reporter with a new one at the base settings. The old one is destroyed, so
// references to it, and the text, mode and file name set on it, are gone after this call.
void TfrmAncestroImpresionERP::NuevoReporte()
{
    FPrntDestReporter1 = std::make_unique<TPrntDestReporter>();
    TPrntDestReporter& r = *FPrntDestReporter1;
    r.Font = QFont(QStringLiteral("Tahoma"));
    r.Font.setPixelSize(11);
    r.ControlsConsumeSpace = false;
    r.SetInterLine(1);
    r.SetNewPageOnNewCopy(true);
    r.SetNewPageOnNewDocument(true);
    r.IsPageable = true;
    r.SetPrintingMode(pmScreen);
    r.RptEngineMode = rtHojaMultiDoc;
    r.AutoLaunch = false;
    r.AutoClearBandsAfterExecute = true;
}

bool TfrmAncestroImpresionERP::EjecutarReporte()
{
    QString error;
    TPrntDestReporter& r = *FPrntDestReporter1;
    // Execute runs only after a successful Prepare; both report through the same text.
    if (r.Prepare(error) && r.Execute(&error))
        return true;
    // A failed run leaves its engine behind: the next run starts on a new component, in the same folder.
    const QString archivo = r.FileName;
    // The file name was copied before this call because r refers to the component destroyed here.
    // Callers must not use their own reference to the reporter after a false result either.
    NuevoReporte();
    FPrntDestReporter1->FileName = archivo;
    MostrarError(error);
    return false;
}

void TfrmAncestroImpresionERP::FormCreate()
{
    TfrmAncestroProcesoERP::FormCreate();
    if (HayInicializacion())
        NombreEmpresa = Inicializacion().Logueo().ActiveCompanyName();
    PrntDestDlgJw1->SaveDialog()->InitialDir = CarpetaDocumentos();
    if (HayInicializacion())
        PrntDestDlgJw1->SetResName(Inicializacion().Logueo().ImageNameSplash());
    PrntDestDlgJw1->SetTitulo(QStringLiteral("¿Dónde quiere enviar la información?"));
    OcultarAccionesABM();
}

void TfrmAncestroImpresionERP::actAyudaExecute()
{
    ManagedLog().Write(ltTech, QStringLiteral("%1.actAyudaExecute %2").arg(objectName()).arg(HelpContext()));
    Aplicacion().HelpContext(HelpContext());
}

void TfrmAncestroImpresionERP::FormShow()
{
    actImprimir->setVisible(true);
    TfrmAncestroProcesoERP::FormShow();
}

// The base runs first, so printing ends up enabled whatever state it gave the action.
void TfrmAncestroImpresionERP::ActualizarAcciones()
{
    TfrmAncestroProcesoERP::ActualizarAcciones();
    actImprimir->setEnabled(true);
}

void TfrmAncestroImpresionERP::SetTituloReporte(const QString& v)
{
    fTituloReporte = v;
    setWindowTitle(v);
}

int TfrmAncestroImpresionERP::PrinterIndex() const { return Printer().PrinterIndex(); }
void TfrmAncestroImpresionERP::SetPrinterIndex(int v) { Printer().SetPrinterIndex(v); }

// Sets the printer index to -1, which EjecutarImpresion takes as no printer named.
bool TfrmAncestroImpresionERP::PrntDestDlgJw1Impresora(QObject*)
{
    SetPrinterIndex(-1);
    return true;
}

// Creates the printing object on first use and then returns the same one until ImprimirComponente
// deletes it. The print title is set only at creation, so a later change of fTituloReporte does
// not reach an object that already exists.
TPrintingSystemReportJW* TfrmAncestroImpresionERP::PSReportJW()
{
    if (!fPSReportJW) {
        fPSReportJW = new TPrintingSystemReportJW(this, NombreEmpresa, fTituloReporte, fSubTitulosReporte);
        const QString linea = HayInicializacion() ? NombreLineaProducto(Inicializacion().Logueo().SystemType(),
                                                                        Inicializacion().Logueo().CountryCode())
                                                  : QString();
        // With the title "Ventas", country "AR" and a system type other than "DULAN" the result is
        // "Kolvy - Ventas"; without a product line it is just "Ventas".
        fPSReportJW->SetPrintTitle(linea.isEmpty() ? fTituloReporte : linea + QStringLiteral(" - ") + fTituloReporte);
        if (fComponenteAImpremir)
            fPSReportJW->SetComponentToPrint(fComponenteAImpremir);
    }
    return fPSReportJW;
}

void TfrmAncestroImpresionERP::MostrarError(const QString& aTexto)
{
    KolvyMessageBoxActiveForm(aTexto, TituloAplicacion(), 0x10);
}

void TfrmAncestroImpresionERP::Imprimir()
{
    const bool elegido = ObtenerDestino();
    // Repaints at once, since a long print would keep the event loop from redrawing what the
    // dialog covered.
    repaint();
    if (elegido)
        ImprimirADestino();
}

bool TfrmAncestroImpresionERP::ObtenerDestino()
{
    // Reset before asking, so a cancelled dialog leaves the screen as destination and not the one
    // of the previous run.
    fPrintingDestination = pmScreen;
    const bool resultado = PrntDestDlgJw1->Execute();
    if (resultado)
        fPrintingDestination = PrntDestDlgJw1->PrintingDestination();
    return resultado;
}

void TfrmAncestroImpresionERP::ImprimirADestino()
{
    TCursorOcupado ocupado;
    // Both preparation steps run for every destination, before the save or print dialog opens, so
    // they have already happened when the user cancels there.
    AntesDeImprimir();
    PrepararImpresion();
    switch (fPrintingDestination) {
    case pmScreen:
    case pmPrinter:
        ImprimirComponente();
        break;
    case pmTxtFile:
        // A cancelled save dialog writes nothing. The window stays open (a listing shown modally is not closed by
        // saving or printing it).
        if (PrntDestDlgJw1->SaveDialog()->Execute(this)) {
            fPrintingDestination = pmTxtFile;
            GuardarTexto();
        }
        break;
    case pmOutLook:
        EnviarPorMail();
        break;
    case pmExcel:
        ExportarAExcel();
        break;
    case pmSelection: {
        // A cancelled print dialog prints nothing; the printer chosen there is the one printed on.
        bool elegido = false;
        // An installed OnSeleccionar replaces the print dialog: its answer decides, and the
        // printer index is not touched here.
        if (PrntDestDlgJw1->OnSeleccionar) {
            elegido = PrntDestDlgJw1->OnSeleccionar(PrntDestDlgJw1);
        } else if (PrntDestDlgJw1->PrintDialog()->Execute(this)) {
            elegido = true;
            if (QPrinter* p = PrntDestDlgJw1->PrintDialog()->Printer(); p && !p->printerName().isEmpty()) {
                // The dialog gives a name while the form works with an index. A name that is not
                // in the list gives -1 and leaves the current printer in place.
                const int indice = Printer().Printers().indexOf(p->printerName());
                if (indice >= 0)
                    SetPrinterIndex(indice);
            }
        }
        if (elegido) {
            fPrintingDestination = pmSelection;
            ImprimirComponente();
        }
        break;
    }
    case pmPDF:
        ImprimirPDF();
        break;
    default:
        break;
    }
}

// The guard deletes the printing object on return and on an exception, so the next print builds a
// new one with the current titles. It sits outside ImprimirComponenteImpl so that the component is
// restored before the object goes.
void TfrmAncestroImpresionERP::ImprimirComponente()
{
    struct TLiberar {
        TfrmAncestroImpresionERP& F;
        ~TLiberar()
        {
            delete F.fPSReportJW;
            F.fPSReportJW = nullptr;
        }
    } liberar{*this};
    ImprimirComponenteImpl();
}

void TfrmAncestroImpresionERP::ImprimirComponenteImpl()
{
    if (!fComponenteAImpremir)
        return;
    std::vector<int> ocultas;
    // The guard is set up before PrepararComponente, so columns hidden before an exception are
    // shown again. The list is declared ahead of it because the guard keeps a reference and must
    // be destroyed first.
    struct TRestaurar {
        TfrmAncestroImpresionERP& F;
        std::vector<int>& O;
        ~TRestaurar() { F.RestaurarComponente(O); }
    } restaurar{*this, ocultas};
    PrepararComponente(ocultas);
    EjecutarImpresion();
}

void TfrmAncestroImpresionERP::PrepararComponente(std::vector<int>& Ocultas)
{
    if (!fComponenteAImpremir)
        return;
    Ocultas.clear();
    SetEnterPorTab(false);
    // The grid's check columns tagged 1 are not printed.
    if (auto grilla = qobject_cast<TDBGridJw*>(fComponenteAImpremir.data())) {
        DatasetTableModel* m = grilla->Modelo();
        for (int c = 0; c < m->columnCount(); ++c) {
            const TField* campo = m->FieldOfColumn(c);
            // Columns that are already hidden are not recorded; RestaurarComponente would
            // otherwise show a column that was hidden before the print.
            if (campo && campo->DataType() == ftBoolean && campo->Tag == 1 && !grilla->isColumnHidden(c)) {
                grilla->setColumnHidden(c, true);
                Ocultas.push_back(c);
            }
        }
    }
    TPrintingSystemReportJW* ps = PSReportJW();
    ps->SetComponentToPrint(fComponenteAImpremir);
    ps->SetOrientationPortrait(fOrientacionVertical);
    ps->SetAjustaAPagina(fAjustarAPagina);
    ps->SetCenterOnPageV(fCentrarEnVertical);
    ps->SetCenterOnPageH(fCentrarEnHorizontal);
    ps->SetCopias(PrntDestDlgJw1->PrintDialog()->Copies);
}

void TfrmAncestroImpresionERP::EjecutarImpresion()
{
    if (!fComponenteAImpremir)
        return;
    // Destinations other than pmPrinter and pmSelection become a preview here.
    const TTypeDestination destino = fPrintingDestination == pmPrinter     ? tdPrint
                                     : fPrintingDestination == pmSelection ? tdSelection
                                                                           : tdPreview;
    const int indice = PrinterIndex();
    const QStringList impresoras = Printer().Printers();
    // Valid indexes run from 0 to size - 1. With two printers, index 1 prints on the second, while
    // -1 or 2 runs without a printer name.
    if (indice < 0 || indice >= impresoras.size())
        PSReportJW()->Execute(destino);
    else
        PSReportJW()->Execute(destino, impresoras[indice]);
}

void TfrmAncestroImpresionERP::RestaurarComponente(std::vector<int>& Ocultas)
{
    if (!fComponenteAImpremir)
        return;
    if (auto grilla = qobject_cast<TDBGridJw*>(fComponenteAImpremir.data()))
        for (int c : Ocultas)
            grilla->setColumnHidden(c, false);
    Ocultas.clear();
    SetEnterPorTab(true);
}

// Builds a hidden child editor that serves as a text buffer; the form, as its parent, destroys it.
QTextEdit* TfrmAncestroImpresionERP::CrearEditorTextoPlano()
{
    auto* e = new QTextEdit(this);
    e->setObjectName(QStringLiteral("fredtImpresionPlano"));
    e->setAcceptRichText(false);
    QFont f(QStringLiteral("Courier New"));
    f.setPixelSize(13);
    e->setFont(f);
    e->setVisible(false);
    return e;
}

QTextEdit* TfrmAncestroImpresionERP::EditorTextoPlano()
{
    if (!fredtImpresionPlano)
        fredtImpresionPlano = CrearEditorTextoPlano();
    return fredtImpresionPlano;
}

void TfrmAncestroImpresionERP::GuardarTexto()
{
    PSReportJW()->SetComponentToPrint(fComponenteAImpremir);
    // The component is read back: if the printing object did not take it, nothing is saved.
    if (PSReportJW()->ComponentToPrint() != fComponenteAImpremir)
        return;
    // When accumulating, the text goes to the hidden editor and the file name chosen in the dialog
    // is not used.
    if (fAcumulaTxt) {
        AcumularTexto(fComponenteAImpremir);
        return;
    }
    const QString archivo = NombreArchivoTexto(PrntDestDlgJw1->SaveDialog()->FileName);
    if (archivo.isEmpty())
        return;
    if (!GuardarLineas(TextoComponente(fComponenteAImpremir), archivo))
        throw Exception(QStringLiteral("No se pudo escribir el archivo ") + archivo);
}

void TfrmAncestroImpresionERP::AcumularTexto(QObject* Componente)
{
    QTextEdit* e = EditorTextoPlano();
    QString texto = e->toPlainText();
    // The separator leaves two lines of one space between listings: "A" followed by "B" gives "A\n
    // \n \nB". The first listing gets none.
    if (!texto.isEmpty())
        texto += QStringLiteral("\n \n ");
    if (!texto.isEmpty() && !texto.endsWith(u'\n'))
        texto += u'\n';
    e->setPlainText(texto + TextoComponente(Componente));
}

void TfrmAncestroImpresionERP::EnviarPorMail()
{
    PSReportJW()->SetComponentToPrint(fComponenteAImpremir);
    // Only a text editor can be mailed; with another component, such as a grid, the method ends
    // without a message.
    auto* editor = qobject_cast<QTextEdit*>(fComponenteAImpremir.data());
    if (!editor)
        return;
    // In this mode the run only adds a file to FlstAttachs; the composer is not opened.
    if (FAgregaAdjuntos) {
        if (FTipoArchivoMail == QLatin1String("M"))
            GuardarAdjuntoPDF(*editor);
        else
            GuardarAdjuntoRTF(*editor);
        return;
    }
    QString error;
    if (!TQxMailsMAPI::SendMail(FDestinatarioMail, error, FlstAttachs, fTituloReporte, QString()))
        MostrarError(QStringLiteral("No se pudo enviar el correo (") + error + u')');
}

void TfrmAncestroImpresionERP::GuardarAdjuntoRTF(QTextEdit& Editor)
{
    if (Editor.toPlainText().isEmpty())
        return;
    const QString archivo = RutaArchivoTemporal(FNombreListadoActual + QStringLiteral(".RTF"));
    if (!GuardarLineas(Editor.toPlainText(), archivo))
        throw Exception(QStringLiteral("No se pudo escribir el archivo ") + archivo);
    // Reached only after a successful write, since a failure throws above.
    FlstAttachs << archivo;
}

void TfrmAncestroImpresionERP::GuardarAdjuntoPDF(QTextEdit& Editor)
{
    TPrntDestReporter& r = *FPrntDestReporter1;
    r.FileName = RutaArchivoTemporal(FNombreListadoActual + QStringLiteral(".pdf"));
    r.AutoLaunch = false;
    r.SetPrintingMode(pmPDF);
    r.Typ = Editor.toPlainText().split(u'\n');
    r.Font.setFamily(Editor.font().family());
    // An older file of the same name is removed first, so that the existence check at the end
    // speaks for this run.
    QFile::remove(r.FileName);
    // After a failure r refers to a destroyed reporter, so the method must leave without touching
    // it. The message has already been shown.
    if (!EjecutarReporte())
        return;
    // Only a PDF that was written joins the attachments.
    if (QFileInfo::exists(r.FileName))
        FlstAttachs << r.FileName;
}

void TfrmAncestroImpresionERP::ImprimirPDF()
{
    PSReportJW()->SetComponentToPrint(fComponenteAImpremir);
    auto* editor = qobject_cast<QTextEdit*>(fComponenteAImpremir.data());
    if (!editor)
        return;
    TPrntDestReporter& r = *FPrntDestReporter1;
    // Without a folder of its own the PDF goes to the user's documents folder, never to the working folder.
    QString carpeta = r.FileName.isEmpty() ? QString() : QFileInfo(r.FileName).path();
    // Only the folder of the previous file name is kept. For the listing "Ventas",
    // "/datos/viejo.pdf" leads to "/datos/Ventas.pdf", while an empty name or a bare "viejo.pdf"
    // leads to the documents folder.
    if (r.FileName.isEmpty() || QFileInfo(r.FileName).isRelative())
        carpeta = CarpetaDocumentos();
    r.FileName = QDir(carpeta).filePath(FNombreListadoActual + QStringLiteral(".pdf"));
    r.AutoLaunch = true;
    r.SetPrintingMode(pmPDF);
    r.Typ.clear();
    r.Typ = editor->toPlainText().split(u'\n');
    r.Font.setFamily(editor->font().family());
    // QFont gives a pixel size of -1 when the size was set in points, so the unit actually in use
    // is copied.
    if (editor->font().pixelSize() > 0)
        r.Font.setPixelSize(editor->font().pixelSize());
    else
        r.Font.setPointSizeF(editor->font().pointSizeF());
    // The result is not needed: a failure has been shown by then, and r is not used afterwards.
    EjecutarReporte();
}

// A source set in DsGrilla wins over the one of the grid being printed; without either the result
// is null and ExportarAExcel reports that there is no data.
TDataSource* TfrmAncestroImpresionERP::FuenteExcel() const
{
    if (DsGrilla)
        return DsGrilla;
    if (auto grilla = qobject_cast<TDBGridJw*>(fComponenteAImpremir.data()))
        return grilla->DataSource();
    return nullptr;
}

void TfrmAncestroImpresionERP::ExportarAExcel()
{
    TDataSource* fuente = FuenteExcel();
    TDataSet* ds = fuente ? fuente->DataSet() : nullptr;
    QString error;
    if (!ds || !ds->Active())
        error = QStringLiteral("no hay datos para exportar");
    // The file name falls back from the listing name to the report title and then to "Listado".
    const QString nombre = FNombreListadoActual.isEmpty() ? fTituloReporte : FNombreListadoActual;
    const QString archivo =
        RutaArchivoTemporal((nombre.isEmpty() ? QStringLiteral("Listado") : nombre) + QStringLiteral(".xlsx"));
    // The order of the tests matters: the export runs only without an earlier error, which also
    // guarantees that ds is not null. The last test adds a general reason only when the export
    // failed without giving its own.
    if (error.isEmpty() && !ExportarDataSetAExcel(*ds, archivo, error) && error.isEmpty())
        error = QStringLiteral("no se pudo escribir el libro");
    if (!error.isEmpty())
        throw Exception(QStringLiteral("Fallo la exportación a Excel (") + error + QStringLiteral(")."));
    AbrirArchivoExportado(archivo);
}
