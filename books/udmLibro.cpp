/*
 * Manages the tax books in the database: it queries the documents, keeps the chosen ones, builds
 * each book, stores its XML, sends it to the authority and records the answer. The free functions
 * make SQL texts, rules and messages; TdmLibro runs them on one connection. A generation checks
 * the period, takes its lock and lets Recorrer drive a generator over the documents in one
 * transaction. A send goes through the upload journal, so that a lost answer is settled by a later
 * run. Many steps read FFiltro and FComprobantes, which a query or a generation must have set
 * before.
 */
#include "books/udmLibro.h"

#include "books/uEstadosPorConocer.h"
#include "foundation/uArchivoNuevo.h"

#include "books/uLibrosEnCurso.h"
#include "dte/authority/SiiHttp.h"
#include "dte/authority/UDTEResponesUpLoadClass.h"
#include "dte/authority/uDTEConsultaEstado_XMLReader.h"
#include "dte/sending/uEnviosEnCurso.h"

#include "foundation/uCarpetaTemporal.h"
#include "foundation/uQxWriteToLog.h"
#include "books/uDTEIECV_XMLWriter.h"
#include "data/uControlesKolvy.h"
#include "data/uDataSetUtils.h"
#include "data/uTransaccion.h"
#include "dte/model/uIdentificadorTributario.h"
#include "dte/model/uOvlnConst.h"
#include "dte/model/uRevisionDocumento.h"
#include "dte/sending/uDTEComprobantes.h"
#include "dte/sending/udmDTEcl.h"
#include "dte/model/uSistema.h"
#include "dte/signature/uCertificadoActivo.h"
#include "environment/uInicializacion.h"

#include "platform/dataset/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>

#include <cmath>
#include <optional>

