/*
 * Runs the consolidated books over whatever tables and statements the derived module supplies, and
 * feeds the generator each document's tax lines. For a book over the whole filter, the lines are
 * read once into FImpuestos and indexed by document in FPrimera; for hand-picked documents they
 * are read one document at a time. Either way the current lines are copied into FActual, whose key
 * and structure are remembered between calls. Anything that refills FActual or reopens its source
 * must reset those two marks, or stale lines would be taken as current.
 */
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
const QString Ajuste = QStringLiteral("Ajuste");
const QString PrefijoFechas = QStringLiteral(" SET DATEFORMAT dmy; ");

QString FechaSQL(TDateTime Fecha) { return db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy"), Fecha)); }

}  // namespace

// Going to the next month's start and back one month gives the first day of Desde's month:
// 15/03/2024 becomes 01/04/2024, then 01/03/2024. A book is listed only if it lies wholly between
// that day and the end of Hasta's month. The key column must be named id_ plus the table's name.
QString SQLConsultaLibrosConsolidados(const QString& TablaLibros, TDateTime Desde, TDateTime Hasta)
{
    return QStringLiteral(" SELECT librofinal, estado, fecha_des, fecha_has, tipo_libro, tipo_envio, track_id, "
                          "n_segmento, motivo_rech as motivorech, id_") +
           TablaLibros + QStringLiteral(" AS id_libro FROM ") + TablaLibros + QStringLiteral(" WHERE fecha_des >= ") +
           FechaSQL(InicioMesAnterior(InicioMesSiguiente(Desde))) + QStringLiteral(" AND fecha_has <= ") +
           FechaSQL(FinDeMes(Hasta));
}

// The procedure hands the key over as its return value, so the batch catches it in a variable and
// selects it as a single row that can be read like a query.
QString SQLNuevoIdLibro(const QString& TablaLibros)
{
    return QStringLiteral(" DECLARE @ID int  EXECUTE @ID = p_ProviderId_Serializable ") + db::SqlQuoted(TablaLibros) +
           QStringLiteral("; SELECT @ID AS ID ");
}

// FActual is created once and later only emptied or refilled, never replaced, so the pointer from
// ImpuestosDelComprobante stays good for the module's life.
TdmLibroConsolidado::TdmLibroConsolidado(db::Connection& Conexion)
    : TdmLibro(Conexion), FActual(std::make_unique<TCustomMemDataJw>())
{}

TdmLibroConsolidado::~TdmLibroConsolidado() = default;

// The check runs before the assignment, so a refused list leaves the earlier branches in place.
void TdmLibroConsolidado::SetSucursales(const QString& Value)
{
    ListaSucursalesSQL(Value);  // refuses what is not a list of branch numbers
    FSucursales = Value;
}

QString TdmLibroConsolidado::ListaSucursales() const { return ListaSucursalesSQL(FSucursales); }

// Logs before the statement runs, so one that fails is in the log too.
QString TdmLibroConsolidado::Auditado(const QString& Sql)
{
    ManagedLog().Write(ltAudit, Sql);
    return Sql;
}

TDataSet* TdmLibroConsolidado::ImpuestosDelComprobante() const { return FActual.get(); }

// Each value is closed with the 0x1F separator so that neighbours cannot merge: "FA","C12" and
// "FAC","12" give different keys. Trimming lets padded columns in one dataset match unpadded ones
// in the other.
QString TdmLibroConsolidado::ClaveImpuesto(TDataSet& Ds) const
{
    QString clave;
    for (const QString& c : CamposImpuesto())
        clave += Ds.FieldByName(c)->AsString().trimmed() + QChar(0x1F);
    return clave;
}

