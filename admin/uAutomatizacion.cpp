#include "admin/uAutomatizacion.h"

#include "admin/uAdministraCompElectCL.h"
#include "admin/uDTEComprobantesCLI.h"
#include "admin/udmOvln.h"
#include "dte/sending/uDTEComprobantes.h"
#include "foundation/uFallasSinRegistrar.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <exception>
#include <utility>

bool EsModoAutomatizacion(const QStringList& Args)
{
    return Args.size() == 6 && Args.at(5).toUpper() == QLatin1String("AUTOMATIZAR");
}

bool EsEnvioDTEOnLine(const QStringList& Args) { return Args.size() > 6; }

int IntervaloAutomatizacion(const QString& Texto)
{
    const TDateTime t = StrToTime(Texto);
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(t, h, n, s, ms);
    return h * 3600000 + n * 60000 + s * 1000;
}

QString LineaErrorAutomatizacion(const QString& Texto, const QString& Mensaje)
{
    return Texto + QStringLiteral("\r\n(") + Mensaje + u')';
}

namespace {

// The message of whatever a step raised.
QString MensajeDeFalla(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        return x.Message();
    } catch (const std::exception& x) {
        return QString::fromLocal8Bit(x.what());
    } catch (...) {
        return QStringLiteral("Error desconocido");
    }
}

}  // namespace

namespace {

// The counters of a cycle's summary, one "label: number" each.
QStringList PartesResumen(const QString& Descripcion)
{
    QStringList partes;
    for (const QString& linea : Descripcion.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!linea.trimmed().isEmpty())
            partes << linea.trimmed();
    return partes;
}

}  // namespace

QString TextoUltimoCiclo(const QString& Hora, const QString& Descripcion, int Inconvenientes)
{
    const QStringList partes = PartesResumen(Descripcion);
    QString texto = QStringLiteral("Último ciclo automático (%1): ").arg(Hora);
    texto += !partes.isEmpty()    ? partes.join(QStringLiteral(", "))
             : Inconvenientes > 0 ? QStringLiteral("ningún documento procesado")
                                  : QStringLiteral("sin documentos para procesar");
    if (Inconvenientes > 0)
        texto += QStringLiteral(", inconvenientes: %1 (se muestran al abrir la ventana)").arg(Inconvenientes);
    return texto + u'.';
}

QString TipUltimoCiclo(const QString& Hora, const QString& Descripcion, int Inconvenientes, int Largo)
{
    const QString completo = HintAutomatizacion + u'\n' + TextoUltimoCiclo(Hora, Descripcion, Inconvenientes);
    if (completo.size() <= Largo)
        return completo;
    // The short form: the counters that fit, in their order, then "…"; the failures' count always whole.
    const QString cabeza = HintAutomatizacion + QStringLiteral("\nÚltimo ciclo (%1): ").arg(Hora);
    QStringList partes = PartesResumen(Descripcion);
    bool cortado = false;
    for (;;) {
        QString cuerpo = partes.join(QStringLiteral(", "));
        if (cortado)
            cuerpo += partes.isEmpty() ? QStringLiteral("…") : QStringLiteral(", …");
        else if (partes.isEmpty())
            cuerpo = Inconvenientes > 0 ? QStringLiteral("ningún documento procesado")
                                        : QStringLiteral("sin documentos para procesar");
        const QString cola = Inconvenientes > 0 ? QStringLiteral(", inconvenientes: %1.").arg(Inconvenientes)
                             : cortado          ? QString()
                                                : QStringLiteral(".");
        const QString tip = cabeza + cuerpo + cola;
        if (tip.size() <= Largo || partes.isEmpty())
            return tip.left(Largo);
        partes.removeLast();
        cortado = true;
    }
}

bool NoQuedoEnviado(const QString& Linea)
{
    static const char* const marcas[] = {"No se envió al SII", "No se incluyó en el envío", "Envío en curso"};
    for (const char* m : marcas)
        if (Linea.contains(QString::fromUtf8(m)))
            return true;
    return LineaCAFNoVigente(Linea) || LineaRechazadoSII(Linea);
}

bool FallaDeLaCorridaSII(const QString& Linea)
{
    return Linea.startsWith(QStringLiteral("No se pudo completar el envío y la recepción con el SII")) ||
           Linea.startsWith(QStringLiteral("No se envió al SII")) ||
           (Linea.startsWith(QStringLiteral("No se firmó ni se envió ningún documento")) &&
            Linea.contains(QStringLiteral("no abre el certificado de firma")));
}

