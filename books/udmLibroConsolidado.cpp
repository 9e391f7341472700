#include "books/udmLibroConsolidado.h"

#include "data/uControlesKolvy.h"
#include "data/uDataSetUtils.h"
#include "data/uTransaccion.h"
#include "dte/sending/uDTEComprobantes.h"
#include "foundation/uQxWriteToLog.h"

#include "platform/dataset/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

#include <QFile>

#include <cmath>

namespace {

const QString Mensual = QStringLiteral("Mensual");
const QString Total = QStringLiteral("Total");
const QString Ajuste = QStringLiteral("Ajuste");
const QString PrefijoFechas = QStringLiteral(" SET DATEFORMAT dmy; ");
// Relation rows written per statement.
constexpr int RelacionesPorSentencia = 200;

QString FechaSQL(TDateTime Fecha) { return db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy"), Fecha)); }

}  // namespace

QString SQLConsultaLibrosConsolidados(const QString& TablaLibros, TDateTime Desde, TDateTime Hasta)
{
    return QStringLiteral(" SELECT librofinal, estado, fecha_des, fecha_has, tipo_libro, tipo_envio, track_id, "
                          "n_segmento, motivo_rech as motivorech, id_") +
           TablaLibros + QStringLiteral(" AS id_libro FROM ") + TablaLibros + QStringLiteral(" WHERE fecha_des >= ") +
           FechaSQL(InicioMesAnterior(InicioMesSiguiente(Desde))) + QStringLiteral(" AND fecha_has <= ") +
           FechaSQL(FinDeMes(Hasta));
}

QString SQLNuevoIdLibro(const QString& TablaLibros)
{
    return QStringLiteral(" DECLARE @ID int  EXECUTE @ID = p_ProviderId_Serializable ") + db::SqlQuoted(TablaLibros) +
           QStringLiteral("; SELECT @ID AS ID ");
}

TdmLibroConsolidado::TdmLibroConsolidado(db::Connection& Conexion)
    : TdmLibro(Conexion), FActual(std::make_unique<TCustomMemDataJw>())
{}

TdmLibroConsolidado::~TdmLibroConsolidado() = default;

void TdmLibroConsolidado::SetSucursales(const QString& Value)
{
    ListaSucursalesSQL(Value);  // refuses what is not a list of branch numbers
    FSucursales = Value;
}

QString TdmLibroConsolidado::ListaSucursales() const { return ListaSucursalesSQL(FSucursales); }

QString TdmLibroConsolidado::Auditado(const QString& Sql)
{
    ManagedLog().Write(ltAudit, Sql);
    return Sql;
}

TDataSet* TdmLibroConsolidado::ImpuestosDelComprobante() const { return FActual.get(); }

QString TdmLibroConsolidado::ClaveImpuesto(TDataSet& Ds) const
{
    QString clave;
    for (const QString& c : CamposImpuesto())
        clave += Ds.FieldByName(c)->AsString().trimmed() + QChar(0x1F);
    return clave;
}

void TdmLibroConsolidado::CargarActual(TDataSet& Origen, int Desde, const QString& Clave)
{
    if (FEstructuraActual != &Origen || !FActual->Active()) {
        FActual->Close();
        FActual->DestroyFields();
        CopiarEstructura(&Origen, FActual.get(), Variant(), false);
        FActual->Open();
        FEstructuraActual = &Origen;
    } else {
        FActual->DeleteAll(false);
    }
    if (Desde > 0) {
        for (IrARegistro(Origen, Desde); !Origen.Eof() && ClaveImpuesto(Origen) == Clave; Origen.Next()) {
            FActual->Append();
            CopiarRegistro(&Origen, FActual.get());
        }
    }
    FActual->First();
    FClaveActual = Clave;
}

std::unique_ptr<TGeneradorLibros> TdmLibroConsolidado::CrearGenerador(const TFiltro& Filtro)
{
    std::unique_ptr<TGeneradorLibros> g = NuevoGenerador(Filtro);
    g->CertificadoActivo = CertificadoActivo;
    g->DatosEmisor = DatosEmisor;
    return g;
}

void TdmLibroConsolidado::RefrescarComprobantes(const TFiltro& Filtro)
{
    Abrir(FImpuestos, Auditado(SQLImpuestosDelFiltro(Filtro)));
    FPrimera.clear();
    int i = 0;
    for (FImpuestos->First(); !FImpuestos->Eof(); FImpuestos->Next()) {
        ++i;
        const QString clave = ClaveImpuesto(*FImpuestos);
        if (!FPrimera.contains(clave))  // a document's first line
            FPrimera.insert(clave, i);
    }
    FImpuestosDelFiltro = true;
    FClaveActual.clear();
    FEstructuraActual = nullptr;
}

void TdmLibroConsolidado::PosicionarImpuestos(TDataSet& Documentos)
{
    const QString clave = ClaveImpuesto(Documentos);
    if (clave == FClaveActual && FActual->Active()) {
        FActual->First();
        return;
    }
    if (FFiltroLibro && !DeboSeleccionarComp(*FFiltroLibro)) {
        if (!FImpuestosDelFiltro)
            RefrescarComprobantes(*FFiltroLibro);
        CargarActual(*FImpuestos, FPrimera.value(clave, 0), clave);
        return;
    }
    // A document chosen by hand: its own lines.
    Abrir(FImpuestosUno, Auditado(SQLImpuestosDelComprobante(Documentos)));
    CargarActual(*FImpuestosUno, FImpuestosUno->IsEmpty() ? 0 : 1, clave);
}

bool TdmLibroConsolidado::IncluirEnDetalleDe(TDataSet& Documentos) const
{
    if (!FFiltroLibro)
        return TdmLibro::IncluirEnDetalleDe(Documentos);
    const int tipo = CodigoTipoDTE(Documentos.FieldByName(QStringLiteral("T_DOC_DTE"))->AsString());
    const TField* electronico = Documentos.FindField(CampoDocElectronico());
    return IncluirEnDetalle(tipo, electronico && electronico->AsBoolean(), FFiltroLibro->DetalleDocElect(),
                            FFiltroLibro->DetalleDocNoElect());
}

TDataSet* TdmLibroConsolidado::ConsultarResumenPeriodo(const TFiltro& Filtro)
{
    Abrir(FResumen, Auditado(SQLResumenPeriodo(Filtro)));
    Abrir(FImpuestosPeriodo, Auditado(SQLImpuestosPeriodo(Filtro)));
    // The generator reads the period's tax lines from its tax dataset.
    FActual->Close();
    FActual->DestroyFields();
    CopiarDataSetEnMemoria(FImpuestosPeriodo.get(), FActual.get());
    FEstructuraActual = nullptr;
    FClaveActual.clear();
    return FResumen.get();
}

TDataSet* TdmLibroConsolidado::ConsultarResumenPeriodoLibro(double IdLibroFinal)
{
    Abrir(FResumen, Auditado(SQLResumenPeriodoLibro(IdLibroFinal)));
    Abrir(FImpuestosPeriodo, Auditado(SQLImpuestosPeriodoLibro(IdLibroFinal)));
    FActual->Close();
    FActual->DestroyFields();
    CopiarDataSetEnMemoria(FImpuestosPeriodo.get(), FActual.get());
    FEstructuraActual = nullptr;
    FClaveActual.clear();
    return FResumen.get();
}

QString TdmLibroConsolidado::ClaveDocumento(TDataSet& Ds) const
{
    QString clave;
    for (const QString& c : CamposRelacion())
        clave += Ds.FieldByName(c)->AsString().trimmed() + QChar(0x1F);
    return clave;
}

TDataSet* TdmLibroConsolidado::CompSelec() const { return FCompSelecExterna ? FCompSelecExterna : FSeleccion.get(); }

bool TdmLibroConsolidado::SeleccionarComprobante(const QString& Correccion)
{
    TDataSet* docs = Comprobantes();
    if (!docs || docs->Eof())
        throw EInvalidOperation(QStringLiteral("No hay un comprobante para seleccionar."));
    const QString clave = ClaveDocumento(*docs);
    if (FClavesSeleccion.contains(clave))
        return true;
    const TField* cuit = docs->FindField(QStringLiteral("cuit"));
    const TField* razon = docs->FindField(QStringLiteral("RAZON_SOCI"));
    const TField* anulado = docs->FindField(QStringLiteral("Anulado"));
    const TField* tipo = docs->FindField(QStringLiteral("T_DOC_DTE"));
    const QStringList motivos =
        MotivosRechazoSeleccion(cuit ? cuit->AsString() : QString(), razon ? razon->AsString() : QString(),
                                anulado && anulado->AsBoolean(), tipo ? CodigoTipoDTE(tipo->AsString()) : 0);
    if (!motivos.isEmpty()) {
        const QString tcomp = docs->FieldByName(QStringLiteral("T_COMP"))->AsString();
        const QString ncomp = docs->FieldByName(QStringLiteral("N_COMP"))->AsString();
        for (const QString& m : motivos)
            FErrores.push_back(TComprobanteConError{tcomp, ncomp, m, int(FErrores.size()) + 1});
        return false;
    }
    if (!FSeleccion) {
        auto sel = std::make_unique<TCustomMemDataJw>();
        CopiarEstructura(docs, sel.get(), Variant(), false);
        if (!sel->FindField(QStringLiteral("CORRECCION")))
            sel->AddField<TStringField>(QStringLiteral("CORRECCION"), 14);
        sel->Open();
        FSeleccion = std::move(sel);
    }
    FClavesSeleccion.insert(clave);
    FSeleccion->Append();
    CopiarRegistro(docs, FSeleccion.get());
    FSeleccion->Edit();
    FSeleccion->FieldByName(QStringLiteral("CORRECCION"))->SetAsString(Correccion);
    FSeleccion->Post();
    return true;
}

bool TdmLibroConsolidado::SeleccionarComprobante()
{
    TDataSet* docs = Comprobantes();
    if (!docs || docs->Eof())
        throw EInvalidOperation(QStringLiteral("No hay un comprobante para seleccionar."));
    const TField* estado = docs->FindField(QStringLiteral("EstadoLibro"));
    const QString letra = estado ? estado->AsString().trimmed() : QString();
    return SeleccionarComprobante(CorreccionInicial(letra.isEmpty(), EstadoDEDesdeTexto(letra)));
}

int TdmLibroConsolidado::SeleccionarTodosLosComprobantes()
{
    TDataSet* d = Comprobantes();
    if (!d)
        return 0;
    int elegidos = 0;
    for (d->First(); !d->Eof(); d->Next())
        elegidos += SeleccionarComprobante() ? 1 : 0;
    d->First();
    return elegidos;
}

TDataSet& TdmLibroConsolidado::Seleccion() const
{
    TDataSet* sel = CompSelec();
    if (!sel || !sel->Active() || sel->IsEmpty())
        throw EInvalidOperation(QStringLiteral("No hay comprobantes seleccionados para el libro."));
    return *sel;
}

void TdmLibroConsolidado::GenerarLibro(TFiltro& Filtro)
{
    ListaResultados().clear();
    // The filter is the caller's: it is held only while its book is generated.
    FFiltroLibro = &Filtro;
    struct Soltar {
        const TFiltro*& Filtro;
        ~Soltar() { Filtro = nullptr; }
    } soltar{FFiltroLibro};
    FImpuestosDelFiltro = false;
    FClaveActual.clear();
    TTransaccion transaccion(Conexion(), QStringLiteral("Generación del libro"));
    if (Filtro.TipoLibro() == Mensual && Filtro.TipoEnvio() == Total) {
        ConsultarComprobantes(Filtro);
        RefrescarComprobantes(Filtro);
        for (const QString& s : SentenciasBorrarLibrosPendientes(Filtro, TablaLibros(), TablaRelacion()))
            Conexion().Execute(PrefijoFechas + Auditado(s));
        Recorrer(Filtro, *Comprobantes(), nullptr);
    } else if (Filtro.TipoLibro() == Mensual && Filtro.TipoEnvio() == Ajuste) {
        ValidarGeneracion(Filtro);
        TDataSet& seleccion = Seleccion();
        Recorrer(Filtro, seleccion, ConsultarResumenPeriodo(Filtro));
    } else if (dynamic_cast<const TFiltroDJ3328*>(&Filtro) || dynamic_cast<const TFiltroDJ3327*>(&Filtro)) {
        TDataSet& seleccion = Seleccion();
        const QString campoFecha = CampoFechaDeclaracion();
        while (Filtro.FechaDesde() <= Filtro.FechaHasta()) {
            const TDateTime desde = Filtro.FechaDesde();
            const TDateTime hasta = FinDeMes(desde);
            Recorrer(Filtro, seleccion, nullptr, [&](TDataSet& d) {
                const TDateTime f = std::floor(d.FieldByName(campoFecha)->AsDateTime());
                return f >= desde && f <= hasta;
            });
            Filtro.SetFechaDesde(InicioMesSiguiente(desde));
        }
    } else if (Filtro.TipoLibro() == QStringLiteral("Especial") || Filtro.TipoLibro() == QStringLiteral("Rectifica")) {
        Recorrer(Filtro, Seleccion(), nullptr);
    } else {
        return;
    }
    transaccion.Confirmar();
}

double TdmLibroConsolidado::NuevoIdLibro()
{
    auto rs = Conexion().OpenRecordset(Auditado(SQLNuevoIdLibro(TablaLibros())));
    if (rs->Eof() || rs->Fields(0).Value().IsClear() || rs->Fields(0).Value().ToDouble() <= 0)
        throw EDatabaseError(QStringLiteral("No se obtuvo el número del libro."));
    return rs->Fields(0).Value().ToDouble();
}

void TdmLibroConsolidado::GuardarRelaciones(const QStringList& Filas)
{
    if (Filas.isEmpty())
        return;
    Conexion().Execute(Auditado(QStringLiteral(" INSERT INTO ") + TablaRelacion() + QStringLiteral(" (") +
                                CamposRelacion().join(QStringLiteral(", ")) + QStringLiteral(", ") + CampoIdLibro() +
                                QStringLiteral(", CORRECCION) VALUES ") + Filas.join(u',')));
}

void TdmLibroConsolidado::Recorrer(TFiltro& Filtro, TDataSet& Documentos, TDataSet* Resumen,
                                   const std::function<bool(TDataSet&)>& Incluir)
{
    const std::unique_ptr<TGeneradorLibros> generador = CrearGenerador(Filtro);
    generador->Filtro = &Filtro;
    if (Resumen)
        generador->AcumularPeriodo(Resumen);
    FIdLibroConsolidado = NuevoIdLibro();
    const QString id = TextoIdLibro(FIdLibroConsolidado);
    Conexion().Execute(
        PrefijoFechas +
        Auditado(QStringLiteral(" INSERT INTO ") + TablaLibros() + QStringLiteral(" (") + CampoIdLibro() +
                 QStringLiteral(", ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO, N_SEGMENTO) "
                                "VALUES (") +
                 id + u',' + db::SqlQuoted(TextoEstadoDE(TEstadoDE::Pendiente)) + u',' + FechaSQL(Filtro.FechaDesde()) +
                 u',' + FechaSQL(Filtro.FechaHasta()) + u',' + db::SqlQuoted(Filtro.TipoLibro()) + u',' +
                 db::SqlQuoted(Filtro.TipoEnvio()) + QStringLiteral(", 0)")));
    generador->SetCompAGenerar(&Documentos);
    generador->NroSegmento = 0;
    generador->GenerarCaratula();

    const bool ajuste = Filtro.TipoEnvio() == Ajuste;
    const QStringList campos = CamposRelacion();
    QStringList relaciones;
    for (Documentos.First(); !Documentos.Eof(); Documentos.Next()) {
        if (Incluir && !Incluir(Documentos))
            continue;
        if (IncluirEnDetalleDe(Documentos)) {
            PosicionarImpuestos(Documentos);
            generador->GenerarDetalle();
            if (ajuste) {
                PosicionarImpuestos(Documentos);
                generador->AcumularSegmento();
            }
        }
        PosicionarImpuestos(Documentos);
        generador->AcumularPeriodo();
        const QString correccion =
            ajuste ? Documentos.FieldByName(QStringLiteral("CORRECCION"))->AsString() : QStringLiteral("Agregar");
        QString fila = QStringLiteral("(");
        for (const QString& c : campos)
            fila += db::SqlQuoted(Documentos.FieldByName(c)->AsString()) + u',';
        relaciones << fila + id + u',' + db::SqlQuoted(correccion) + u')';
        if (relaciones.size() == RelacionesPorSentencia) {
            GuardarRelaciones(relaciones);
            relaciones.clear();
        }
    }
    GuardarRelaciones(relaciones);
    GuardarXML(*generador, FIdLibroConsolidado);
}

void TdmLibroConsolidado::GuardarXML(TGeneradorLibros& Generador, double IdLibro)
{
    const QString id = TextoIdLibro(IdLibro);
    const QString archivo = Generador.ObtenerArchivoXML(id);
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se pudo leer el libro generado %1: %2").arg(archivo, f.errorString()));
    db::Parameter xml;
    xml.Value = QString::fromLatin1(f.readAll());
    Conexion().Execute(QStringLiteral(" UPDATE ") + TablaLibros() + QStringLiteral(" SET XML_LIBRO = ? WHERE ") +
                           CampoIdLibro() + QStringLiteral(" = ") + id,
                       {xml});
}

TDataSet* TdmLibroConsolidado::ConsultarLibros(TDateTime Desde, TDateTime Hasta)
{
    TDataSet* libros = Abrir(FLibrosConsolidados, Auditado(SQLConsultaLibrosConsolidados(TablaLibros(), Desde, Hasta)));
    if (libros->IsEmpty())
        throw Exception(QStringLiteral("No existe información para consultar."));
    return libros;
}

TLibroListado TdmLibroConsolidado::LibroActual(bool Seleccionado) const
{
    TLibroListado l;
    if (!FLibrosConsolidados || FLibrosConsolidados->Eof())
        return l;
    l.IdLibro = FLibrosConsolidados->FieldByName(QStringLiteral("id_libro"))->AsFloat();
    l.TipoEnvio = FLibrosConsolidados->FieldByName(QStringLiteral("tipo_envio"))->AsString().trimmed();
    l.Estado = EstadoDEDesdeTexto(FLibrosConsolidados->FieldByName(QStringLiteral("estado"))->AsString().trimmed());
    l.TrackId = FLibrosConsolidados->FieldByName(QStringLiteral("track_id"))->AsFloat();
    l.Seleccionado = Seleccionado;
    return l;
}

void TdmLibroConsolidado::ActualizarEstadoLibro(TEstadoDE Estado, const QString& Motivo, double TrackId, double IdLibro)
{
    const QString sql = SentenciaActualizarEstadoLibro(TablaLibros(), Estado, Motivo, TrackId, IdLibro, true);
    if (sql.isEmpty())
        return;
    if (Conexion().Execute(Auditado(sql)) == 0)
        throw EDatabaseError(QStringLiteral("Los datos fueron modificados por otro usuario."));
}

void TdmLibroConsolidado::EnviarRecibirSII(const std::vector<TLibroListado>& Libros, IEnvioLibros& Envio)
{
    ListaResultados().clear();
    for (const TLibroListado& l : OrdenEnvio(Libros)) {
        if (l.Estado == TEstadoDE::Pendiente || l.Estado == TEstadoDE::Rechazado) {
            const QString archivo = ConsultarXMLLibro(l.IdLibro);
            QString trackId;
            QString error;
            bool enviado = false;
            if (archivo.isEmpty()) {
                error = QStringLiteral("El libro %1 no tiene su XML.").arg(TextoIdLibro(l.IdLibro));
            } else {
                try {
                    enviado = Envio.EnviarLibro(archivo, trackId, error);
                } catch (const Exception& e) {
                    error = e.Message();
                }
            }
            if (!enviado) {
                ListaResultados() << LineaConsultaFallida(l.IdLibro, error);
                continue;
            }
            double numero = 0;
            if (!TryStrToFloat(trackId.trimmed(), numero))
                numero = 0;
            ActualizarEstadoLibro(TEstadoDE::Enviado, QString(), numero, l.IdLibro);
            ListaResultados() << LineaResultadoLibro(l.IdLibro, TEstadoDE::Enviado);
        } else if (l.Estado == TEstadoDE::Enviado) {
            QString xml;
            QString estado;
            QStringList motivos;
            bool respondido = false;
            try {
                respondido = Envio.ConsultarTrackId(TextoIdLibro(l.TrackId), xml, estado, motivos);
            } catch (const Exception& e) {
                if (motivos.join(QString()).trimmed().isEmpty())
                    motivos = QStringList{estado.isEmpty() ? e.Message() : estado};
            }
            const QString texto = motivos.join(QStringLiteral("\r\n"));
            if (!respondido) {
                ListaResultados() << LineaConsultaFallida(
                    l.IdLibro, texto.trimmed().isEmpty() ? QStringLiteral("No se obtuvo respuesta del SII.") : texto);
                continue;
            }
            const TEstadoDE e = EstadoDEDesdeTexto(estado.trimmed());
            ActualizarEstadoLibro(e, texto, 0, l.IdLibro);
            ListaResultados() << LineaResultadoLibro(l.IdLibro, e, texto);
        }
    }
}
