#include "app/uOvalin.h"

#include "app/uInitAppOvln.h"
#include "admin/uAutomatizacion.h"
#include "app/ufrmOvalin.h"
#include "environment/uInicializacion.h"
#include "foundation/uLogueoJW.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/rtl/Params.h"
#include "platform/rtl/Strings.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

struct Fila {
    int numero;
    int modulo;
    const char* titulo;
    bool ventana;
};
const Fila kMenus[] = {
    {3054, 1, nullptr, true},
    {3055, 23, nullptr, true},
    {3056, 14, nullptr, true},
    {2652, 20, nullptr, true},
    {2558, 23, "IEV DJ3328 Información Electrónica de Ventas", false},
    {2559, 1, "IEV DJ3328 Información Electrónica de Ventas", false},
    {2560, 14, "IEV DJ3328 Información Electrónica de Ventas", false},
    {3107, 1, "Información electrónica de ventas consolidada", false},
    {3154, 1, "Conciliación de DTEs de Ventas consolidada", false},
    {3161, 1, "Reporte consumo de folios consolidado", false},
    {3162, 1, "Registro de Ventas consolidado", false},
    {9949, 1, "Resumen de ventas diarias consolidado", false},
};

}  // namespace

QString MensajeMenuIncorrecto(const QString& aArgumento5)
{
    QStringList ventana, procesos;
    for (const Fila& f : kMenus)
        (f.ventana ? ventana : procesos) << QString::number(f.numero);
    const QString dado =
        aArgumento5.trimmed().isEmpty() ? QStringLiteral("(ninguno)") : u'"' + aArgumento5.trimmed() + u'"';
    return MensajeParametrosIncorrectos +
           QStringLiteral(": el número de menú %1 no es uno de los del programa. Ventana principal: %2. Proceso "
                          "único: %3.")
               .arg(dado, ventana.join(QStringLiteral(", ")), procesos.join(QStringLiteral(", ")));
}

TModoMenu ModoDeMenu(const QString& aArgumento5)
{
    TModoMenu modo;
    modo.Numero = StrToIntDef(aArgumento5, 0);
    modo.Titulo = TituloOvalin;
    for (const Fila& f : kMenus)
        if (f.numero == modo.Numero) {
            modo.Valido = true;
            modo.Modulo = f.modulo;
            if (f.titulo)
                modo.Titulo = QString::fromUtf8(f.titulo);
            modo.VentanaPrincipal = f.ventana;
        }
    return modo;
}

int EjecutarOvalin()
{
    TAplicacion& app = Aplicacion();
    app.SetTitle(TituloOvalin);
    const TModoMenu modo = ModoDeMenu(ParamStr(5));
    if (!modo.Valido) {
        MostrarMensaje({MensajeMenuIncorrecto(ParamStr(5)), app.Title(), 0, 0, false, nullptr});
        return csParametros;
    }

    // The single send runs unattended from its start: nobody is there to answer a box about the logon or the
    // database either.
    if (EsEnvioDTEOnLine(QCoreApplication::arguments().mid(1)))
        SetModoDesatendido(true);
    TInitAppOvln inicio;
    inicio.Inicializar(modo.Modulo, modo.Titulo, QString::number(modo.Numero), modo.VentanaPrincipal);

    if (app.Terminated())
        return app.ExitCode();
    if (!frmOvalin())
        return HayInicializacion() && Inicializacion().Logueo().LogOnCanceledByUser() ? csNormal : csSinVentana;
    if (!modo.VentanaPrincipal) {
        struct Liberar {
            ~Liberar() { LiberarFrmOvalin(); }
        } liberar;
        try {
            frmOvalin()->EjecutarProcesoSecundario();
        } catch (const std::exception& e) {
            app.HandleException(nullptr, e);
        }
    }
    return app.Terminated() ? app.ExitCode() : csNormal;
}