bool FallaDeLaCorridaCLI(const QString& Linea)
{
    const QString linea = Linea.trimmed();
    if (linea.isEmpty())
        return false;
    // A document's line is its name, ": " and what happened to it.
    const qsizetype dos = linea.lastIndexOf(QStringLiteral(": "));
    const QString hecho = dos >= 0 ? linea.mid(dos + 2) : QString();
    static const QStringList hechos = TextosHechosCorridaCLI();
    return !hechos.contains(hecho);
}

// --- Operations over the data module --------------------------------------------------------------------------------

void TOperacionesAutomatizacionOvln::LimpiarResumen() { FDm.ResumenDTE().Clear(); }

int TOperacionesAutomatizacionOvln::ConsultarPendientesSII(bool Pendiente, bool Enviado, bool Rechazado)
{
    FDm.ConsultarPendientesSII(Pendiente, Enviado, Rechazado);
    return FDm.mdstCompPendSII.RecordCount();
}

void TOperacionesAutomatizacionOvln::Enviar_Recibir_SII()
{
    FFallas.clear();
    FDm.Enviar_Recibir_SII(false);
    // The run does not raise when it could not reach the authority or send: it says so among its results. A
    // document the authority rejected is a failure of the run that learned it.
    for (const QString& linea : ListaResultados())
        if (FallaDeLaCorridaSII(linea) || LineaRechazadoSII(linea))
            FFallas << linea;
}

int TOperacionesAutomatizacionOvln::ConsultarPendientesCLI()
{
    const Variant n;
    FDm.ConsultarPendientesCLI(true, false, false, false, n, n, n, n, n, n, n, n);
    return FDm.mdstCompPendCLI.RecordCount();
}

void TOperacionesAutomatizacionOvln::SumandoImpresosYMails(const std::function<void()>& Corrida)
{
    TResumenDTE& r = FDm.ResumenDTE();
    const int impresos = r.DTEImpresos();
    const int mails = r.MailsEnviados();
    struct Suma {
        TResumenDTE& r;
        int impresos, mails;
        ~Suma()
        {
            r.SetDTEImpresos(impresos + r.DTEImpresos());
            r.SetMailsEnviados(mails + r.MailsEnviados());
        }
    } suma{r, impresos, mails};
    r.SetDTEImpresos(0);
    r.SetMailsEnviados(0);
    Corrida();
}

void TOperacionesAutomatizacionOvln::Enviar_Recibir_CLI(bool RecepcionAutomaticaMail)
{
    FFallas.clear();
    SumandoImpresosYMails([&] { FDm.Enviar_Recibir_CLI(RecepcionAutomaticaMail, false); });
    // The mail run does not raise for a document it could not mail: it says so among its results.
    for (const QString& linea : ListaResultados())
        if (FallaDeLaCorridaCLI(linea))
            FFallas << linea;
}

int TOperacionesAutomatizacionOvln::ConsultarPendientesIMP()
{
    const Variant n;
    FDm.ConsultarPendientesIMP(n, n, n, n, n, n, n, n);
    return FDm.mdstCompPendIMP.RecordCount();
}

void TOperacionesAutomatizacionOvln::ImprimirDocumentos()
{
    FFallas.clear();
    SumandoImpresosYMails([this] { FDm.ImprimirDocumentos(false); });
    // A print run lists only what it did not print: each document that failed, or that it held back.
    FFallas = ListaResultados();
}

bool TOperacionesAutomatizacionOvln::HuboProcesamiento() { return FDm.ResumenDTE().HuboProcesamiento(); }

QString TOperacionesAutomatizacionOvln::DescripcionResumen() { return FDm.ResumenDTE().Descripcion(); }

QStringList TOperacionesAutomatizacionOvln::TomarFallasDeLaCorrida() { return std::exchange(FFallas, {}); }

// --- The controller -------------------------------------------------------------------------------------------------

AutomationController::AutomationController(IOperacionesAutomatizacion& Operaciones,
                                           ITemporizadorAutomatizacion& Temporizador, IVistaAutomatizacion& Vista)
    : FOperaciones(Operaciones), FTemporizador(Temporizador), FVista(Vista)
{}

void AutomationController::Iniciar()
{
    // The interval first: a text that is not a time raises with the timer still off and nothing changed.
    const int intervalo = IntervaloAutomatizacion(Ajustes.AutIntervalo);
    FDeboDetener = false;
    FLog.clear();
    FIntervalo = intervalo;
    // A timer of 0 never ticks (a Qt timer of 0 would tick without pause).
    FTemporizador.Detener();
    if (FIntervalo > 0)
        FTemporizador.Iniciar(FIntervalo);
    FEsperando = true;
    FVista.ActivarIcono(true);
    FVista.OcultarAplicacion();
    FVista.CerrarAvisos();
    FVista.MostrarAviso({TituloAvisoAutomatizacion, QStringLiteral("Comenzará la automatización"), QString(), 6});
}