namespace {

const QString Mensual = QStringLiteral("Mensual");
const QString Total = QStringLiteral("Total");
const QString Ajuste = QStringLiteral("Ajuste");
const QString Final = QStringLiteral("Final");
const QString Parcial = QStringLiteral("Parcial");

// Day first, the order PrefijoFechas sets on the server: 03/04/2024 is 3 April.
QString FechaSQL(TDateTime Fecha) { return db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy"), Fecha)); }

bool Aceptado(TEstadoDE e) { return EsAceptadoDE(e); }

// The authority's code in a state answer, as written; empty when the answer cannot be read.
QString CodigoRespuestaEstado(const QString& Xml)
{
    if (Xml.trimmed().isEmpty())
        return QString();
    // A failure to read is turned into an empty code because the code is only compared with "LRH":
    // an unreadable answer then does not match, and the state already obtained is kept.
    try {
        return TDTEConsultaEstado_XMLReader::ReadXMLFromString(Xml)->Estado.trimmed();
    } catch (const Exception&) {
        return QString();
    }
}

// A variant range value: none when Null, Empty or blank text.
bool TieneValor(const Variant& v) { return !v.IsClear() && !v.ToString().trimmed().isEmpty(); }

}  // namespace

// False means that nobody picks documents: a monthly total takes those of the period, and the two
// named reports take theirs without a choice. ConsultarComprobantes, the review of documents and
// the wait for unanswered ones all branch on this answer.
bool DeboSeleccionarComp(const TFiltro& Filtro)
{
    if (Filtro.TipoLibro() == Mensual && Filtro.TipoEnvio() == Total)
        return false;
    return Filtro.TipoLibro() != QStringLiteral("Reporte_Consumo_Folios") &&
           Filtro.TipoLibro() != QStringLiteral("Resumen_Ventas_Diarias");
}

// Decides only about the detail line; a document answered false still enters the period totals and
// the relation table. Types 35 and 38 and the receipts are not listed, whatever the flags. With
// both flags equal, on or off, there is no further restriction; with only DetalleDocElect on, an
// electronic invoice is listed and a paper one is not.
bool IncluirEnDetalle(int TipoDte, bool DocElectronico, bool DetalleDocElect, bool DetalleDocNoElect)
{
    if (TipoDte == 35 || TipoDte == 38 || EsBoletaDTE(TipoDte))
        return false;
    if (DetalleDocElect == DetalleDocNoElect)
        return true;
    return DetalleDocElect ? DocElectronico : !DocElectronico;
}

// The column order matters: TdmLibro::ValidarGeneracion reads column 0 as the kind of sending and
// column 1 as the state. The dates are compared for equality, so a book with another range does
// not count as one of this period.
QString SentenciaLibrosDelPeriodo(const QString& TablaLibros, TDateTime FechaDesde, TDateTime FechaHasta)
{
    return QStringLiteral(" SELECT tipo_envio, estado FROM ") + TablaLibros + QStringLiteral(" WHERE tipo_libro = ") +
           db::SqlQuoted(Mensual) + QStringLiteral(" AND ") + QStringLiteral("       fecha_des = ") +
           FechaSQL(FechaDesde) + QStringLiteral(" AND ") + QStringLiteral("       fecha_has = ") +
           FechaSQL(FechaHasta);
}

// Refuses by exception, so a normal return means the book may be made. A monthly total is stopped
// by an accepted or sent book of the same period; a pending or rejected one does not stop it,
// because the generation deletes it before making the new one. Book types other than the monthly
// one are not checked.
void ValidarGeneracion(const TFiltro& Filtro, const std::vector<TLibroDelPeriodo>& Libros)
{
    if (Filtro.TipoLibro() != Mensual)
        return;
    const QString noAceptado =
        QStringLiteral("No existe un libro generado y aceptado por el SII para el período seleccionado");
    if (Filtro.TipoEnvio() == Total) {
        bool aceptado = false;
        bool enviado = false;
        for (const TLibroDelPeriodo& l : Libros) {
            // An adjustment does not close the period, so it does not stand in the way of a total.
            if (l.TipoEnvio == Ajuste)
                continue;
            aceptado = aceptado || Aceptado(l.Estado);
            enviado = enviado || l.Estado == TEstadoDE::Enviado;
        }
        // Acceptance is tested first, so when the period has both an accepted and a sent book the
        // message names the accepted one.
        if (aceptado)
            throw Exception(
                QStringLiteral("Existe un libro generado y aceptado por el SII para el período seleccionado"));
        if (enviado)
            throw Exception(QStringLiteral("Existe un libro generado y enviado al SII para el período seleccionado"));
    } else if (Filtro.TipoEnvio() == Ajuste) {
        // The total book, or failing one the final book, must have reached the authority.
        for (const QString& tipo : {Total, Final}) {
            // The first kind that has a book decides. If there is a total book, the final ones are
            // not looked at, so a period whose total was rejected is refused even with a good
            // final book. One book of that kind that is neither rejected nor pending is enough.
            bool hay = false;
            bool vale = false;
            for (const TLibroDelPeriodo& l : Libros) {
                if (l.TipoEnvio != tipo)
                    continue;
                hay = true;
                vale = vale || (l.Estado != TEstadoDE::Rechazado && l.Estado != TEstadoDE::Pendiente);
            }
            if (hay) {
                if (!vale)
                    throw Exception(noAceptado);
                return;
            }
        }
        throw Exception(noAceptado);
    }
}

// The range is widened to whole months. InicioMesAnterior(InicioMesSiguiente(x)) is the first day
// of x's own month, so 17/05 to 20/06 lists the books that lie within 01/05 to 30/06. The table's
// own key is renamed id_libro, so the readers use one name for every book table.
QString SQLConsultaLibros(const QString& TablaLibros, TDateTime Desde, TDateTime Hasta)
{
    return QStringLiteral(" SELECT librofinal, estado, fecha_des, fecha_has, tipo_libro,         tipo_envio, track_id, "
                          "n_segmento, motivorech,         id_") +
           TablaLibros + QStringLiteral(" AS id_libro        FROM ") + TablaLibros +
           QStringLiteral(" WHERE fecha_des >= ") + FechaSQL(InicioMesAnterior(InicioMesSiguiente(Desde))) +
           QStringLiteral(" AND        fecha_has <= ") + FechaSQL(FinDeMes(Hasta));
}

// The " AND " goes in only when both sides have text. The first condition therefore needs no
// special case, and a blank one adds nothing but spaces.
void AgregarCondicion(const QString& Condicion, QString& Where)
{
    if (!Where.trimmed().isEmpty() && !Condicion.trimmed().isEmpty())
        Where += QStringLiteral(" AND ");
    Where += u' ' + Condicion + u' ';
}

// Null and 0 both mean "no limit" at that end, so 0 cannot serve as a limit itself. From 1000 to
// 5000 on T.C gives T.C >= 1000 AND T.C <= 5000; with only the upper limit just the second part is
// made, and with neither the answer is empty.
QString SQLFiltroMontoTotal(const TFiltro& Filtro, const QString& Tabla, const QString& Columna)
{
    QString result;
    const double desde = Filtro.MontoTotalDesde().IsClear() ? 0 : Filtro.MontoTotalDesde().ToDouble();
    const double hasta = Filtro.MontoTotalHasta().IsClear() ? 0 : Filtro.MontoTotalHasta().ToDouble();
    if (desde != 0)
        result = Tabla + u'.' + Columna + QStringLiteral(" >= ") + FloatToStr(desde);
    if (hasta != 0)
        AgregarCondicion(Tabla + u'.' + Columna + QStringLiteral(" <= ") + FloatToStr(hasta), result);
    return result;
}

// The limits are quoted, so the receiver codes are compared as text, in the column's sort order
// and not as numbers. A limit that is null or blank is left out, and without limits the answer is
// empty.
QString SQLFiltroReceptor(const TFiltro& Filtro, const QString& Tabla, const QString& Columna)
{
    QString result;
    if (TieneValor(Filtro.ReceptorDesde()))
        result = Tabla + u'.' + Columna + QStringLiteral(" >= ") + db::SqlQuoted(Filtro.ReceptorDesde().ToString());
    if (TieneValor(Filtro.ReceptorHasta()))
        AgregarCondicion(
            Tabla + u'.' + Columna + QStringLiteral(" <= ") + db::SqlQuoted(Filtro.ReceptorHasta().ToString()), result);
    return result;
}

QString SQLFiltroTiposDetalle(const TFiltro& Filtro, const QString& CampoDocElectronico)
{
    const QString campo = QStringLiteral("T_DOC_DTE");
    QString result = campo + QStringLiteral(" <> ") + db::SqlQuoted(QStringLiteral("35")) + QStringLiteral(" AND ") +
                     campo + QStringLiteral(" <> ") + db::SqlQuoted(QStringLiteral("38")) + QStringLiteral(" AND ") +
                     campo + QStringLiteral(" <> ") + db::SqlQuoted(QStringLiteral("39"));
    const bool elect = Filtro.DetalleDocElect();
    const bool noElect = Filtro.DetalleDocNoElect();
    // When exactly one flag is on, the electronic column must be 1 or 0 accordingly. Both on or
    // both off add no condition, as in IncluirEnDetalle.
    if (elect != noElect)
        AgregarCondicion(CampoDocElectronico + (elect ? QStringLiteral(" = 1 ") : QStringLiteral(" = 0 ")), result);
    return result;
}

// SQLComprobanteEnLibro is a condition that holds for a document already in a book. NOT is put
// straight before it, so it must be a single term, such as an EXISTS or an expression in
// parentheses; with a bare "a AND b" only the first part would be negated. Equal flags mean no
// restriction and give an empty text.
QString SQLFiltroEnviados(const TFiltro& Filtro, const QString& SQLComprobanteEnLibro)
{
    if (Filtro.Enviados() == Filtro.NoEnviados())
        return QString();
    return Filtro.Enviados() ? SQLComprobanteEnLibro : QStringLiteral(" NOT ") + SQLComprobanteEnLibro;
}

// Removes earlier attempts at the same book, those pending or rejected, before a new one is made.
// Adjustments and the other kinds are kept apart, so generating a total leaves the period's
// adjustments alone and the other way round. The statements must run in the order given: the
// relation rows are found through the books table, and once the books were deleted the subquery
// would find none and the rows would stay behind.
QStringList SentenciasBorrarLibrosPendientes(const TFiltro& Filtro, const QString& TablaLibros,
                                             const QString& TablaRelacion)
{
    QString condicion = QStringLiteral(" WHERE tipo_libro = ") + db::SqlQuoted(Mensual) + QStringLiteral(" AND ");
    condicion += Filtro.TipoEnvio() == Ajuste
                     ? QStringLiteral(" tipo_envio = ") + db::SqlQuoted(Ajuste) + QStringLiteral(" AND ")
                     : QStringLiteral(" tipo_envio <> ") + db::SqlQuoted(Ajuste) + QStringLiteral(" AND ");
    condicion += QStringLiteral(" fecha_des = ") + FechaSQL(Filtro.FechaDesde()) + QStringLiteral(" AND ") +
                 QStringLiteral(" fecha_has = ") + FechaSQL(Filtro.FechaHasta()) + QStringLiteral(" AND ") +
                 QStringLiteral(" estado IN (") + db::SqlQuoted(TextoEstadoDE(TEstadoDE::Pendiente)) + u',' +
                 db::SqlQuoted(TextoEstadoDE(TEstadoDE::Rechazado)) + u')';
    const QString campoId = QStringLiteral("ID_") + TablaLibros;
    return {QStringLiteral(" DELETE FROM ") + TablaRelacion + QStringLiteral(" WHERE ") + campoId +
                QStringLiteral(" IN (SELECT ") + campoId + QStringLiteral(" ") +
                QStringLiteral("                     FROM ") + TablaLibros + QStringLiteral(" ") + condicion +
                QStringLiteral(" ) "),
            QStringLiteral(" DELETE FROM ") + TablaLibros + condicion};
}

// Answers an empty text for SinCambio, which ActualizarEstadoLibro takes as nothing to write.
// Which further columns are written depends on the state: the track id only with Enviado, the
// reason only with an acceptance or a rejection. Callers can therefore pass 0 or an empty reason
// where the state does not use it.
QString SentenciaActualizarEstadoLibro(const QString& TablaLibros, TEstadoDE Estado, const QString& Motivo,
                                       double TrackId, double IdLibro, bool Consolidado)
{
    if (Estado == TEstadoDE::SinCambio)
        return QString();
    const QString columna = Consolidado ? QStringLiteral("motivo_rech") : QStringLiteral("motivorech");
    QString s = QStringLiteral(" UPDATE ") + TablaLibros + QStringLiteral(" SET estado = ") +
                db::SqlQuoted(TextoEstadoDE(Estado));
    switch (Estado) {
    case TEstadoDE::Enviado:
        s += QStringLiteral(", track_id = ") + db::SqlQuoted(TextoIdLibro(TrackId));
        break;
    case TEstadoDE::AceptadoConReparos:
    case TEstadoDE::Rechazado:
        // The reason is cut before it is quoted. Cutting afterwards could split a doubled quote or
        // lose the closing one and break the statement.
        s += QStringLiteral(", ") + columna + QStringLiteral(" = ") + db::SqlQuoted(Motivo.left(LargoMotivoRechazo));
        break;
    case TEstadoDE::Aceptado:
        // A full acceptance clears the reason that an earlier rejection may have left in the row.
        s += QStringLiteral(", ") + columna + QStringLiteral(" = '' ");
        break;
    default:
        break;
    }
    return s + QStringLiteral(" WHERE ID_") + TablaLibros + QStringLiteral(" = ") + TextoIdLibro(IdLibro);
}

// Relies on the code standing at the beginning of the stored reason, where RecibirLibro puts it
// when the authority's text lacks it. EnviarLibro uses the answer to stop a rejected book from
// going out again.
bool RechazoPorLibroYaAceptado(const QString& Motivo) { return Motivo.trimmed().startsWith(QLatin1String("LRH")); }

// A document in no book, or only in one that is still pending, has yet to be declared and starts
// as "Agregar". In any other state it starts as "No informar". The choice can still be changed in
// the "CORRECCION" column before the book is made.
QString CorreccionInicial(bool SinLibro, TEstadoDE EstadoLibro)
{
    return SinLibro || EstadoLibro == TEstadoDE::Pendiente ? QStringLiteral("Agregar") : QStringLiteral("No informar");
}

// The one text form of a key, used in statements, file names and result lines, and for track ids
// too: 123 gives "123", without decimals.
QString TextoIdLibro(double IdLibro) { return FloatToStr(IdLibro); }

namespace {

// A text the authority or a library gave on several lines, as one line of a result.
QString EnUnaLinea(const QString& Texto)
{
    static const QRegularExpression saltos(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    // The texts "Error.", "Folio 5" and "RUT" on three lines become "Error. Folio 5; RUT". Blank
    // lines give no part, and runs of blanks inside a part shrink to one.
    QString linea;
    for (const QString& parte : Texto.trimmed().split(saltos, Qt::SkipEmptyParts)) {
        const QString p = parte.simplified();
        if (p.isEmpty())
            continue;
        // A part that ends its sentence is followed by a blank; the others by "; ".
        if (!linea.isEmpty())
            linea += linea.endsWith(u'.') || linea.endsWith(u':') || linea.endsWith(u';') ? QStringLiteral(" ")
                                                                                          : QStringLiteral("; ");
        linea += p;
    }
    return linea;
}

}  // namespace

// "el libro de ventas" with a date in May 2024 and key 7 gives "Libro de ventas 05/2024, libro 7".
// Without a date the month is left out, and a bare "el libro" without a date gives just "Libro 7",
// since the long form would only repeat the word.
QString TituloLibro(const QString& NombreLibro, TDateTime Desde, double IdLibro)
{
    const QString clave = TextoIdLibro(IdLibro);
    // Only a book's kind names it ("el libro de ventas"); the days' reports keep their key alone.
    QString clase = NombreLibro.trimmed();
    if (!clase.startsWith(QLatin1String("el libro")))
        return QStringLiteral("Libro ") + clave;
    // Drops the article "el " with its blank, three characters, so the text now begins with
    // "libro".
    clase = clase.mid(3);
    clase[0] = clase.at(0).toUpper();
    if (clase == QLatin1String("Libro") && Desde == 0)
        return QStringLiteral("Libro ") + clave;
    if (Desde != 0)
        clase += u' ' + FormatDateTime(QStringLiteral("mm/yyyy"), Desde);
    return clase + QStringLiteral(", libro ") + clave;
}

QString LineaResultadoLibro(const QString& Libro, TEstadoDE Estado, const QString& Motivos)
{
    QString linea = Libro + QStringLiteral(" - Estado: ") + DescripcionEstadoDE(TextoEstadoDE(Estado));
    // The reasons are folded into one line so that each book stays a single entry of the result
    // list. Blank reasons leave no trailing dash.
    if (const QString motivos = EnUnaLinea(Motivos); !motivos.isEmpty())
        linea += QStringLiteral(" - ") + motivos;
    return linea;
}

QString LineaConsultaFallida(const QString& Libro, const QString& Falla)
{
    return Libro + QStringLiteral(" - ") + EnUnaLinea(Falla);
}

// With no kind and no date TituloLibro falls back to "Libro " and the key, so this form needs no
// query.
QString LineaResultadoLibro(double IdLibro, TEstadoDE Estado, const QString& Motivos)
{
    return LineaResultadoLibro(TituloLibro(QString(), 0, IdLibro), Estado, Motivos);
}

QString LineaConsultaFallida(double IdLibro, const QString& Falla)
{
    return LineaConsultaFallida(TituloLibro(QString(), 0, IdLibro), Falla);
}

// Makes the texts of a listed book's buttons; a text left empty means the action is not offered.
// Regenerating is offered for a rejected partial monthly book, the kind Regenerar_EnviarLibro
// rebuilds. Deleting is offered while the book is pending, rejected or has no state.
TTextosLibro TextosLibro(const QString& TipoLibro, const QString& TipoEnvio, const QString& Estado)
{
    const TEstadoDE estado = EstadoDEDesdeTexto(Estado.trimmed());
    TTextosLibro t;
    t.DescEstado = DescripcionEstadoDE(Estado);
    t.ConsXML = QStringLiteral("Consultar");
    if (TipoLibro == Mensual && TipoEnvio == Parcial && estado == TEstadoDE::Rechazado)
        t.Regenerar = QStringLiteral("Regenerar y enviar");
    if (estado == TEstadoDE::Pendiente || estado == TEstadoDE::Rechazado || estado == TEstadoDE::Vacio)
        t.Eliminar = QStringLiteral("Eliminar");
    t.Comprobantes = QStringLiteral("Consultar");
    return t;
}

void IrARegistro(TDataSet& Ds, int RecNo)
{
    // SetRecNo on the current record leaves Eof as it was: step from the record before (or from the first).
    if (RecNo <= 1) {
        Ds.First();
        return;
    }
    // For record 5 this goes to 4 and steps once, so the cursor arrives by a real move and Eof is
    // worked out anew.
    Ds.SetRecNo(RecNo - 1);
    Ds.Next();
}

// Only marks the index as not built; the rows are read at the first search. The dataset is
// borrowed, so it must stay alive for as long as the index is used, or Asignar must be called
// again.
void TIndiceComprobantes::Asignar(TDataSet* Ds)
{
    FDs = Ds;
    FConstruido = false;
    FPrimera.clear();
}

// Maps each document's type and number to its row in the dataset's current view, counted from 1 as
// IrARegistro expects. Without an open dataset the map stays empty and a search finds nothing.
void TIndiceComprobantes::Construir()
{
    FPrimera.clear();
    FConstruido = true;
    if (!FDs || !FDs->Active())
        return;
    // Kept to notice changes: Contiene and Posicionar compare it with the dataset's present
    // version and build the map again when they differ, because added or removed rows would shift
    // the stored positions.
    FVersion = FDs->DataVersion();
    const TField* tipo = FDs->FieldByName(FCampoTipo);
    const TField* numero = FDs->FieldByName(FCampoNumero);
    const int n = FDs->ViewRecordCount();
    FPrimera.reserve(n);
    // Backwards, so that each document keeps its first row.
    for (int i = n - 1; i >= 0; --i)
        FPrimera[Clave(FDs->ValueAt(i, tipo).ToString(), FDs->ValueAt(i, numero).ToString())] = i + 1;
}

bool TIndiceComprobantes::Contiene(const QString& TComp, const QString& NComp)
{
    if (!FConstruido || (FDs && FDs->DataVersion() != FVersion))
        Construir();
    return FPrimera.contains(Clave(TComp, NComp));
}

// Moves the cursor only when the document is found. On false it stays on whatever row it was, so
// the caller must check the answer before reading the row as this document's.
bool TIndiceComprobantes::Posicionar(const QString& TComp, const QString& NComp)
{
    if (!FConstruido || (FDs && FDs->DataVersion() != FVersion))
        Construir();
    const auto it = FPrimera.constFind(Clave(TComp, NComp));
    if (it == FPrimera.constEnd())
        return false;
    // The map has entries only when it was built from an open dataset, so a hit also means that
    // FDs is set.
    IrARegistro(*FDs, it.value());
    return true;
}

// --- The book data module -------------------------------------------------------------------------------------------

namespace {

const QString PrefijoFechas = QStringLiteral(" SET DATEFORMAT dmy; ");
// Relation rows written per statement.
constexpr int RelacionesPorSentencia = 200;

}  // namespace

TdmLibro::TdmLibro(db::Connection& Conexion) : FConexion(Conexion) {}

TdmLibro::TdmLibro(const TFuenteConexion& Fuente) : FConexion(Fuente()), FEsTareaAutomatica(true) {}

TdmLibro::~TdmLibro() = default;

TDataSet* TdmLibro::Comprobantes() const { return FComprobantes.get(); }

// A selection handed in by the caller takes precedence over the module's own. Reading through this
// method makes the later steps work the same with either of them.
TDataSet* TdmLibro::CompSelec() const { return FCompSelec ? FCompSelec : FSeleccion.get(); }

QString TdmLibro::ClaveSeleccion(TDataSet& Documento) const
{
    return TIndiceComprobantes::Clave(Documento.FieldByName(QStringLiteral("T_COMP"))->AsString(),
                                      Documento.FieldByName(QStringLiteral("N_COMP"))->AsString());
}

QString TdmLibro::SQLListaLibros(TDateTime Desde, TDateTime Hasta) const
{
    return SQLConsultaLibros(TablaLibros(), Desde, Hasta);
}

// Collects the reasons of the common document rule and then those of the module. Each reason is
// also added to FErrores, numbered from 1 across documents. Every call for a refused document adds
// again, so a run that reports the list must empty it first, as GenerarLibroSiFalta does. An empty
// answer means the document can enter the book.
QStringList TdmLibro::MotivosRechazo(TDataSet& Documento)
{
    const TField* cuit = Documento.FindField(QStringLiteral("cuit"));
    const TField* razon = Documento.FindField(QStringLiteral("RAZON_SOCI"));
    const TField* anulado = Documento.FindField(QStringLiteral("Anulado"));
    const TField* tipo = Documento.FindField(QStringLiteral("T_DOC_DTE"));
    // The send road's rule: a document refused here is one the writer never signed.
    QStringList motivos =
        MotivosRechazoDocumento(cuit ? cuit->AsString() : QString(), razon ? razon->AsString() : QString(),
                                anulado && anulado->AsBoolean(), tipo ? CodigoTipoDTE(tipo->AsString()) : 0);
    // The module's own rule needs the filter. Before a query or a generation has set it, only the
    // common rule applies.
    if (FFiltro)
        motivos << MotivosRechazoModulo(*FFiltro, Documento);
    if (!motivos.isEmpty()) {
        const QString tcomp = Documento.FieldByName(QStringLiteral("T_COMP"))->AsString();
        const QString ncomp = Documento.FieldByName(QStringLiteral("N_COMP"))->AsString();
        for (const QString& m : motivos)
            FErrores.push_back(TComprobanteConError{tcomp, ncomp, m, int(FErrores.size()) + 1});
    }
    return motivos;
}

// Appends a copy of Origen's current row with the given correction, creating the destination at
// its first row. Columns are matched by name, and those Origen lacks stay empty. The destination
// is handed over only once it is open and prepared, so a failure while building it leaves Destino
// null instead of half made.
void TdmLibro::AgregarFila(std::unique_ptr<TDataSet>& Destino, TDataSet& Origen, const QString& Correccion)
{
    if (!Destino) {
        auto sel = std::make_unique<TCustomMemDataJw>();
        // The structure of the run's documents (the offered copy's own columns are not part of a choice).
        TDataSet* modelo = FComprobantes ? FComprobantes.get() : &Origen;
        CopiarEstructura(modelo, sel.get(), Variant(), false);
        // The column is added only when the copied structure lacks it, since a second field of the
        // same name would clash.
        if (!sel->FindField(QStringLiteral("CORRECCION")))
            sel->AddField<TStringField>(QStringLiteral("CORRECCION"), 14);
        sel->Open();
        PrepararCampos(*sel);
        Destino = std::move(sel);
    }
    Destino->Append();
    try {
        for (int i = 0; i < Destino->FieldCount(); ++i) {
            TField* campo = Destino->Fields(i);
            // Only stored fields take a value; the others are worked out by the dataset. "RecId"
            // numbers the rows of the dataset that holds it, so the source's number must not be
            // carried over.
            if (campo->FieldKind() != fkData ||
                campo->FieldName().compare(QStringLiteral("RecId"), Qt::CaseInsensitive) == 0)
                continue;
            if (const TField* o = Origen.FindField(campo->FieldName()))
                campo->SetAsVariant(o->AsVariant());
        }
        Destino->FieldByName(QStringLiteral("CORRECCION"))->SetAsString(Correccion);
        Destino->Post();
    } catch (...) {
        // Gives up the row begun by Append before passing the error on. Otherwise the dataset
        // would stay in insert mode with a half-filled row.
        Destino->Cancel();
        throw;
    }
}

// True means the document is in the selection, also when it was there before, in which case it is
// not added again and its first correction stays. False means it was refused, with the reasons
// left in FErrores. Having no current document is an error of the caller and is raised as one.
bool TdmLibro::SeleccionarComprobante(const QString& Correccion)
{
    if (!FComprobantes || FComprobantes->Eof())
        throw EInvalidOperation(QStringLiteral("No hay un comprobante para seleccionar."));
    const QString clave = ClaveSeleccion(*FComprobantes);
    if (FClavesSeleccion.contains(clave))
        return true;
    if (!MotivosRechazo(*FComprobantes).isEmpty())
        return false;
    FClavesSeleccion.insert(clave);
    AgregarFila(FSeleccion, *FComprobantes, Correccion);
    return true;
}

bool TdmLibro::SeleccionarComprobante()
{
    if (!FComprobantes || FComprobantes->Eof())
        throw EInvalidOperation(QStringLiteral("No hay un comprobante para seleccionar."));
    // The document's state letter in its earlier book decides the correction it starts with. A
    // missing column or a blank letter counts as being in no book and gives "Agregar".
    const TField* estado = FComprobantes->FindField(QStringLiteral("EstadoLibro"));
    const QString letra = estado ? estado->AsString().trimmed() : QString();
    return SeleccionarComprobante(CorreccionInicial(letra.isEmpty(), EstadoDEDesdeTexto(letra)));
}

// For the steps that cannot work without documents: it raises when there is no selection, or a
// closed or empty one, so the callers can use the reference without testing it.
TDataSet& TdmLibro::Seleccion() const
{
    TDataSet* sel = CompSelec();
    if (!sel || !sel->Active() || sel->IsEmpty())
        throw EInvalidOperation(QStringLiteral("No hay comprobantes seleccionados para el libro."));
    return *sel;
}

// Loads the books of exactly this period and leaves the decision to the free function of the same
// name. Only monthly books have a rule, so the others cost no query.
void TdmLibro::ValidarGeneracion(const TFiltro& Filtro)
{
    if (Filtro.TipoLibro() != Mensual)
        return;
    std::vector<TLibroDelPeriodo> libros;
    auto rs = FConexion.OpenRecordset(
        PrefijoFechas + SentenciaLibrosDelPeriodo(TablaLibros(), Filtro.FechaDesde(), Filtro.FechaHasta()));
    for (; !rs->Eof(); rs->MoveNext())
        libros.push_back(TLibroDelPeriodo{rs->Fields(0).Value().ToString().trimmed(),
                                          EstadoDEDesdeTexto(rs->Fields(1).Value().ToString().trimmed())});
    ::ValidarGeneracion(Filtro, libros);
}

void TdmLibro::ConsultarComprobantes(TFiltro& Filtro)
{
    // Only the address is kept. The filter must stay alive and unmoved while later steps of the
    // module, such as GenerarLibro's or MotivosRechazo, read it.
    FFiltro = &Filtro;
    ValidarGeneracion(Filtro);
    // When nobody picks documents, the query asks for those not yet sent, whatever the flags said.
    // The caller's filter is changed and stays so after the call.
    if (!DeboSeleccionarComp(Filtro)) {
        Filtro.SetEnviados(false);
        Filtro.SetNoEnviados(true);
    }
    auto q = std::make_unique<TADODataSetJW>();
    q->SetConnection(&FConexion);
    q->SetCommandText(SQLComprobantes(Filtro));
    q->Open();
    PrepararCampos(*q);
    // Replaced only after the query has opened and its fields are prepared, so a failing query
    // leaves the earlier documents in place. Pointers taken from Comprobantes() before this are no
    // longer valid.
    FComprobantes = std::move(q);
    FComprobantesDelFiltro = true;
    // The offered copy belongs to the earlier documents; this makes ConsultaComp build it again at
    // its next call.
    FConsultaCompVigente = false;
}

void TdmLibro::RefrescarComprobantes(const TFiltro& Filtro) { (void)Filtro; }

// The amounts are looked up by name and the missing ones passed over, since a dataset has only the
// columns of its own kind of book. The module's settings come next and the masks last, so a later
// step can replace what an earlier one set.
void TdmLibro::PrepararCampos(TDataSet& Documentos)
{
    // The amounts of every book's documents: sales, guides, receipts, purchases and the head office's.
    for (const char* importe : {"IMPORTE", "IMPORTE_GR", "IMPORTE_EX", "IMPORTE_IV", "IMPORTE_NETO", "IMPORTE_TO",
                                "IMPORTE_NE", "IMP_IVA", "IMP_OTROS"})
        if (auto* f = dynamic_cast<TNumericField*>(Documentos.FindField(QString::fromLatin1(importe))))
            f->SetDisplayFormat(QStringLiteral("IMPORTE"));
    ConfigurarCampos(Documentos);
    if (AplicarMascaras)
        AplicarMascaras(Documentos);
}

// The name holds the table and the year and month, not the day. For a table "libros", 1 and 17 May
// 2024 both give "ovln-libro:LIBROS:202405", so runs over any part of the same month meet at the
// same lock.
QString RecursoBloqueoLibro(const QString& TablaLibros, TDateTime Desde)
{
    return QStringLiteral("ovln-libro:") + TablaLibros.toUpper() + u':' +
           FormatDateTime(QStringLiteral("yyyymm"), Desde);
}

namespace {

// The batch carries one text for SQL Server and one for PostgreSQL. On SQL Server a time-out of -1
// waits without limit, and sp_getapplock reports a failure only by a negative result; RAISERROR
// turns that into an error, or the run would go on without the lock.
db::ProceduralBatch SentenciaBloqueoLibro(const QString& Recurso)
{
    const QString r = db::SqlQuoted(Recurso);
    // The lock belongs to the transaction: it goes with its commit or rollback, or with a lost connection.
    return db::ProceduralBatch{
        QStringLiteral("TdmLibro.BloquearPeriodo"),
        QStringLiteral("DECLARE @r int; EXEC @r = sp_getapplock @Resource = ") + r +
            QStringLiteral(", @LockMode = 'Exclusive', @LockOwner = 'Transaction', @LockTimeout = -1; "
                           "IF @r < 0 RAISERROR('No se obtuvo el bloqueo del período del libro.', 16, 1);"),
        QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(") + r + QStringLiteral("))")};
}

// The same lock when it is free, at once: answers 1 when taken, 0 when another session holds it.
db::ProceduralBatch SentenciaBloqueoLibroSiEstaLibre(const QString& Recurso)
{
    const QString r = db::SqlQuoted(Recurso);
    // With a time-out of 0 sp_getapplock answers at once: 0 or more when granted, negative when
    // not. Both servers thus give one row with 1 or 0, which BloquearRecurso reads the same way.
    return db::ProceduralBatch{
        QStringLiteral("TdmLibro.BloquearPeriodoSiEstaLibre"),
        QStringLiteral("DECLARE @r int; EXEC @r = sp_getapplock @Resource = ") + r +
            QStringLiteral(", @LockMode = 'Exclusive', @LockOwner = 'Transaction', @LockTimeout = 0; "
                           "SELECT CASE WHEN @r >= 0 THEN 1 ELSE 0 END;"),
        QStringLiteral("SELECT CASE WHEN pg_try_advisory_xact_lock(hashtext(") + r +
            QStringLiteral(")) THEN 1 ELSE 0 END")};
}

// The connection's command time-out lifted while it lives: a wait for another run's lock lasts as long as that run
// holds it (the driver's time-out would cancel it, on PostgreSQL through the server's statement time-out, and the
// wait would fail as an error while the other run is only working).
class TSinLimiteDeEspera {
public:
    explicit TSinLimiteDeEspera(db::Connection& c) : FConexion(c), FAntes(c.CommandTimeout())
    {
        FConexion.SetCommandTimeout(0);
    }
    // The earlier limit comes back in the destructor, so it is also restored when the wait ends
    // with an exception.
    ~TSinLimiteDeEspera() { FConexion.SetCommandTimeout(FAntes); }
    // Not copyable, since each copy would restore the limit at the end of its own life, perhaps in
    // the middle of the wait.
    TSinLimiteDeEspera(const TSinLimiteDeEspera&) = delete;
    TSinLimiteDeEspera& operator=(const TSinLimiteDeEspera&) = delete;

private:
    db::Connection& FConexion;
    int FAntes;
};

}  // namespace

// Only the start date counts: a book that covers several months is locked by its first one.
void TdmLibro::BloquearPeriodo(const TFiltro& Filtro) { BloquearMes(Filtro.FechaDesde()); }

void TdmLibro::BloquearMes(TDateTime Desde)
{
    BloquearRecurso(RecursoBloqueoLibro(TablaLibros(), Desde),
                    NombreLibro() + QStringLiteral(" de ") + FormatDateTime(QStringLiteral("mm/yyyy"), Desde));
}

QString LineaEsperaBloqueo(const QString& Que)
{
    return QStringLiteral("Otra corrida de la empresa está generando %1: esta espera a que termine y sigue con lo que "
                          "esa deje hecho.")
        .arg(Que);
}

QString MensajeBloqueoOcupado(const QString& Que)
{
    return QStringLiteral(
               "Otra corrida de la empresa está generando o enviando %1: espere a que termine e inténtelo de "
               "nuevo.")
        .arg(Que);
}

// Tries the lock without waiting and, only if it is taken, either refuses or announces the wait
// and waits. A transaction must be open, because the lock belongs to it; taken outside one, it
// would not last until the work it is meant to protect.
void TdmLibro::BloquearRecurso(const QString& Recurso, const QString& Que)
{
    if (!FConexion.InTransaction())
        throw EInvalidOperation(QStringLiteral("El bloqueo del período del libro se toma dentro de una transacción."));
    {
        // Read in a block of its own, so the recordset is released before the wait below uses the
        // same connection.
        auto rs = FConexion.OpenRecordset(SentenciaBloqueoLibroSiEstaLibre(Recurso), db::CursorType::Static);
        if (!rs->Eof() && rs->Fields(0).Value().ToInt() == 1)
            return;
    }
    // A window does not wait: the user hears at once what is taken, and the caller's transaction is undone.
    if (RechazarSiOcupado)
        throw EBloqueoOcupado(MensajeBloqueoOcupado(Que));
    // Another run of the company holds it: this one waits its turn, and then finds what that one left done. A run
    // stopped while holding it is told from a slow one only by the server: the wait ends when its session ends.
    // Said once per book: the send of a book waits again where its generation waited.
    const QString linea = LineaEsperaBloqueo(Que);
    const bool dicha = FEsperasDichas.contains(Que);
    FEsperasDichas.insert(Que);
    // The first wait for a book goes to the handler, if there is one. Repeated waits, and runs
    // without a handler, leave the line in the log instead.
    if (AlEsperarBloqueo && !dicha)
        AlEsperarBloqueo(linea);
    else
        ManagedLog().Write(ltMsg, linea);
    const TSinLimiteDeEspera sinLimite(FConexion);
    FConexion.Execute(SentenciaBloqueoLibro(Recurso));
}

// A document with several reasons is listed once per reason but counted once: two reasons for one
// document and one for another give "2 documento(s)" followed by three entries.
QString TextoComprobantesConErrores(const std::vector<TComprobanteConError>& Errores)
{
    QStringList documentos;
    QSet<QString> distintos;
    for (const TComprobanteConError& e : Errores) {
        const QString documento = e.TComp.trimmed() + u' ' + e.NComp.trimmed();
        distintos.insert(documento);
        documentos << documento + QStringLiteral(": ") + e.Motivo;
    }
    return QStringLiteral("No se generó el libro: %1 documento(s) con errores (%2). Corrija esos datos en los "
                          "comprobantes y genere el libro de nuevo.")
        .arg(distintos.size())
        .arg(documentos.join(QStringLiteral("; ")));
}

QString TextoLibroAceptadoSinDocumentos(const QStringList& Documentos)
{
    // The count is that of the entries as given, so the caller must pass each document once;
    // GenerarLibroSiFalta keeps a set of keys for that.
    return QStringLiteral("El libro del período ya fue aceptado por el SII y no declara %1 documento(s) del período: "
                          "%2. Cuando cada uno tenga un estado final del SII, genere y envíe un libro de ajuste del "
                          "período (tipo de envío \"Ajuste\") que los declare.")
        .arg(Documentos.size())
        .arg(Documentos.join(QStringLiteral("; ")));
}

// Makes the book of the filter's month when the month has none, for runs without a user. True
// means a book was generated and committed; false means there already was one. An accepted monthly
// total that leaves documents out raises ELibroAceptadoSinDocumentos, and documents the book would
// refuse raise EComprobantesConErrores; in both cases nothing is generated.
bool TdmLibro::GenerarLibroSiFalta(TFiltro& Filtro)
{
    TTransaccion transaccion(FConexion, QStringLiteral("Generación del libro del período"));
    // The lock comes before the look at the existing books. Without it two runs could both find
    // the month empty and each make a book.
    BloquearPeriodo(Filtro);
    // First day of the filter's own month: next month's start and then one month back, so 17/05
    // gives 01/05.
    const TDateTime mes = InicioMesAnterior(InicioMesSiguiente(Filtro.FechaDesde()));
    auto q = std::make_unique<TADODataSetJW>();
    q->SetConnection(&FConexion);
    q->SetCommandText(SQLListaLibros(mes, FinDeMes(mes)));
    q->Open();
    if (!q->IsEmpty()) {
        // Stays true only if every book listed for the month is accepted. One that is pending,
        // sent or rejected is still on its way, and the search for undeclared documents is
        // skipped.
        bool aceptado = true;
        for (q->First(); !q->Eof(); q->Next())
            aceptado = aceptado &&
                       EsAceptadoDE(EstadoDEDesdeTexto(q->FieldByName(QStringLiteral("estado"))->AsString().trimmed()));
        q.reset();
        // A document of the month the accepted total does not declare (issued, or given its state, after it) is
        // named, with what to do; the book is not made again.
        if (aceptado && Filtro.TipoLibro() == Mensual && Filtro.TipoEnvio() == Total && !DeboSeleccionarComp(Filtro)) {
            // With these flags the query gives the documents of the month that are still outside a
            // book, which are the ones the accepted total does not declare.
            Filtro.SetEnviados(false);
            Filtro.SetNoEnviados(true);
            QStringList fuera;
            QSet<QString> nombrados;
            if (const QString sql = SQLComprobantesPorConocer(Filtro); !sql.isEmpty())
                for (const TDocumentoPorConocer& d : DocumentosPorConocer(FConexion, PrefijoFechas + sql)) {
                    // Documents come from two queries, first those whose state is not known yet
                    // and then the undeclared ones. The key set keeps a document found by both
                    // from being named twice; the first mention, which includes the state, is the
                    // one kept.
                    nombrados.insert(TIndiceComprobantes::Clave(d.TComp, d.NComp));
                    fuera << TextoDocumentoConEstado(d);
                }
            auto declarados = std::make_unique<TADODataSetJW>();
            declarados->SetConnection(&FConexion);
            declarados->SetCommandText(SQLComprobantes(Filtro));
            declarados->Open();
            for (declarados->First(); !declarados->Eof(); declarados->Next()) {
                const QString tcomp = declarados->FieldByName(QStringLiteral("t_comp"))->AsString().trimmed();
                const QString ncomp = declarados->FieldByName(QStringLiteral("n_comp"))->AsString().trimmed();
                if (nombrados.contains(TIndiceComprobantes::Clave(tcomp, ncomp)))
                    continue;
                nombrados.insert(TIndiceComprobantes::Clave(tcomp, ncomp));
                const TField* tipo = declarados->FindField(QStringLiteral("t_doc_dte"));
                fuera << tcomp + u' ' + ncomp +
                             (tipo ? QStringLiteral(" (") + tipo->AsString().trimmed() + u')' : QString());
            }
            if (!fuera.isEmpty())
                throw ELibroAceptadoSinDocumentos(TextoLibroAceptadoSinDocumentos(fuera));
        }
        return false;
    }
    q.reset();
    // The query also validates the period and sets FFiltro, which the review below depends on. The
    // error list is emptied after it, so what it holds further down comes from this run's
    // documents alone.
    ConsultarComprobantes(Filtro);
    LimpiarErrores();
    if (DeboSeleccionarComp(Filtro))
        SeleccionarTodosLosComprobantes();
    else
        RevisarComprobantesDelLibro();
    // Without a user to show them to, the documents the book would refuse stop it, each named with its reason.
    if (!FErrores.empty())
        throw EComprobantesConErrores(TextoComprobantesConErrores(FErrores));
    FLibroDelMes = true;
    // Clears the mark however GenerarLibro ends, by exception too. While it is set, GenerarLibro
    // waits for every unanswered document of the month, not only for the selected ones; left set,
    // it would make a later book of chosen documents wait for others.
    struct TDelMes {
        bool& Marca;
        ~TDelMes() { Marca = false; }
    } delMes{FLibroDelMes};
    // GenerarLibro asks for the period's lock again; whoever already holds it is given it without
    // waiting.
    GenerarLibro(Filtro);
    transaccion.Confirmar();
    return true;
}

// Generates what the filter describes in one transaction: the period's lock, the check for
// documents the authority has not answered, and then the path of its type. Commit comes last, so
// an exception on the way leaves neither book nor relation rows. A type without a path returns
// without confirming the transaction.
void TdmLibro::GenerarLibro(TFiltro& Filtro)
{
    // A centralised report keeps the result lines already in the list; any other run starts with
    // an empty one.
    const auto* reporte = dynamic_cast<const TFiltroReporteBoletas*>(&Filtro);
    if (!reporte || !reporte->EsReporteCentralizado)
        ListaResultados().clear();
    FFiltro = &Filtro;
    TTransaccion transaccion(FConexion, QStringLiteral("Generación del libro"));
    const bool declaracion = dynamic_cast<const TFiltroDJ3328*>(&Filtro) || dynamic_cast<const TFiltroDJ3327*>(&Filtro);
    // Partial and final monthly books are not made here. RegenerarParcial rebuilds those from the
    // stored ones.
    const bool mensual = Filtro.TipoLibro() == Mensual && (Filtro.TipoEnvio() == Total || Filtro.TipoEnvio() == Ajuste);
    if (mensual || declaracion || Filtro.TipoLibro() == QStringLiteral("Especial") ||
        Filtro.TipoLibro() == QStringLiteral("Rectifica"))
        BloquearPeriodo(Filtro);
    // A document the authority has not answered yet would be left out, and the authority would keep the book
    // without it: the book waits for the run that learns its state. It waits only on the documents it would hold:
    // a monthly total (and the demo's book of the month) on the run's, a book made of chosen documents on those
    // chosen (the others of the period are not the user's to choose).
    if (const QString sql = SQLComprobantesPorConocer(Filtro); !sql.isEmpty()) {
        std::vector<TDocumentoPorConocer> porConocer = DocumentosPorConocer(FConexion, PrefijoFechas + sql);
        if (DeboSeleccionarComp(Filtro) && !FLibroDelMes && !porConocer.empty()) {
            QSet<QString> elegidos;
            if (TDataSet* sel = CompSelec(); sel && sel->Active())
                for (sel->First(); !sel->Eof(); sel->Next())
                    elegidos.insert(
                        TIndiceComprobantes::Clave(sel->FieldByName(QStringLiteral("T_COMP"))->AsString().trimmed(),
                                                   sel->FieldByName(QStringLiteral("N_COMP"))->AsString().trimmed()));
            std::erase_if(porConocer, [&](const TDocumentoPorConocer& d) {
                return !elegidos.contains(TIndiceComprobantes::Clave(d.TComp, d.NComp));
            });
        }
        if (!porConocer.empty())
            throw EEstadosPorConocer(std::move(porConocer));
    }
    if (Filtro.TipoLibro() == Mensual && Filtro.TipoEnvio() == Total)
        GenerarLibroMensualTotal();
    else if (Filtro.TipoLibro() == Mensual && Filtro.TipoEnvio() == Ajuste)
        GenerarLibroMensualAjuste();
    else if (declaracion)
        GenerarDeclaracionJurada();
    else if (Filtro.TipoLibro() == QStringLiteral("Especial") || Filtro.TipoLibro() == QStringLiteral("Rectifica"))
        GenerarDesdeSeleccion();
    else
        return;
    transaccion.Confirmar();
}

void TdmLibro::GenerarLibroMensualTotal()
{
    // The query validates the period first. An accepted or sent book therefore stops the run here,
    // before the pending and rejected ones are deleted.
    ConsultarComprobantes(*FFiltro);
    RefrescarComprobantes(*FFiltro);
    for (const QString& s : SentenciasBorrarLibrosPendientes(*FFiltro, TablaLibros(), TablaRelacion()))
        FConexion.Execute(PrefijoFechas + Sentencia(s));
    Recorrer(*FComprobantes, [](TDataSet&) { return true; });
}

void TdmLibro::GenerarDesdeSeleccion()
{
    Recorrer(Seleccion(), [](TDataSet&) { return true; });
}

// An adjustment's period totals start from the period's summary, and the chosen documents are
// added to it. The selection is checked first, so an empty one stops the run before the summary is
// queried.
void TdmLibro::GenerarLibroMensualAjuste()
{
    TDataSet& seleccion = Seleccion();
    TDataSet* resumen = ConsultarResumenPeriodo(*FFiltro);
    Recorrer(
        seleccion, [](TDataSet&) { return true; }, [&](TGeneradorLibros& g) { g.AcumularPeriodo(resumen); });
}

// Makes one book per month of the range: from 15/01 to 10/03 the books start on 15/01, 01/02 and
// 01/03. The start is moved forward in the filter itself, because AgregarLibro and the generator
// read it there. When the loop ends it lies after FechaHasta, so the caller must set it again
// before using the filter for anything else.
void TdmLibro::GenerarDeclaracionJurada()
{
    TDataSet& seleccion = Seleccion();
    const QString campoFecha = CampoFechaDeclaracion();
    while (FFiltro->FechaDesde() <= FFiltro->FechaHasta()) {
        const TDateTime desde = FFiltro->FechaDesde();
        const TDateTime hasta = FinDeMes(desde);
        Recorrer(seleccion, [&](TDataSet& d) {
            // Drops the time of day, so a document of 31/01 at 15:30 still falls in January;
            // compared with its time it would be later than the month's last day.
            const TDateTime f = std::floor(d.FieldByName(campoFecha)->AsDateTime());
            return f >= desde && f <= hasta;
        });
        FFiltro->SetFechaDesde(InicioMesSiguiente(desde));
    }
}

// Inserts the book as pending, with segment 0 and without its XML, and answers the key the server
// gave it. It takes type, sending and dates from FFiltro, so these must already describe the book
// being made.
double TdmLibro::AgregarLibro()
{
    const TFiltro& f = *FFiltro;
    FConexion.Execute(PrefijoFechas + QStringLiteral(" INSERT INTO ") + TablaLibros() +
                      QStringLiteral(" (ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO, N_SEGMENTO) VALUES (") +
                      db::SqlQuoted(TextoEstadoDE(TEstadoDE::Pendiente)) + u',' + FechaSQL(f.FechaDesde()) + u',' +
                      FechaSQL(f.FechaHasta()) + u',' + db::SqlQuoted(f.TipoLibro()) + u',' +
                      db::SqlQuoted(f.TipoEnvio()) + QStringLiteral(", 0)"));
    // Asked on the same connection straight after the insert, as it answers the last key generated
    // there. Without a key the run stops, because the relation rows and the XML are stored under
    // it.
    auto rs = FConexion.OpenRecordset(QStringLiteral("SELECT SCOPE_IDENTITY()"));
    if (rs->Eof())
        throw EDatabaseError(QStringLiteral("No se obtuvo el número del libro."));
    return rs->Fields(0).Value().ToDouble();
}

bool TdmLibro::IncluirEnDetalleDe(TDataSet& Documentos) const
{
    const int tipo = CodigoTipoDTE(Documentos.FieldByName(QStringLiteral("T_DOC_DTE"))->AsString());
    // Not every query brings this column; a document without it counts as not electronic.
    const TField* electronico = Documentos.FindField(CampoDocElectronico());
    return IncluirEnDetalle(tipo, electronico && electronico->AsBoolean(), FFiltro->DetalleDocElect(),
                            FFiltro->DetalleDocNoElect());
}

// Writes a batch of rows in one statement. The column list must follow the order in which
// FilaRelacion builds its values: the table's own key if it has one, the fields of CamposRelacion,
// the book's key and the correction. An empty batch is accepted, so the callers need not test for
// one after their loops.
void TdmLibro::GuardarRelaciones(const QStringList& Filas)
{
    if (Filas.isEmpty())
        return;
    const QString clave =
        RelacionConClavePropia() ? QStringLiteral("ID_") + TablaRelacion() + QStringLiteral(", ") : QString();
    FConexion.Execute(Sentencia(QStringLiteral(" INSERT INTO ") + TablaRelacion() + QStringLiteral(" (") + clave +
                                CamposRelacion().join(QStringLiteral(", ")) + QStringLiteral(", ") + CampoIdLibro() +
                                QStringLiteral(", CORRECCION) VALUES ") + Filas.join(u',')));
}

// Builds one parenthesised row of values for GuardarRelaciones. When the relation table has a key
// of its own, each call takes a new one, so a row should be built once and then written.
QString TdmLibro::FilaRelacion(TDataSet& Documentos, const QString& Id, const QString& Correccion)
{
    QString fila = QStringLiteral("(");
    if (RelacionConClavePropia())
        fila += TextoIdLibro(ObtenerNuevoIdRelacion()) + u',';
    for (const QString& c : CamposRelacion())
        fila += db::SqlQuoted(Documentos.FieldByName(c)->AsString()) + u',';
    return fila + Id + u',' + db::SqlQuoted(Correccion) + u')';
}

// The path shared by the generations of this module. It makes the generator, inserts the book,
// walks the documents and stores the XML. The book comes before the walk because the relation rows
// carry its key, and the XML comes last because it needs the complete totals. It opens no
// transaction: the caller's one makes the whole a single step. Incluir leaves a document out of
// detail, totals and relations alike.
void TdmLibro::Recorrer(TDataSet& Documentos, const std::function<bool(TDataSet&)>& Incluir,
                        const std::function<void(TGeneradorLibros&)>& Antes)
{
    const std::unique_ptr<TGeneradorLibros> generador = CrearGenerador(*FFiltro);
    generador->Filtro = FFiltro;
    // Lets the caller load starting totals into the generator before a document is added; the
    // adjustment uses it for the period's summary.
    if (Antes)
        Antes(*generador);
    FIdLibro = AgregarLibro();
    generador->SetCompAGenerar(&Documentos);
    generador->NroSegmento = 0;
    generador->GenerarCaratula();

    const QString id = TextoIdLibro(FIdLibro);
    const bool ajuste = FFiltro->TipoEnvio() == Ajuste;
    QStringList relaciones;
    for (Documentos.First(); !Documentos.Eof(); Documentos.Next()) {
        if (!Incluir(Documentos))
            continue;
        // A document outside the detail is not lost: it still enters the period totals below and
        // gets its relation row.
        if (IncluirEnDetalleDe(Documentos)) {
            PosicionarImpuestos(Documentos);
            generador->GenerarDetalle();
            if (ajuste) {
                // GenerarDetalle left the tax cursor after this document's rows. It is placed
                // again before each step that reads them, or that step would find no taxes and its
                // totals would lack them.
                PosicionarImpuestos(Documentos);
                generador->AcumularSegmento();
            }
        }
        PosicionarImpuestos(Documentos);
        generador->AcumularPeriodo();
        const QString correccion =
            ajuste ? Documentos.FieldByName(QStringLiteral("CORRECCION"))->AsString() : QStringLiteral("Agregar");
        relaciones << FilaRelacion(Documentos, id, correccion);
        // A full batch is written at once, which keeps each statement within a bounded size. With
        // 450 documents the rows go out as 200, 200 and 50, the last batch after the loop.
        if (relaciones.size() == RelacionesPorSentencia) {
            GuardarRelaciones(relaciones);
            relaciones.clear();
        }
    }
    GuardarRelaciones(relaciones);

    GuardarXML(*generador, FIdLibro);
}

// Lets the generator write its file, reads that file back and stores it in the book's row. It
// needs the book's row to exist and the totals to be complete.
void TdmLibro::GuardarXML(TGeneradorLibros& Generador, double IdLibro)
{
    const QString id = TextoIdLibro(IdLibro);
    const QString archivo = Generador.ObtenerArchivoXML(id);
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("No se pudo leer el libro generado %1: %2").arg(archivo, MotivoFallaArchivo(f, errno)));
    // Sent as a parameter and not as SQL text, so quotes in the XML need no care. Latin-1 turns
    // each byte into one character, and toLatin1 in ConsultarXMLLibro turns it back, so the stored
    // text keeps the bytes exactly.
    db::Parameter xml;
    xml.Value = QString::fromLatin1(f.readAll());
    FConexion.Execute(QStringLiteral(" UPDATE ") + TablaLibros() + QStringLiteral(" SET XML_LIBRO = ? WHERE ") +
                          CampoIdLibro() + QStringLiteral(" = ") + id,
                      {xml});
}

// Builds a partial book again, together with the final book it belongs to, and then sends the
// partial one. The filter is emptied and refilled from the stored book, so what the caller had set
// in it is lost. A key that does not exist, or one of a book that is not partial, returns with an
// empty result list.
void TdmLibro::Regenerar_EnviarLibro(double IdLibro, TFiltro& Filtro, IEnvioLibros& Envio)
{
    ListaResultados().clear();
    auto rs = FConexion.OpenRecordset(QStringLiteral(" SELECT TIPO_ENVIO, TIPO_LIBRO, FECHA_DES, FECHA_HAS, "
                                                     "LIBROFINAL, N_SEGMENTO FROM ") +
                                      TablaLibros() + QStringLiteral(" WHERE ") + CampoIdLibro() +
                                      QStringLiteral(" = ") + TextoIdLibro(IdLibro));
    if (rs->Eof() || rs->Fields(0).Value().ToString().trimmed() != Parcial)
        return;
    // The book would be built again only to be sent under a RUT the authority cannot take.
    if (const QString falla = FallaRutEmpresaLibros(DatosEmisor.CUIT); !falla.isEmpty()) {
        ListaResultados() << falla;
        ManagedLog().Write(ltError, QStringLiteral("TdmLibro.Regenerar_EnviarLibro: ") + falla);
        return;
    }
    const double idFinal = rs->Fields(4).Value().IsClear() ? 0 : rs->Fields(4).Value().ToDouble();
    const qint32 segmento = rs->Fields(5).Value().IsClear() ? 0 : rs->Fields(5).Value().ToInt();
    FFiltro = &Filtro;
    Filtro.LimpiarFiltros();
    // The documents of this book already belong to one, so the filter asks for the sent ones.
    Filtro.SetEnviados(true);
    Filtro.SetNoEnviados(false);
    Filtro.SetTipoLibro(rs->Fields(1).Value().ToString().trimmed());
    Filtro.SetTipoEnvio(Parcial);
    Filtro.SetFechaDesde(rs->Fields(2).Value().ToDateTime());
    Filtro.SetFechaHasta(rs->Fields(3).Value().ToDateTime());
    try {
        RegenerarParcial(IdLibro, idFinal, segmento);
    } catch (const Exception& e) {
        // Nothing was written and nothing is sent: the authority would get the rejected book again.
        ListaResultados() << LineaConsultaFallida(TituloDe(IdLibro), e.Message());
        return;
    }
    EnviarLibro(IdLibro, Envio);
}

// Two generators walk the same documents: the partial one takes detail and segment totals, the
// final one only period totals, on top of the sums of its partial books. Both share the filter, so
// its kind of sending is switched each time to the one about to make its cover or write its XML.
// Everything is written in one transaction, so the two books change together.
void TdmLibro::RegenerarParcial(double IdLibro, double IdLibroFinal, qint32 Segmento)
{
    auto docs = std::make_unique<TADODataSetJW>();
    docs->SetConnection(&FConexion);
    docs->SetCommandText(SQLComprobantesDeLibro(*FFiltro, IdLibro));
    docs->Open();
    FComprobantes = std::move(docs);
    FComprobantesDelFiltro = false;
    TDataSet& documentos = *FComprobantes;

    TTransaccion transaccion(FConexion, QStringLiteral("Regeneración del libro"));
    const QString id = TextoIdLibro(IdLibro);
    // The old rows go only after the documents have been read, and new ones are written after the
    // walk. Without the deletion each document would be related to the book twice.
    FConexion.Execute(QStringLiteral(" DELETE FROM ") + TablaRelacion() + QStringLiteral(" WHERE ") + CampoIdLibro() +
                      QStringLiteral(" = ") + id);
    // The final book: the totals of its partial books, then these documents again.
    FFiltro->SetTipoEnvio(Final);
    const std::unique_ptr<TGeneradorLibros> final = CrearGenerador(*FFiltro);
    final->Filtro = FFiltro;
    final->SetCompAGenerar(&documentos);
    final->GenerarCaratula();
    final->AcumularPeriodo(ConsultarResumenPeriodoLibro(IdLibroFinal));
    // Back to partial before the second generator is made and writes its cover, since both steps
    // read the filter.
    FFiltro->SetTipoEnvio(Parcial);
    const std::unique_ptr<TGeneradorLibros> parcial = CrearGenerador(*FFiltro);
    parcial->Filtro = FFiltro;
    parcial->SetCompAGenerar(&documentos);
    parcial->NroSegmento = Segmento;
    parcial->GenerarCaratula();

    int incluidos = 0;
    QStringList relaciones;
    for (documentos.First(); !documentos.Eof(); documentos.Next()) {
        if (IncluirEnDetalleDe(documentos)) {
            PosicionarImpuestos(documentos);
            parcial->GenerarDetalle();
            PosicionarImpuestos(documentos);
            parcial->AcumularSegmento();
            ++incluidos;
        }
        // The final book's period: its generator must read the same tax lines.
        PosicionarImpuestos(documentos);
        final->AcumularPeriodo();
        relaciones << FilaRelacion(documentos, id, QStringLiteral("Agregar"));
    }
    GuardarRelaciones(relaciones);
    // When no document qualified for the detail, the partial book keeps the XML it had. The final
    // book's XML is always written again, because its totals cover documents outside the detail
    // too.
    if (incluidos > 0)
        GuardarXML(*parcial, IdLibro);
    FFiltro->SetTipoEnvio(Final);
    GuardarXML(*final, IdLibroFinal);
    FFiltro->SetTipoEnvio(Parcial);
    transaccion.Confirmar();
}

// Turns the user's list into one that can stand inside an SQL condition. Each part must consist of
// digits only and have at most nine of them, which always fits an int. " 3, 007" gives "3,7";
// "3,,4" or "3;4" raises, as does an empty list. Only numbers rebuilt from the parts reach the
// answer, not the text that was typed.
QString ListaSucursalesSQL(const QString& Sucursales)
{
    if (Sucursales.trimmed().isEmpty())
        throw Exception(QStringLiteral("No se eligió ninguna sucursal."));
    QStringList numeros;
    for (const QString& parte : Sucursales.split(u',')) {
        const QString n = parte.trimmed();
        bool ok = !n.isEmpty() && n.size() <= 9;
        for (const QChar c : n)
            ok = ok && c >= u'0' && c <= u'9';
        if (!ok)
            throw Exception(QStringLiteral("La lista de sucursales \"%1\" no es válida: indique los números de "
                                           "sucursal separados por comas.")
                                .arg(Sucursales));
        numeros << QString::number(n.toInt());
    }
    return numeros.join(u',');
}

QString SQLClientes() { return QStringLiteral("SELECT id_gva14, cod_client, razon_soci, cuit FROM gva14"); }

QString SQLTiposComp()
{
    // The type is a text column: compared with texts, never converted to a number.
    return QStringLiteral(" SELECT id_gva113, t_doc_dte, desc_dte  FROM gva113 WHERE t_doc_dte NOT IN ('35', '38', "
                          "'39', '41') ");
}

QString SQLSucursales(bool FiltraSucursalesSinRutOFecha)
{
    QString sql = QStringLiteral(" SELECT CAST(NRO_SUCURSAL AS VARCHAR(4)) AS NRO_SUCURSAL, DESC_SUCURSAL, CUIT, "
                                 "FECHA_INC_BOLETA  FROM   SUCURSAL ");
    // NULL, blank and "-" all mean that a branch has no RUT. COALESCE turns NULL into "-", because
    // NULL NOT IN (...) is not true and would need a condition of its own.
    if (FiltraSucursalesSinRutOFecha)
        sql += QStringLiteral("WHERE FECHA_INC_BOLETA > '01/01/1900' AND LTRIM(RTRIM(COALESCE(CUIT, '-'))) NOT IN "
                              "('-', '') ");
    return sql + QStringLiteral(" ORDER BY 1 DESC");
}

// The new dataset takes the old one's place only after it has opened, so a failing query leaves
// the earlier list as it was. On success the old dataset is freed, and pointers to it must not be
// used any more.
TDataSet* TdmLibro::Abrir(std::unique_ptr<TDataSet>& Destino, const QString& Sql)
{
    auto q = std::make_unique<TADODataSetJW>();
    q->SetConnection(&FConexion);
    q->SetCommandText(Sql);
    q->Open();
    Destino = std::move(q);
    return Destino.get();
}

// Reviews the documents of a monthly book that takes them without a choice, answers how many are
// refused and leaves the reasons in FErrores. For books made from a selection it answers 0 at
// once, because SeleccionarComprobante has already tested each document as it was chosen.
int TdmLibro::RevisarComprobantesDelLibro()
{
    TDataSet* d = Comprobantes();
    if (!FFiltro || !d || !d->Active() || DeboSeleccionarComp(*FFiltro) || FFiltro->TipoLibro() != Mensual)
        return 0;
    int rechazados = 0;
    for (d->First(); !d->Eof(); d->Next())
        rechazados += MotivosRechazo(*d).isEmpty() ? 0 : 1;
    d->First();
    return rechazados;
}

// Runs over the whole query and leaves the cursor on the first document. The count includes
// documents that were in the selection before, since SeleccionarComprobante answers true for those
// too. Refused ones are left out, with their reasons in FErrores.
int TdmLibro::SeleccionarTodosLosComprobantes()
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

// Gives the list offered for choosing: a memory copy of the documents with a mark and a correction
// added. It is kept until a new query makes it stale, so marks and corrections entered in it
// survive repeated calls. Without open documents the answer is a closed dataset, not null.
TDataSet* TdmLibro::ConsultaComp()
{
    if (FConsultaCompVigente && FConsultaComp)
        return FConsultaComp.get();
    auto consulta = std::make_unique<TCustomMemDataJw>();
    if (FComprobantes && FComprobantes->Active()) {
        CopiarEstructura(FComprobantes.get(), consulta.get(), Variant(), false);
        if (!consulta->FindField(QStringLiteral("Seleccionado")))
            consulta->AddField<TBooleanField>(QStringLiteral("Seleccionado"));
        if (!consulta->FindField(QStringLiteral("CORRECCION")))
            consulta->AddField<TStringField>(QStringLiteral("CORRECCION"), 14);
        consulta->Open();
        TField* seleccionado = consulta->FieldByName(QStringLiteral("Seleccionado"));
        TField* correccion = consulta->FieldByName(QStringLiteral("CORRECCION"));
        const TField* estado = FComprobantes->FindField(QStringLiteral("EstadoLibro"));
        for (FComprobantes->First(); !FComprobantes->Eof(); FComprobantes->Next()) {
            consulta->Append();
            const QString letra = estado ? estado->AsString().trimmed() : QString();
            seleccionado->SetAsBoolean(false);
            correccion->SetAsString(CorreccionInicial(letra.isEmpty(), EstadoDEDesdeTexto(letra)));
            CopiarRegistro(FComprobantes.get(), consulta.get());
        }
        FComprobantes->First();
        consulta->First();
    }
    if (consulta->Active())
        PrepararCampos(*consulta);
    FConsultaComp = std::move(consulta);
    FConsultaCompVigente = true;
    return FConsultaComp.get();
}

// Starts the temporary choice as a copy of the present selection. Changes made to it reach the
// selection only through CopiarTemporalACompSelec, so they can be dropped with LimpiarTemporales.
void TdmLibro::CopiarCompSelecATemporal()
{
    FTemporal.reset();
    // The keys must go together with the rows they stand for; a key left behind would keep its
    // document from being added again.
    FClavesTemporal.clear();
    TDataSet* elegidos = CompSelec();
    if (!elegidos || !elegidos->Active())
        return;
    for (elegidos->First(); !elegidos->Eof(); elegidos->Next()) {
        FClavesTemporal.insert(ClaveSeleccion(*elegidos));
        AgregarFila(FTemporal, *elegidos, elegidos->FieldByName(QStringLiteral("CORRECCION"))->AsString());
    }
    elegidos->First();
    FTemporal->First();
}

// Adds the marked documents of the offered list to the temporary choice and answers how many were
// new. Each takes the correction shown in the list, and the marks themselves stay as they are.
int TdmLibro::AgregarCompSelecATemporal()
{
    TDataSet* consulta = ConsultaComp();
    if (!consulta->Active())
        return 0;
    int agregados = 0;
    const TField* seleccionado = consulta->FieldByName(QStringLiteral("Seleccionado"));
    for (consulta->First(); !consulta->Eof(); consulta->Next()) {
        if (!seleccionado->AsBoolean())
            continue;
        const QString clave = ClaveSeleccion(*consulta);
        // The key is tested first, so a document that is already there is not reviewed again and
        // adds nothing more to FErrores.
        if (FClavesTemporal.contains(clave) || !MotivosRechazo(*consulta).isEmpty())
            continue;
        FClavesTemporal.insert(clave);
        AgregarFila(FTemporal, *consulta, consulta->FieldByName(QStringLiteral("CORRECCION"))->AsString());
        ++agregados;
    }
    consulta->First();
    if (FTemporal)
        FTemporal->First();
    return agregados;
}

// Carries the temporary choice into the selection, either the caller's or the module's own. It
// only adds: a document already in the selection keeps its row and its correction, and one missing
// from the temporary choice is not taken out.
void TdmLibro::CopiarTemporalACompSelec()
{
    if (!FTemporal || !FTemporal->Active())
        return;
    if (FCompSelec) {
        // A selection the caller owns: its rows are the ones already chosen.
        QSet<QString> claves;
        for (FCompSelec->First(); !FCompSelec->Eof(); FCompSelec->Next())
            claves.insert(ClaveSeleccion(*FCompSelec));
        for (FTemporal->First(); !FTemporal->Eof(); FTemporal->Next()) {
            const QString clave = ClaveSeleccion(*FTemporal);
            if (claves.contains(clave))
                continue;
            claves.insert(clave);
            FCompSelec->Append();
            CopiarRegistro(FTemporal.get(), FCompSelec);
        }
        FCompSelec->First();
    } else {
        for (FTemporal->First(); !FTemporal->Eof(); FTemporal->Next()) {
            const QString clave = ClaveSeleccion(*FTemporal);
            if (FClavesSeleccion.contains(clave))
                continue;
            // Kept in step with the rows of FSeleccion, since SeleccionarComprobante looks at
            // these keys alone to know whether a document is chosen.
            FClavesSeleccion.insert(clave);
            AgregarFila(FSeleccion, *FTemporal, FTemporal->FieldByName(QStringLiteral("CORRECCION"))->AsString());
        }
        if (FSeleccion)
            FSeleccion->First();
    }
    FTemporal->First();
}

// Drops the offered list and the temporary choice with its keys; the selection itself is not
// touched.
void TdmLibro::LimpiarTemporales()
{
    FConsultaComp.reset();
    FConsultaCompVigente = false;
    FTemporal.reset();
    FClavesTemporal.clear();
}

bool TdmLibro::ComprobantesSeleccionados() const
{
    const TDataSet* sel = CompSelec();
    return sel && sel->Active() && !sel->IsEmpty();
}

// Rows and keys of the module's own selection go together. A selection handed in by the caller is
// only let go of: it keeps its rows, since the module does not own it.
void TdmLibro::LimpiarSeleccion()
{
    FSeleccion.reset();
    FClavesSeleccion.clear();
    FCompSelec = nullptr;
}

TDataSet* TdmLibro::ConsultarComprobantes(double IdLibro, const TFiltro& Filtro)
{
    auto q = std::make_unique<TADODataSetJW>();
    q->SetConnection(&FConexion);
    q->SetCommandText(SQLComprobantesDeLibro(Filtro, IdLibro));
    q->Open();
    PrepararCampos(*q);
    FComprobantes = std::move(q);
    // The documents now come from a stored book and not from the filter's query. The mark keeps
    // the two cases apart, and the offered list has to be built again.
    FComprobantesDelFiltro = false;
    FConsultaCompVigente = false;
    return FComprobantes.get();
}

TDataSet* TdmLibro::ConsultarComprobantesGenerados(double IdLibro, const TFiltro& Filtro)
{
    return ConsultarComprobantes(IdLibro, Filtro);
}

// An empty statement means there is nothing to ask for and gives nullptr, so the caller must test
// the answer. A query that finds no rows raises instead, and the list shown before stays in place.
TDataSet* TdmLibro::ConsultarLibrosComprobantes(const QString& TipoComp, const QString& DesdeComp,
                                                const QString& HastaComp)
{
    const QString sql = SQLLibrosComprobantes(TipoComp, DesdeComp, HastaComp);
    if (sql.isEmpty())
        return nullptr;
    auto q = std::make_unique<TADODataSetJW>();
    q->SetConnection(&FConexion);
    q->SetCommandText(PrefijoFechas + sql);
    q->Open();
    if (q->IsEmpty())
        throw Exception(QStringLiteral("No existe información para consultar."));
    FLibrosComp = CopiaConTextos(*q, false);
    return FLibrosComp.get();
}

TDataSet* TdmLibro::ConsultarClientes() { return Abrir(FClientes, SQLClientes()); }

TDataSet* TdmLibro::ConsultarTiposComp() { return Abrir(FTiposComp, SQLTiposComp()); }

TDataSet* TdmLibro::CargarSucursales(bool FiltraSucursalesSinRutOFecha)
{
    return Abrir(FSucursales, PrefijoFechas + SQLSucursales(FiltraSucursalesSinRutOFecha));
}

int TdmLibro::CantidadComprobantes(const TFiltro& Filtro)
{
    auto rs = FConexion.OpenRecordset(PrefijoFechas + SQLCantidadComprobantes(Filtro));
    return rs->Eof() ? 0 : rs->Fields(0).Value().ToInt();
}

// Raises when the range has no books. FLibros is replaced only when there are rows, so after such
// a failure the earlier list, with its marks, is still there.
TDataSet* TdmLibro::ConsultarLibros(TDateTime Desde, TDateTime Hasta)
{
    auto q = std::make_unique<TADODataSetJW>();
    q->SetConnection(&FConexion);
    q->SetCommandText(SQLListaLibros(Desde, Hasta));
    q->Open();
    if (q->IsEmpty())
        throw Exception(QStringLiteral("No existe información para consultar."));
    FLibros = CopiaConTextos(*q, true);
    return FLibros.get();
}

// Copies the listed rows into a memory dataset, where the description of the state and, if asked
// for, the mark and the button texts can be added as columns. A source without one of the columns
// the texts depend on is treated as having it empty. The cursor of the copy ends on the first row,
// that of the source at its end.
std::unique_ptr<TDataSet> CopiaConTextos(TDataSet& Libros, bool ConBotones)
{
    auto m = std::make_unique<TCustomMemDataJw>();
    CopiarEstructura(&Libros, m.get(), Variant(), false);
    if (ConBotones)
        m->AddField<TBooleanField>(QStringLiteral("Seleccionado"));
    m->AddField<TStringField>(QStringLiteral("DescEstado"), 60)->SetDisplayLabel(QStringLiteral("Estado"));
    if (ConBotones) {
        m->AddField<TStringField>(QStringLiteral("ConsXML"), 10)->SetDisplayLabel(QStringLiteral("XML"));
        m->AddField<TStringField>(QStringLiteral("Regenerar"), 20);
        m->AddField<TStringField>(QStringLiteral("Eliminar"), 10);
        m->AddField<TStringField>(QStringLiteral("Comprobantes"), 10)->SetDisplayLabel(QStringLiteral("Documentos"));
    }
    m->Open();
    const TField* tipoLibro = Libros.FindField(QStringLiteral("tipo_libro"));
    const TField* tipoEnvio = Libros.FindField(QStringLiteral("tipo_envio"));
    const TField* estado = Libros.FindField(QStringLiteral("estado"));
    for (Libros.First(); !Libros.Eof(); Libros.Next()) {
        const TTextosLibro t = TextosLibro(tipoLibro ? tipoLibro->AsString().trimmed() : QString(),
                                           tipoEnvio ? tipoEnvio->AsString().trimmed() : QString(),
                                           estado ? estado->AsString().trimmed() : QString());
        m->Append();
        m->FieldByName(QStringLiteral("DescEstado"))->SetAsString(t.DescEstado);
        if (ConBotones) {
            m->FieldByName(QStringLiteral("Seleccionado"))->SetAsBoolean(false);
            m->FieldByName(QStringLiteral("ConsXML"))->SetAsString(t.ConsXML);
            m->FieldByName(QStringLiteral("Regenerar"))->SetAsString(t.Regenerar);
            m->FieldByName(QStringLiteral("Eliminar"))->SetAsString(t.Eliminar);
            m->FieldByName(QStringLiteral("Comprobantes"))->SetAsString(t.Comprobantes);
        }
        CopiarRegistro(&Libros, m.get());
    }
    m->First();
    return m;
}

// Reads the listed book under the cursor. The mark is passed in, so the caller decides whether it
// comes from the row or is set for a single book. Without a list, or past its end, the answer is a
// default TLibroListado.
TLibroListado TdmLibro::LibroActual(bool Seleccionado) const
{
    TLibroListado l;
    if (!FLibros || FLibros->Eof())
        return l;
    l.IdLibro = FLibros->FieldByName(QStringLiteral("id_libro"))->AsFloat();
    l.TipoEnvio = FLibros->FieldByName(QStringLiteral("tipo_envio"))->AsString().trimmed();
    l.Estado = EstadoDEDesdeTexto(FLibros->FieldByName(QStringLiteral("estado"))->AsString().trimmed());
    l.TrackId = FLibros->FieldByName(QStringLiteral("track_id"))->AsFloat();
    l.Seleccionado = Seleccionado;
    return l;
}

// The relation rows go first because they refer to the book, and both deletions form one
// transaction, so no book is left without its rows. The state is not looked at: the caller offers
// the deletion according to TextosLibro.
void TdmLibro::EliminarLibro(double IdLibro)
{
    TTransaccion transaccion(FConexion, QStringLiteral("Eliminación del libro"));
    const QString id = TextoIdLibro(IdLibro);
    FConexion.Execute(QStringLiteral(" DELETE FROM ") + TablaRelacion() + QStringLiteral(" WHERE ") + CampoIdLibro() +
                      QStringLiteral(" = ") + id);
    FConexion.Execute(QStringLiteral(" DELETE FROM ") + TablaLibros() + QStringLiteral(" WHERE ") + CampoIdLibro() +
                      QStringLiteral(" = ") + id);
    transaccion.Confirmar();
}

// Writes the stored XML to the user's temporary folder and answers the path, or an empty text when
// the book does not exist. The name is made of the table and the key, so calling again for the
// same book writes the same file.
QString TdmLibro::ConsultarXMLLibro(double IdLibro)
{
    const QString id = TextoIdLibro(IdLibro);
    auto rs = FConexion.OpenRecordset(QStringLiteral(" SELECT xml_libro FROM ") + TablaLibros() +
                                      QStringLiteral(" WHERE ") + CampoIdLibro() + QStringLiteral(" = ") + id);
    if (rs->Eof())
        return QString();
    const QString archivo =
        ArchivoTemporalUsuario(QStringLiteral("Libro") + TablaLibros() + id + QStringLiteral(".xml"));
    // The bytes as they were generated (ISO-8859-1): the stored signature still verifies.
    GrabarArchivoLibro(archivo, rs->Fields(0).Value().ToString().toLatin1());
    return archivo;
}

void TdmLibro::ActualizarEstadoLibro(TEstadoDE Estado, const QString& Motivo, double TrackId, double IdLibro)
{
    // A consolidated book keeps its rejection reason in a column of another name.
    const bool consolidado = FFiltro && FFiltro->EsLibroConsolidado();
    const QString sql = SentenciaActualizarEstadoLibro(TablaLibros(), Estado, Motivo, TrackId, IdLibro, consolidado);
    if (sql.isEmpty())
        return;
    // No row changed means the book is no longer there. It is raised as an error so that the
    // caller's transaction is not confirmed as if the state had been stored.
    if (FConexion.Execute(sql) == 0)
        throw EDatabaseError(QStringLiteral("Los datos fueron modificados por otro usuario."));
}

// --- Send and receive ----------------------------------------------------------------------------------------------

std::vector<TLibroListado> OrdenEnvio(const std::vector<TLibroListado>& Libros)
{
    // Only marked books are taken, the partial ones first and in listed order within each group:
    // total 1, partial 2 and partial 3 go as 2, 3, 1. A final book thus leaves after the partial
    // ones it sums up.
    std::vector<TLibroListado> orden;
    for (const TLibroListado& l : Libros)
        if (l.Seleccionado && l.TipoEnvio == Parcial)
            orden.push_back(l);
    for (const TLibroListado& l : Libros)
        if (l.Seleccionado && l.TipoEnvio != Parcial)
            orden.push_back(l);
    return orden;
}

QString TdmLibro::TituloDe(double IdLibro)
{
    // 0 stands for "no period", and TituloLibro then leaves the month out. It stays so for books
    // without one, for a null date and for a failed query.
    TDateTime desde = 0;
    if (LibrosConPeriodo()) {
        try {
            auto rs = FConexion.OpenRecordset(QStringLiteral("SELECT fecha_des FROM ") + TablaLibros() +
                                              QStringLiteral(" WHERE ") + CampoIdLibro() + QStringLiteral(" = ") +
                                              TextoIdLibro(IdLibro));
            if (!rs->Eof() && !rs->Fields(0).Value().IsClear())
                desde = rs->Fields(0).Value().ToDateTime();
        } catch (const Exception&) {
            // Named by its kind and key: the step that reads the book next says why the database failed.
        }
    }
    return TituloLibro(NombreLibro(), desde, IdLibro);
}

// An empty answer means the RUT can be used. Otherwise the text is complete and ready for the
// result list, with what is wrong and what to do about it.
QString FallaRutEmpresaLibros(const QString& Rut)
{
    const QString motivo = MotivoRutPropioInvalido(Rut);
    if (motivo.isEmpty())
        return QString();
    return QStringLiteral("No se envió ni se consultó ningún libro en el SII: ") + motivo +
           QStringLiteral(" Corríjalo en los datos de la empresa y ejecute de nuevo; los libros siguen como estaban.");
}

// The listed state chooses the step: a pending or rejected book is sent, a sent one is asked
// about, and the rest are passed over without a line. The list may be out of date, which does no
// harm to a send, because EnviarLibro reads the state again under a lock. Results gather in
// ListaResultados, one line per book handled.
void TdmLibro::EnviarRecibirSII(const std::vector<TLibroListado>& Libros, IEnvioLibros& Envio)
{
    ListaResultados().clear();
    const std::vector<TLibroListado> orden = OrdenEnvio(Libros);
    // Every upload and state query carries the company's RUT: a bad one is said once for the run, not per book.
    const bool alSII = std::any_of(orden.begin(), orden.end(), [](const TLibroListado& l) {
        return l.Estado == TEstadoDE::Pendiente || l.Estado == TEstadoDE::Rechazado || l.Estado == TEstadoDE::Enviado;
    });
    if (const QString falla = alSII ? FallaRutEmpresaLibros(DatosEmisor.CUIT) : QString(); !falla.isEmpty()) {
        ListaResultados() << falla;
        ManagedLog().Write(ltError, QStringLiteral("TdmLibro.EnviarRecibirSII: ") + falla);
        return;
    }
    for (const TLibroListado& l : orden) {
        if (l.Estado == TEstadoDE::Pendiente || l.Estado == TEstadoDE::Rechazado)
            EnviarLibro(l.IdLibro, Envio);
        else if (l.Estado == TEstadoDE::Enviado)
            RecibirLibro(l.TrackId, l.IdLibro, Envio);
    }
}

// Made at the first send or query, from the same connection string but as a separate connection;
// the journal's commits would otherwise depend on the transactions of this one.
TLibrosEnCurso& TdmLibro::LibrosEnCurso()
{
    if (!FLibrosEnCurso)
        FLibrosEnCurso = std::make_unique<TLibrosEnCurso>(FConexion.ConnectionString());
    return *FLibrosEnCurso;
}

// Sends one book and records the outcome, leaving one result line. In one transaction it takes the
// period's lock, claims the row, consults the journal, uploads the file and writes the state. The
// journal is written around the upload on its own connection, so whatever breaks afterwards, a
// later run can tell a book that may have arrived from one that did not leave. Returns before the
// commit leave the book's state as it was.
void TdmLibro::EnviarLibro(double IdLibro, IEnvioLibros& Envio)
{
    const QString tabla = TablaLibros();
    const QString id = TextoIdLibro(IdLibro);
    const QString libro = TituloDe(IdLibro);
    QString trackIdConocido;
    // Set when the book goes out again after an earlier answer was lost. Its journal record is
    // then kept, and the state is asked right after the send.
    bool reenvio = false;
    // Makes the method go on to RecibirLibro once the transaction is closed, either for a book
    // sent again or for one whose track id an earlier run had left in the journal.
    bool consultarAhora = false;
    {
        TTransaccion transaccion(FConexion, QStringLiteral("TdmLibro.EnviarLibro"));
        // Claim: the book's row read again under the update lock, held until its state is written. A book that is
        // no longer pending or rejected was sent by another run meanwhile.
        // The period's lock first, as a generation takes it: a book is never sent while its period's book is
        // being built again (the pending one it replaces would be gone), nor built again while one is sent.
        if (LibrosConPeriodo()) {
            auto periodo =
                FConexion.OpenRecordset(QStringLiteral("SELECT fecha_des FROM ") + tabla + QStringLiteral(" WHERE ") +
                                        CampoIdLibro() + QStringLiteral(" = ") + id);
            if (!periodo->Eof() && !periodo->Fields(0).Value().IsClear()) {
                try {
                    BloquearMes(periodo->Fields(0).Value().ToDateTime());
                } catch (const EBloqueoOcupado& e) {
                    // A window's run: the book's line says so, and the other books of the run go on.
                    ListaResultados() << LineaConsultaFallida(libro, e.Message());
                    return;
                }
            }
        }
        // Another run sending the book holds its row until the authority answered: waited for as for the period.
        std::optional<TSinLimiteDeEspera> sinLimite(std::in_place, FConexion);
        // Books without a period get NULL as their second column, so position 1 can be read in
        // either case.
        auto rs = FConexion.OpenRecordset(QStringLiteral("SELECT estado, ") +
                                          (LibrosConPeriodo() ? CampoMotivoRechazo() : QStringLiteral("NULL")) +
                                          QStringLiteral(" FROM ") + tabla + QStringLiteral(" WITH (UPDLOCK) WHERE ") +
                                          CampoIdLibro() + QStringLiteral(" = ") + id);
        // The row is claimed, so the usual time limit applies again to the statements that follow.
        sinLimite.reset();
        if (rs->Eof()) {
            ListaResultados() << LineaConsultaFallida(libro, QStringLiteral("El libro no existe."));
            return;
        }
        const TEstadoDE actual = EstadoDEDesdeTexto(rs->Fields(0).Value().ToString().trimmed());
        const QString motivo = rs->Fields(1).Value().IsClear() ? QString() : rs->Fields(1).Value().ToString();
        rs.reset();
        if (actual != TEstadoDE::Pendiente && actual != TEstadoDE::Rechazado) {
            ListaResultados() << LineaResultadoLibro(libro, actual);
            return;
        }
        if (actual == TEstadoDE::Rechazado && RechazoPorLibroYaAceptado(motivo)) {
            // Another copy would be refused the same way: the period's book is the one the authority accepted.
            ListaResultados() << LineaResultadoLibro(
                libro, actual,
                motivo.trimmed() + QStringLiteral(" (el SII ya tiene aceptado el libro completo de este período; "
                                                  "este libro no se envía de nuevo)"));
            return;
        }

        TLibrosEnCurso& diario = LibrosEnCurso();
        const std::optional<TLibroEnCurso> registro = diario.Buscar(tabla, IdLibro);
        // A record of this same run means that it already tried this book without a clear answer.
        // Only a record of another run is settled below.
        if (registro && registro->Corrida == diario.Corrida()) {
            ListaResultados() << LineaConsultaFallida(libro, QStringLiteral("Envío en curso sin confirmación del "
                                                                            "SII; se consultará su estado en la "
                                                                            "próxima ejecución."));
            return;
        }
        if (registro && !registro->TrackId.isEmpty()) {
            // An earlier run got the track id but never wrote it: the book is sent, and its state is asked below.
            double numero = 0;
            if (!TryStrToFloat(registro->TrackId, numero))
                numero = 0;
            ActualizarEstadoLibro(TEstadoDE::Enviado, QString(), numero, IdLibro);
            // Removed in the same transaction that marks the book as sent. If the commit fails
            // both are undone, and the record is still there for the next run.
            TLibrosEnCurso::QuitarEn(FConexion, tabla, IdLibro);
            transaccion.Confirmar();
            trackIdConocido = registro->TrackId;
            consultarAhora = true;
        } else {
            // Without a track id the authority can be asked about a book only by the book itself: it goes out
            // again with its record kept, and the answer to it tells (see RecibirLibro).
            reenvio = registro.has_value();
            const QString archivo = ConsultarXMLLibro(IdLibro);
            if (archivo.isEmpty()) {
                ListaResultados() << LineaConsultaFallida(libro,
                                                          QStringLiteral("El libro %1 no tiene su XML.").arg(id));
                return;
            }
            // Recorded as this run's: the run does not upload it twice.
            diario.Registrar(tabla, IdLibro, DigestArchivo(archivo));
            QString trackId;
            QString error;
            bool enviado = false;
            try {
                // The upload takes place with the transaction open, so the period's lock and the
                // row's lock keep other runs away from the book until its outcome is written.
                enviado = Envio.EnviarLibro(archivo, trackId, error);
            } catch (const ETransporteSII& e) {
                if (e.PeticionEnviada()) {
                    // It may have been received: the record stays for a later run.
                    ListaResultados() << LineaConsultaFallida(
                        libro, QStringLiteral("Envío en curso sin confirmación del SII (%1); se consultará su "
                                              "estado en la próxima ejecución.")
                                   .arg(e.Message()));
                    return;
                }
                error = e.Message();
            } catch (const Exception& e) {
                // Failed before anything left (the file, the token).
                error = e.Message();
            }
            if (!enviado) {
                // Nothing left, or the authority answered that it did not take the file: the book keeps its state.
                if (!reenvio)
                    diario.Quitar(tabla, IdLibro);
                // The error may be the authority's own reception answer; when that says the file
                // was not received, it is put into readable words. Other errors are shown as they
                // came.
                if (TDTEResponesUpLoadClass::LeerRecepcion(error).NoRecibido())
                    error = TextoRecepcionUpload(error);
                ListaResultados() << LineaConsultaFallida(libro, error);
                return;
            }
            // The track id first, committed on the journal's connection: the write-back may still fail.
            diario.FijarTrackId(tabla, IdLibro, trackId.trimmed());
            double numero = 0;
            if (!TryStrToFloat(trackId.trimmed(), numero))
                numero = 0;
            ActualizarEstadoLibro(TEstadoDE::Enviado, QString(), numero, IdLibro);
            // A book sent for the first time is settled by its track id, and its record goes with
            // this commit. One sent again keeps it, because RecibirLibro needs it to recognise
            // that the authority refused the copy on account of the earlier one.
            if (!reenvio)
                TLibrosEnCurso::QuitarEn(FConexion, tabla, IdLibro);
            transaccion.Confirmar();
            trackIdConocido = trackId.trimmed();
            consultarAhora = reenvio;
        }
    }
    if (!consultarAhora) {
        ListaResultados() << LineaResultadoLibro(libro, TEstadoDE::Enviado);
        return;
    }
    // A book settled after an earlier run's lost answer: its state is asked at once.
    double numero = 0;
    if (!TryStrToFloat(trackIdConocido, numero))
        numero = 0;
    // Called outside the block above, when its transaction is closed and the locks are released:
    // RecibirLibro opens a transaction of its own to write the state.
    RecibirLibro(numero, IdLibro, Envio);
}

// Asks the authority for the state of a sent book, stores it and adds one result line. The query
// runs before a transaction is opened, so no lock is held during the wait. Without an answer the
// book keeps its state and can be asked about again.
void TdmLibro::RecibirLibro(double TrackId, double IdLibro, IEnvioLibros& Envio)
{
    const QString libro = TituloDe(IdLibro);
    QString xml;
    QString estado;
    QStringList motivos;
    bool respondido = false;
    // The reasons may already be filled when the query raises. They are kept then, as they say
    // more; otherwise the state text is used, or failing that the exception's message.
    try {
        respondido = Envio.ConsultarTrackId(TextoIdLibro(TrackId), xml, estado, motivos);
    } catch (const Exception& e) {
        // A failed query is a result line: the book keeps its state.
        if (motivos.join(QString()).trimmed().isEmpty())
            motivos = QStringList{estado.isEmpty() ? e.Message() : estado};
    }
    QString texto = motivos.join(QStringLiteral("\r\n"));
    if (!respondido) {
        ListaResultados() << LineaConsultaFallida(
            libro, texto.trimmed().isEmpty() ? QStringLiteral("No se obtuvo respuesta del SII.") : texto);
        return;
    }
    TEstadoDE e = EstadoDEDesdeTexto(estado.trimmed());
    const QString tabla = TablaLibros();
    TLibrosEnCurso& diario = LibrosEnCurso();
    const bool enCurso = diario.Buscar(tabla, IdLibro).has_value();
    // "LRH" means an accepted copy of this book only when the journal shows an earlier upload
    // without an answer. Without such a record it is a rejection like any other, handled in the
    // next branch.
    const bool copiaRechazada = enCurso && CodigoRespuestaEstado(xml) == QLatin1String("LRH");
    if (copiaRechazada) {
        // The book went out again after an answer that never came: the authority already holds a complete book of
        // that period, the copy whose answer was lost. That copy's state is the book's; the track id of the copy
        // just refused is not kept (the accepted one's never came back to the program).
        e = TEstadoDE::Aceptado;
        texto = QStringLiteral("El SII ya tenía el libro completo de este período, recibido en un envío anterior "
                               "cuya respuesta no llegó.");
    } else if (e == TEstadoDE::Rechazado && CodigoRespuestaEstado(xml) == QLatin1String("LRH") &&
               !RechazoPorLibroYaAceptado(texto)) {
        // The code kept with the reason: the book is not sent again.
        texto = QStringLiteral("LRH - ") + texto.trimmed();
    }
    {
        TTransaccion transaccion(FConexion, QStringLiteral("TdmLibro.RecibirLibro"));
        ActualizarEstadoLibro(e, texto, 0, IdLibro);
        if (copiaRechazada)
            FConexion.Execute(QStringLiteral(" UPDATE ") + tabla + QStringLiteral(" SET track_id = NULL WHERE ") +
                              CampoIdLibro() + QStringLiteral(" = ") + TextoIdLibro(IdLibro));
        // A final answer settles the record; "no change yet" keeps it for the next query.
        if (enCurso && e != TEstadoDE::SinCambio)
            TLibrosEnCurso::QuitarEn(FConexion, tabla, IdLibro);
        transaccion.Confirmar();
    }
    // Added after the commit, so the line does not announce a state that could not be stored.
    ListaResultados() << LineaResultadoLibro(libro, e, texto);
}

TCarpetasEnvio CarpetasEnvioDelEntorno()
{
    TInicializacion& ini = Inicializacion();
    return {ini.SystemDir(), ini.WorkingDir()};
}

// Gathers what an upload or a state query needs: the company's resolution and RUT, the active
// certificate of the person who sends, the environment and the folders.
void LlenarSistemaEnvioLibros(TSistema& Sistema, const TDatosEmisor& Datos, const TCertificadoActivo& Certificado,
                              bool AmbienteProduccion, const TCarpetasEnvio& Carpetas)
{
    Sistema.FchResol = Datos.FecInsDE;
    // The resolution number is kept as a decimal; the fraction is cut off, not rounded.
    Sistema.NroResol = static_cast<qint32>(std::trunc(Datos.ResSII));
    Sistema.RutCompany = RutLibro(Datos.CUIT);
    Sistema.ambienteProduccion = AmbienteProduccion;
    Sistema.RutEnvia = Certificado.RUT();
    Sistema.certFileName = Certificado.FileName();
    Sistema.certPassword = Certificado.Clave();
    Sistema.systemDir = Carpetas.Sistema;
    // Without a working folder in the settings the user's temporary one is used, so the files
    // always have a place.
    Sistema.workingDir = Carpetas.Trabajo.trimmed().isEmpty() ? CarpetaTemporalUsuario() : Carpetas.Trabajo;
}

TEnvioLibrosSII::TEnvioLibrosSII(const TDatosEmisor& Datos, const TCertificadoActivo& Certificado,
                                 bool AmbienteProduccion, const TCarpetasEnvio& Carpetas, db::Connection* Conexion)
    : FDatos(Datos), FCertificado(Certificado), FProduccion(AmbienteProduccion), FCarpetas(Carpetas),
      FConexion(Conexion)
{}

namespace {

// A new sending module is made for each upload or query and freed when that call ends, so nothing
// of one book's exchange stays for the next. The connection is only lent to it and must outlive
// the call.
std::unique_ptr<TdmDTEcl> ModuloEnvio(const TDatosEmisor& Datos, const TCertificadoActivo& Certificado, bool Produccion,
                                      const TCarpetasEnvio& Carpetas, db::Connection* Conexion)
{
    auto m = std::make_unique<TdmDTEcl>();
    m->ADOConn = Conexion;
    LlenarSistemaEnvioLibros(m->Sistema(), Datos, Certificado, Produccion, Carpetas);
    return m;
}

}  // namespace

bool TEnvioLibrosSII::EnviarLibro(const QString& Archivo, QString& TrackId, QString& Error)
{
    return ModuloEnvio(FDatos, FCertificado, FProduccion, FCarpetas, FConexion)
        ->enviarLibroAlSII(Archivo, TrackId, Error);
}

bool TEnvioLibrosSII::ConsultarTrackId(const QString& TrackId, QString& XmlRespuesta, QString& Estado,
                                       QStringList& Motivos)
{
    return ModuloEnvio(FDatos, FCertificado, FProduccion, FCarpetas, FConexion)
        ->consultarTrackId(TrackId, XmlRespuesta, Estado, Motivos);
}

// Answers every listed book, marked or not, each with its mark; OrdenEnvio is what leaves the
// unmarked ones out. Without an open list the answer is empty.
std::vector<TLibroListado> TdmLibro::LibrosSeleccionados()
{
    std::vector<TLibroListado> libros;
    if (!FLibros || !FLibros->Active())
        return libros;
    // Remembered because the walk ends past the last row; the user's place in the list is put back
    // afterwards through IrARegistro, which also clears Eof.
    const int actual = FLibros->RecNo();
    for (FLibros->First(); !FLibros->Eof(); FLibros->Next())
        libros.push_back(LibroActual(FLibros->FieldByName(QStringLiteral("Seleccionado"))->AsBoolean()));
    if (actual > 0)
        IrARegistro(*FLibros, actual);
    return libros;
}
