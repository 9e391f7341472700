#include "app/uArranqueOvalin.h"

#include "app/uInicializacionOvln.h"
#include "app/ufrmOvalin.h"
#include "books/ventanas/uVentanasLibros.h"
#include "environment/uInicializacion.h"
#include "forms/uImagenesControles.h"
#include "forms/udmConfigureKeys.h"
#include "foundation/uCarpetaTemporal.h"
#include "foundation/uQxApplication.h"
#include "gui/UInternacionalizacion.h"
#include "gui/uAplicacion.h"
#include "gui/uAbrirEnEscritorio.h"
#include "gui/ufrmMsjBox.h"
#include "localisation/LocalisationStartup.h"
#include "platform/rtl/Params.h"
#include "printing/uPrntDestPDF.h"
#include "registry/ventanas/uVentanasRegistro.h"
#include "ventanas/uLogueoDulanInstalacion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// A printed PDF that opens by itself opens with the desktop's program, followed to its end: a file it does not open
// is said, with its place. Nobody looks at it in an unattended run or without a screen.
void AbrirPDFImpreso(const QString& aArchivo)
{
    const QByteArray desatendido = qgetenv("OVLN_DESATENDIDO");
    const QString plataforma = QGuiApplication::platformName();
    if ((!desatendido.isEmpty() && desatendido != "0") || plataforma == QLatin1String("offscreen") ||
        plataforma == QLatin1String("minimal"))
        return;
    AbrirEnEscritorioAvisando(QFileInfo(aArchivo).absoluteFilePath(), QApplication::activeWindow());
}

}  // namespace

void PrepararOvalin()
{
    // The component texts and Qt's own dialogs in Spanish before any window, the splash included.
    InitialiseLocalisation();
    SetCommandLine(QCoreApplication::arguments());
    // What runs that no longer run left in the temporary folder (a killed run's books, PDFs, answers, certificate
    // copy) goes before this run writes anything.
    LimpiarCarpetasPrivadasDeCorridasTerminadas();
    InstalarVentanasAplicacion();
    RegistrarInicializacionOvln();
    InstalarFabricaConfigureKeys();
    // The controls' pictures (the calendar's OK and Cancel, the wizard's help, ...) from the image repository.
    InstalarImagenesControles();
    RegistrarVentanasLibros();
    RegistrarVentanasRegistro();
    InstalarLogueoDulan();
    SetAbrirArchivoPDF(AbrirPDFImpreso);
}

void TerminarOvalin()
{
    LiberarFrmOvalin();
    TfrmMsjBox::Liberate();
    LiberarInicializacion();
    LiberarInternacionalizacion();
    TQxApplication::SetWindows(nullptr);
}