void AutomationController::Paso(const QString& TextoError, const std::function<void()>& Accion)
{
    try {
        Accion();
    } catch (...) {
        const QString mensaje = MensajeDeFalla(std::current_exception());
        Anotar(LineaErrorAutomatizacion(TextoError, mensaje));
        ManagedLog().Write(ltError, TextoError + QStringLiteral(" (") + mensaje + u')');
    }
}

void AutomationController::FallasDelPaso(const QString& TextoError)
{
    for (const QString& linea : FOperaciones.TomarFallasDeLaCorrida())
        Anotar(LineaErrorAutomatizacion(TextoError, linea));
}

void AutomationController::Anotar(const QString& Linea)
{
    ++FInconvenientesDelCiclo;
    // A document that fails again in the next cycle fails alike: the window lists it once.
    if (!FLog.contains(Linea))
        FLog << Linea;
}

void AutomationController::Ciclo()
{
    if (FEnCiclo || !FEsperando)
        return;
    FEnCiclo = true;
    FTemporizador.Detener();
    FVista.HabilitarAbrir(false);
    FVista.SetHintIcono(HintAutomatizacionEjecutando);
    FInconvenientesDelCiclo = 0;
    Paso(QString(), [this] { FOperaciones.LimpiarResumen(); });
    if (Ajustes.AutRecepSII) {
        Paso(ErrorAutomatizacionSII, [this] {
            // Only the documents sent ("S"): their state is asked, nothing is sent.
            if (FOperaciones.ConsultarPendientesSII(false, true, false) > 0)
                FOperaciones.Enviar_Recibir_SII();
        });
        FallasDelPaso(ErrorAutomatizacionSII);
    }
    if (Ajustes.AutEnvioMail) {
        Paso(ErrorAutomatizacionMail, [this] {
            if (FOperaciones.ConsultarPendientesCLI() > 0)
                FOperaciones.Enviar_Recibir_CLI(Ajustes.RecepAutMails);
        });
        FallasDelPaso(ErrorAutomatizacionMail);
    }
    if (Ajustes.AutImpresion) {
        ManagedLog().Write(ltStart, QStringLiteral("TfrmOvalin.EjecutarAutomatizacionImpresion"));
        Paso(ErrorAutomatizacionImpresion, [this] {
            if (FOperaciones.ConsultarPendientesIMP() > 0)
                FOperaciones.ImprimirDocumentos();
        });
        FallasDelPaso(ErrorAutomatizacionImpresion);
        ManagedLog().Write(ltDown, QStringLiteral("TfrmOvalin.EjecutarAutomatizacionImpresion"));
    }
    // What the cycle did stays in view (the pop-up goes after a few seconds).
    QString descripcion;
    try {
        descripcion = FOperaciones.DescripcionResumen();
    } catch (...) {
        // The counters unreadable: the pop-up below logs why.
    }
    const QString hora = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), Now());
    FUltimoCiclo = TextoUltimoCiclo(hora, descripcion, FInconvenientesDelCiclo);
    const QString tip = TipUltimoCiclo(hora, descripcion, FInconvenientesDelCiclo);
    ManagedLog().Write(ltAudit, FUltimoCiclo);
    // The lists the window shows, as the cycle left the documents.
    FVista.RefrescarListas();
    // Always: the timer again, the hint, "Abrir", the pop-up.
    if (FIntervalo > 0)
        FTemporizador.Iniciar(FIntervalo);
    FVista.SetHintIcono(HintAutomatizacion);
    FVista.MostrarUltimoCiclo(FUltimoCiclo, tip);
    FVista.HabilitarAbrir(true);
    FEnCiclo = false;
    MostrarResumen();
    FVista.ProcesarMensajes();
}

void AutomationController::MostrarResumen()
{
    FVista.CerrarAvisos();
    bool hubo = false;
    QString descripcion;
    try {
        hubo = FOperaciones.HuboProcesamiento();
        if (hubo)
            descripcion = FOperaciones.DescripcionResumen();
    } catch (...) {
        Anotar(LineaErrorAutomatizacion(QString(), MensajeDeFalla(std::current_exception())));
        hubo = false;
    }
    if (hubo)
        FVista.MostrarAviso({TituloAvisoAutomatizacion, QStringLiteral("Resultados:"), descripcion, 6});
    else if (!FLog.isEmpty())
        FVista.MostrarAviso({TituloAvisoAutomatizacion, QStringLiteral("Hubo inconvenientes"),
                             QStringLiteral("Consúltelos maximizando la aplicación"), 3});
    if (FDeboDetener)
        FVista.RestaurarAplicacion();
}