void TdmLibroConsolidado::CargarActual(TDataSet& Origen, int Desde, const QString& Clave)
{
    // The fields are rebuilt only when the source changes; for the same source, clearing the rows
    // is enough.
    if (FEstructuraActual != &Origen || !FActual->Active()) {
        FActual->Close();
        FActual->DestroyFields();
        CopiarEstructura(&Origen, FActual.get(), Variant(), false);
        FActual->Open();
        FEstructuraActual = &Origen;
    } else {
        FActual->DeleteAll(false);
    }
    // Desde counts records from 1, and 0 means the document has no tax lines, which leaves FActual
    // open and empty. The copy stops at the first line with another key, so a document's lines
    // must be contiguous: with lines A, A, B, loading A from 1 copies two records and loading B
    // from 3 copies one.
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

// Reads the tax lines of the whole filter and notes where each document starts, so
// PosicionarImpuestos needs no query per document. The key and structure marks are dropped because
// FActual may still hold lines from an earlier reading.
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
    // Same document as last time: its lines are already loaded and only need rewinding.
    if (clave == FClaveActual && FActual->Active()) {
        FActual->First();
        return;
    }
    // While a book over the whole filter is generated, the index is built on the first document
    // and reused for the rest. A key missing from it gives 0, that is, no tax lines.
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

TDataSet* TdmLibroConsolidado::ConsultarResumenPeriodo(const TFiltro& Filtro)
{
    Abrir(FResumen, Auditado(SQLResumenPeriodo(Filtro)));
    Abrir(FImpuestosPeriodo, Auditado(SQLImpuestosPeriodo(Filtro)));
    return ResumenConImpuestosPeriodo();
}

TDataSet* TdmLibroConsolidado::ConsultarResumenPeriodoLibro(double IdLibroFinal)
{
    Abrir(FResumen, Auditado(SQLResumenPeriodoLibro(IdLibroFinal)));
    Abrir(FImpuestosPeriodo, Auditado(SQLImpuestosPeriodoLibro(IdLibroFinal)));
    return ResumenConImpuestosPeriodo();
}

TDataSet* TdmLibroConsolidado::ResumenConImpuestosPeriodo()
{
    // The generator reads the period's tax lines from its tax dataset.
    FActual->Close();
    FActual->DestroyFields();
    CopiarDataSetEnMemoria(FImpuestosPeriodo.get(), FActual.get());
    // FActual now has the period's fields and rows. Without these resets, the next document could
    // be given the period's totals as its own lines.
    FEstructuraActual = nullptr;
    FClaveActual.clear();
    return FResumen.get();
}

// Built like ClaveImpuesto but from the relation columns, so two branches' documents with the same
// type and number are selected separately.
QString TdmLibroConsolidado::ClaveSeleccion(TDataSet& Documento) const
{
    QString clave;
    for (const QString& c : CamposRelacion())
        clave += Documento.FieldByName(c)->AsString().trimmed() + QChar(0x1F);
    return clave;
}

QString TdmLibroConsolidado::SQLListaLibros(TDateTime Desde, TDateTime Hasta) const
{
    return Auditado(SQLConsultaLibrosConsolidados(TablaLibros(), Desde, Hasta));
}

void TdmLibroConsolidado::GenerarLibro(TFiltro& Filtro)
{
    // The filter is the caller's: it is held only while its book is generated.
    FFiltroLibro = &Filtro;
    // Clears the held filter on every way out, exceptions included, so that PosicionarImpuestos
    // never reads a filter its caller has destroyed.
    struct Soltar {
        const TFiltro*& Filtro;
        ~Soltar() { Filtro = nullptr; }
    } soltar{FFiltroLibro};
    // Forces the tax lines to be read again, so a second book does not use those of the first.
    FImpuestosDelFiltro = false;
    FClaveActual.clear();
    // A monthly adjustment is validated before the base run begins; the other kinds go straight to
    // it.
    if (Filtro.TipoLibro() == Mensual && Filtro.TipoEnvio() == Ajuste)
        ValidarGeneracion(Filtro);
    TdmLibro::GenerarLibro(Filtro);
}

double TdmLibroConsolidado::AgregarLibro()
{
    auto rs = Conexion().OpenRecordset(Auditado(SQLNuevoIdLibro(TablaLibros())));
    if (rs->Eof() || rs->Fields(0).Value().IsClear() || rs->Fields(0).Value().ToDouble() <= 0)
        throw EDatabaseError(QStringLiteral("No se obtuvo el número del libro."));
    const double idLibro = rs->Fields(0).Value().ToDouble();
    const TFiltro& f = Filtro();
    // The date prefix stays outside Auditado, so the log shows the insert without it; the server
    // still gets both in one batch.
    Conexion().Execute(
        PrefijoFechas +
        Auditado(QStringLiteral(" INSERT INTO ") + TablaLibros() + QStringLiteral(" (") + CampoIdLibro() +
                 QStringLiteral(", ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO, N_SEGMENTO) "
                                "VALUES (") +
                 TextoIdLibro(idLibro) + u',' + db::SqlQuoted(TextoEstadoDE(TEstadoDE::Pendiente)) + u',' +
                 FechaSQL(f.FechaDesde()) + u',' + FechaSQL(f.FechaHasta()) + u',' + db::SqlQuoted(f.TipoLibro()) +
                 u',' + db::SqlQuoted(f.TipoEnvio()) + QStringLiteral(", 0)")));
    return idLibro;
}

void TdmLibroConsolidado::ActualizarEstadoLibro(TEstadoDE Estado, const QString& Motivo, double TrackId, double IdLibro)
{
    const QString sql = SentenciaActualizarEstadoLibro(TablaLibros(), Estado, Motivo, TrackId, IdLibro, true);
    // Nothing to write for this state, so the zero-rows check below must not be reached.
    if (sql.isEmpty())
        return;
    if (Conexion().Execute(Auditado(sql)) == 0)
        throw EDatabaseError(QStringLiteral("Los datos fueron modificados por otro usuario."));
}
