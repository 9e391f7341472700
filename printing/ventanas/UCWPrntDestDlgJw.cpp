/*
 * Builds the list of export destinations and runs the window where the user picks one. The
 * constructor works out which modes can be served, and EntradasDestino crosses them with the modes
 * the caller allows. Execute fills a window local to the call, and the pick comes back through the
 * callback to Seleccionar, which records it and closes the window.
 */
#include "printing/ventanas/UCWPrntDestDlgJw.h"

#include "printing/ventanas/UFrmDestinosExportacion.h"

#include "controls/UCWDialogs.h"
#include "controls/uControlesEntorno.h"
#include "platform/print/Printers.h"

#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

TSetPrntMode DestinosDisponibles(bool aHayImpresora, bool aHayCorreo)
{
    TSetPrntMode s{pmExcel, pmImpFiscal};
    if (aHayImpresora)
        s.Include(pmPrinter);
    if (aHayCorreo)
        s.Include(pmOutLook);
    return s;
}

QList<TDestinoExportacion> EntradasDestino(TSetPrntMode aDestinations, TSetPrntMode aDisponibles)
{
    const bool impresora = aDisponibles.Contains(pmPrinter);
    // Row order is the order in the window. A row needs both its mode among aDestinations and its
    // condition: allowing pmPrinter and pmPDF gives dePrint and deFilePdf with a printer, but only
    // deFilePdf without one.
    const struct {
        TDestinoExportacion Destino;
        TPrintingMode Modo;
        bool Condicion;
    } filas[] = {
        {deScreen, pmScreen, impresora},
        {dePrint, pmPrinter, impresora},
        {deFileTxt, pmTxtFile, true},
        {deMsWord, pmWord, aDisponibles.Contains(pmWord)},
        {deSelectPrinter, pmSelection, impresora},
        {deMsAccess, pmAccess, aDisponibles.Contains(pmAccess)},
        {deFileHtml, pmWeb, true},
        {deMsExcel, pmExcel, aDisponibles.Contains(pmExcel)},
        {deMsOutlook, pmOutLook, aDisponibles.Contains(pmOutLook)},
        {deFileXml, pmXML, true},
        {deControladorFiscal, pmImpFiscal, true},
        {deFilePdf, pmPDF, true},
        {dePDFMail, pmMail, true},
    };
    QList<TDestinoExportacion> out;
    for (const auto& f : filas)
        if (aDestinations.Contains(f.Modo) && f.Condicion)
            out << f.Destino;
    return out;
}

bool HayCompositorCorreo() { return !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty(); }

TPrntDestDlgJw::TPrntDestDlgJw(QObject* aOwner) : TPrntDestDlg(aOwner)
{
    FSaveDialog->Filter = QStringLiteral("Archivos de texto (*.txt)|*.TXT");
    FAvailableDestinations = DestinosDisponibles(!print::Printers().isEmpty(), HayCompositorCorreo());
}

TPrntDestDlgJw::~TPrntDestDlgJw() = default;

void TPrntDestDlgJw::SetImageSource(const QString& aValue)
{
    // A path that is not an existing file leaves the previous image in place.
    if (QFileInfo(aValue).isFile())
        FImageSource = aValue;
}

QList<TDestinoExportacion> TPrntDestDlgJw::Entradas() const
{
    return EntradasDestino(FDestinations, FAvailableDestinations);
}

void TPrntDestDlgJw::Seleccionar(TDestinoExportacion aDestino)
{
    FDestino = aDestino;
    FResult = true;
    if (Ffrm)
        Ffrm->done(QDialog::Accepted);
}

bool TPrntDestDlgJw::Execute()
{
    QWidget* dueno = qobject_cast<QWidget*>(parent());
    TFrmDestinosExportacion frm(dueno ? dueno->window() : nullptr, [this](TDestinoExportacion d) { Seleccionar(d); });
    Ffrm = &frm;
    // Only FResult is reset here; FDestino keeps the choice of an earlier run. After a cancel, the
    // return value is therefore what tells that nothing was chosen.
    FResult = false;
    frm.setWindowTitle(FTitulo.isEmpty() ? QStringLiteral("Enviar a") : FTitulo);
    if (FInstance != 0 && !FResName.isEmpty() && QFileInfo(FResName).isFile())
        frm.setWindowIcon(QIcon(FResName));
    else if (!FImageSource.isEmpty() && QFileInfo(FImageSource).isFile())
        frm.setWindowIcon(QIcon(FImageSource));
    for (TDestinoExportacion d : Entradas())
        frm.AddDestino(d);
    SaveDialog1 = FSaveDialog;
    PrintDialog1 = FPrintDialog;
    try {
        EjecutarDialogo(frm);
    } catch (...) {
        // Ffrm points to a local of this call, so it must be cleared on the exception path as
        // well, or Ventana() would return a dangling pointer.
        Ffrm = nullptr;
        FPrintingDestination = ModoDestino(FDestino);
        throw;
    }
    Ffrm = nullptr;
    FPrintingDestination = ModoDestino(FDestino);
    return FResult;
}