void AutomationController::DobleClick()
{
    if (FEnCiclo)
        FDeboDetener = true;
    else
        FVista.RestaurarAplicacion();
}

void AutomationController::Abrir() { FVista.RestaurarAplicacion(); }

void AutomationController::Detener()
{
    FEsperando = false;
    FDeboDetener = false;
    FVista.ActivarIcono(false);
    FTemporizador.Detener();
    FVista.VolverAVentana();
    FVista.MostrarResultados(FLog);
}

// --- The unattended single send -------------------------------------------------------------------------------------

void TOperacionesEnvioUnicoOvln::Enviar_Recibir_SII(const QString& TComp, const QString& NComp)
{
    FDm.Enviar_Recibir_SII(Variant(TComp), Variant(NComp));
    // The run does not raise: a run that could not send (no certificate, a stored password that does not open it, no
    // authority) says so in its results, and the single send must not end as if the document had gone.
    // The run wrote that failure to the log itself.
    for (const QString& linea : ListaResultados())
        if (FallaDeLaCorridaSII(linea))
            throw EFallaRegistrada(linea);
    // Nor when this document did not go, or went without the authority's answer: it stays pending (with its upload
    // under way, settled by a later run). The document's own line says so, naming it.
    // A document held back for its authorisation is named by its tax type and number ("33 - Factura electrónica -
    // <number> - Estado: ...").
    const QString documento = TComp.trimmed() + u' ' + NComp.trimmed();
    const QString porNumero = QStringLiteral(" - ") + NComp.trimmed() + QStringLiteral(" - ");
    for (const QString& linea : ListaResultados())
        if ((linea.contains(documento) || linea.contains(porNumero)) && NoQuedoEnviado(linea)) {
            // A document the writer left out of the envelope was logged by the writer with its reason.
            if (linea.contains(QStringLiteral("No se incluyó en el envío")))
                throw EFallaRegistrada(linea);
            throw Exception(linea);
        }
}

int TOperacionesEnvioUnicoOvln::ConsultarPendientesIMPEstadoEnviado(const QString& TDocDte, const QString& NComp)
{
    const Variant n;
    FDm.ConsultarPendientesIMPEstadoEnviado(n, n, n, Variant(TDocDte), Variant(NComp), Variant(NComp), n, n);
    return FDm.mdstCompPendIMP.RecordCount();
}

void TOperacionesEnvioUnicoOvln::ImprimirDocumentos() { FDm.ImprimirDocumentos(false); }

void TOperacionesEnvioUnicoOvln::SetSoloGeneraXML(bool v) { FDm.SetSoloGeneraXML(v); }

void TOperacionesEnvioUnicoOvln::SetImprimirBoleta(bool v) { FDm.SetImprimirBoleta(v); }

int TOperacionesEnvioUnicoOvln::ConsultarBoletas(const QString& TDocDte, const QString& NComp)
{
    // With ImprimirBoleta set the receipt manager lists into the print tab's table.
    const bool enImpresion = FDm.ImprimirBoleta();
    const Variant n;
    FDm.ConsultarBoletas(n, n, n, Variant(TDocDte), Variant(NComp), Variant(NComp), n, n);
    return enImpresion ? FDm.mdstCompPendIMP.RecordCount() : FDm.mdstCompBoleta.RecordCount();
}

bool TOperacionesEnvioUnicoOvln::GenerarXML(const QString& TComp, const QString& NComp)
{
    return FDm.GenerarXML(TComp, NComp);
}

bool TOperacionesEnvioUnicoOvln::TalonarioModalidadOnLine(const QString& TComp, const QString& NComp)
{
    return FDm.TalonarioModalidadOnLine(TComp, NComp);
}

bool TOperacionesEnvioUnicoOvln::ExisteDocumento(const QString& TComp, const QString& NComp)
{
    return FDm.ExisteDocumentoElectronico(TComp, NComp);
}

QString LineaLogEnvioUnico(const QString& TComp, const QString& NComp, const QString& Falla)
{
    const QString documento = TComp.trimmed() + u' ' + NComp.trimmed();
    if (Falla.startsWith(documento))
        return QStringLiteral("Envío desatendido de ") + Falla;
    if (Falla.contains(documento))
        return QStringLiteral("Envío desatendido: ") + Falla;
    return QStringLiteral("Envío desatendido de %1: %2").arg(documento, Falla);
}

