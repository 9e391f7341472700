/*
 * Puts each window test on a fresh folder tree, log and printer state with a recording message
 * service, and takes it all down again. Guion replaces the modal loop, so a modal window ends as
 * soon as its script has run. SetUp has to come before any window, because it creates the
 * application first.
 */
#include "VentanasPrueba.h"

#include "controls/uControlesEntorno.h"
#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uAplicacion.h"
#include "printing/uPrinter.h"

#include <QCoreApplication>

namespace ventanas {

void AppPrueba()
{
    // Static because Qt keeps references to argc and argv as long as the application lives.
    static int argc = 1;
    static char nombre[] = "ovln_printing_ventanas_tests";
    static char* argv[] = {nombre, nullptr};
    static TAplicacionQt* app = qApp ? nullptr : new TAplicacionQt(argc, argv);
    Q_UNUSED(app);
}

void Procesar()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void VentanasTest::SetUp()
{
    AppPrueba();
    ASSERT_TRUE(FDir.isValid());
    qputenv("OVLN_ROOT", QFile::encodeName(FDir.path()));
    // Cached paths would still point at an earlier root.
    TQxPaths::ResetCache();
    ResetManagedLog();
    ResetPrinter();
    Cajas->EscribirSalida = false;
    SetServicioMensajes(Cajas);
    St = UsePrintServer();
    ASSERT_FALSE(St.CupsServer.isEmpty()) << "the print server fixture did not run";
}

void VentanasTest::TearDown()
{
    SetEjecutorDialogos({});
    SetServicioMensajes(nullptr);
    print::SetServer(St.CupsServer);
    ResetManagedLog();
    ResetPrinter();
    qunsetenv("OVLN_ROOT");
    TQxPaths::ResetCache();
}

void VentanasTest::Guion(std::function<void(QDialog&)> aGuion)
{
    SetEjecutorDialogos([this, aGuion](QDialog& d) {
        Ventanas << QString::fromLatin1(d.metaObject()->className());
        // A script that merely hides the window yields Rejected.
        d.setResult(QDialog::Rejected);
        d.show();
        Procesar();
        if (aGuion)
            aGuion(d);
        Procesar();
        if (d.isVisible())
            d.reject();
        return d.result();
    });
}

QStringList VentanasTest::Mensajes() const
{
    QStringList out;
    for (const TCajaMensaje& c : Cajas->Cajas)
        out << c.Texto;
    return out;
}

}  // namespace ventanas
