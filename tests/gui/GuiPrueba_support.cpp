#include "GuiPrueba.h"

#include "foundation/uLogueoJW.h"
#include "foundation/uQxPaths.h"
#include "foundation/uQxRadUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/UInternacionalizacion.h"
#include "gui/uAplicacion.h"
#include "gui/ufrmMsjBox.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Params.h"

#include <QAction>
#include <QFile>
#include <QToolBar>

namespace guiprueba {

void AppPrueba()
{
    static int argc = 1;
    static char nombre[] = "ovln_gui_tests";
    static char* argv[] = {nombre, nullptr};
    static TAplicacionQt* app = qApp ? nullptr : new TAplicacionQt(argc, argv);
    Q_UNUSED(app);
}

void GuiTest::SetUp()
{
    AppPrueba();
    FRaizAnterior = qgetenv("OVLN_ROOT");
    ASSERT_TRUE(FRaiz.isValid());
    qputenv("OVLN_ROOT", QFile::encodeName(FRaiz.path()));
    TQxPaths::ResetCache();
    ResetRadUtils();
    ResetManagedLog();
    ResetFormatSettings();
    Mensajes->EscribirSalida = false;
    SetServicioMensajes(Mensajes);
    SetCommandLine({QStringLiteral("ovalin")});
    TLogueoJw::SetLogOnFactory([this] { return Servicio; });
    TLogueoJw::SetHalt([](int) {});
    SetFabricaInicializacion([] { return CrearInicializacion<TEntornoGui>(); });
}

void GuiTest::TearDown()
{
    TfrmMsjBox::Liberate();
    LiberarInicializacion();
    SetFabricaInicializacion({});
    SetFabricaLogueoDulan({});
    TLogueoJw::SetLogOnFactory({});
    TLogueoJw::SetHalt({});
    LiberarInternacionalizacion();
    Aplicacion().Reset();
    SetServicioMensajes(nullptr);
    SetCommandLine({});
    ResetRadUtils();
    ResetManagedLog();
    ResetFormatSettings();
    qputenv("OVLN_ROOT", FRaizAnterior);
    TQxPaths::ResetCache();
}

TInicializacion& GuiTest::Entorno()
{
    TInicializacion& e = Inicializacion();
    if (!e.Logueo().LogOnSvr()) {
        QString error;
        e.Logueo().CreateLogon(error);
    }
    return e;
}

int ComprobarSeparadoresDeBarras(QWidget& Ventana)
{
    int barras = 0;
    for (QToolBar* b : Ventana.findChildren<QToolBar*>()) {
        QStringList t;
        for (const QAction* a : b->actions())
            if (a->isVisible())
                t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        const QString vista = t.join(u',');
        EXPECT_FALSE(vista.startsWith(u'-') || vista.endsWith(u'-') || vista.contains(QStringLiteral("-,-")))
            << b->objectName().toStdString() << ": " << vista.toStdString();
        ++barras;
    }
    return barras;
}

}  // namespace guiprueba