QString LineaParametrosEnvioUnico(const QStringList& Args)
{
    QString linea = QStringLiteral("Parámetros = |");
    for (const QString& a : Args)
        linea += u'|' + a;
    return linea;
}

namespace {

TResultadoEnvioUnico PasosEnvioUnico(IOperacionesEnvioUnico& Op, const QStringList& Args,
                                     QStringList& Log_Automatizacion)
{
    // The single send is one run: a failure is one failure line however many of its steps log it.
    const TUnaLineaPorFalla unaLinea;
    TResultadoEnvioUnico r;
    ManagedLog().Write(ltAudit, LineaParametrosEnvioUnico(Args));
    const QString tComp = Args.value(5);
    const QString tDoc = Args.value(6).trimmed();
    const QString nComp = Args.value(7);
    const auto fallo = [&](const QString& Texto) {
        const std::exception_ptr falla = std::current_exception();
        const QString mensaje = MensajeDeFalla(falla);
        const QString linea = Texto.isEmpty() ? mensaje : LineaErrorAutomatizacion(Texto, mensaje);
        Log_Automatizacion << linea;
        // One failure, one line in the log: a failure the run logged is not logged again.
        try {
            std::rethrow_exception(falla);
        } catch (const EFallaRegistrada&) {
            return;
        } catch (...) {
        }
        ManagedLog().Write(ltError, LineaLogEnvioUnico(tComp, nComp, linea));
    };
    const bool esBoleta = tDoc == QLatin1String("39") || tDoc == QLatin1String("41");
    try {
        if (!Op.ExisteDocumento(tComp, nComp))
            throw Exception(QStringLiteral("El documento %1 %2 no existe en la empresa: no se envía ni se imprime. "
                                           "Revise el tipo y el número de comprobante con que se llamó al programa.")
                                .arg(tComp.trimmed(), nComp.trimmed()));
        if (!esBoleta) {
            Op.Enviar_Recibir_SII(tComp, nComp);
            r.Enviado = true;
            const QString tiempos = QStringLiteral("Tiempos - Imprimir comprobante = ") + Args.value(6) + nComp;
            ManagedLog().Write(ltStart, tiempos);
            try {
                if (Op.ConsultarPendientesIMPEstadoEnviado(tDoc, nComp) > 0) {
                    Op.ImprimirDocumentos();
                    r.Impreso = true;
                }
            } catch (...) {
                fallo(ErrorEnvioUnicoImpresion);
            }
            ManagedLog().Write(ltDown, tiempos);
            return r;
        }
        Op.SetSoloGeneraXML(true);
        Op.ConsultarBoletas(tDoc, nComp);
        if (!Op.GenerarXML(tComp, nComp))
            throw Exception(QStringLiteral("No se pudo generar el XML de la boleta %1 %2.").arg(tComp, nComp));
        r.XmlGenerado = true;
        try {
            Op.SetImprimirBoleta(true);
            if (Op.ConsultarBoletas(tDoc, nComp) > 0) {
                Op.ImprimirDocumentos();
                r.Impreso = true;
            }
        } catch (...) {
            fallo(ErrorEnvioUnicoImpresion);
        }
        if (Op.TalonarioModalidadOnLine(tComp, nComp)) {
            Op.SetSoloGeneraXML(false);
            Op.Enviar_Recibir_SII(tComp, nComp);
            r.Enviado = true;
        }
    } catch (...) {
        fallo(QString());
        r.Exito = false;
    }
    return r;
}

}  // namespace

QString TextoFallasSinRegistrar(long Cantidad)
{
    return QStringLiteral("No se pudo escribir en el log del programa (disco lleno o carpeta de logs sin permiso de "
                          "escritura): %1 falla(s) de esta corrida no quedaron registradas en él y solo se dicen aquí. "
                          "Libere espacio o revise la carpeta de logs.")
        .arg(Cantidad);
}

TResultadoEnvioUnico EjecutarEnvioUnico(IOperacionesEnvioUnico& Op, const QStringList& Args,
                                        QStringList& Log_Automatizacion)
{
    const long sinRegistroAntes = FallasSinRegistrar();
    TResultadoEnvioUnico r = PasosEnvioUnico(Op, Args, Log_Automatizacion);
    // A failure the log could not hold (a print that failed, with the log's folder full) is said where the caller
    // reads the run, and the run ends with failures: nothing else records it.
    if (const long sinRegistro = FallasSinRegistrar() - sinRegistroAntes; sinRegistro > 0) {
        Log_Automatizacion << TextoFallasSinRegistrar(sinRegistro);
        r.Exito = false;
    }
    return r;
}
