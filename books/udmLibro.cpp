#include "books/udmLibro.h"

#include "dte/model/uOvlnConst.h"

#include "platform/dataset/DataSet.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

namespace {

const QString Mensual = QStringLiteral("Mensual");
const QString Total = QStringLiteral("Total");
const QString Ajuste = QStringLiteral("Ajuste");
const QString Final = QStringLiteral("Final");
const QString Parcial = QStringLiteral("Parcial");

QString FechaSQL(TDateTime Fecha) { return db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy"), Fecha)); }

bool Aceptado(TEstadoDE e) { return EsAceptadoDE(e); }

// A variant range value: none when Null, Empty or blank text.
bool TieneValor(const Variant& v) { return !v.IsClear() && !v.ToString().trimmed().isEmpty(); }

}  // namespace

bool DeboSeleccionarComp(const TFiltro& Filtro)
{
    if (Filtro.TipoLibro() == Mensual && Filtro.TipoEnvio() == Total)
        return false;
    return Filtro.TipoLibro() != QStringLiteral("Reporte_Consumo_Folios") &&
           Filtro.TipoLibro() != QStringLiteral("Resumen_Ventas_Diarias");
}

bool IncluirEnDetalle(int TipoDte, bool DocElectronico, bool DetalleDocElect, bool DetalleDocNoElect)
{
    if (TipoDte == 35 || TipoDte == 38 || EsBoletaDTE(TipoDte))
        return false;
    if (DetalleDocElect == DetalleDocNoElect)
        return true;
    return DetalleDocElect ? DocElectronico : !DocElectronico;
}

QString SentenciaLibrosDelPeriodo(const QString& TablaLibros, TDateTime FechaDesde, TDateTime FechaHasta)
{
    return QStringLiteral(" SELECT tipo_envio, estado FROM ") + TablaLibros + QStringLiteral(" WHERE tipo_libro = ") +
           db::SqlQuoted(Mensual) + QStringLiteral(" AND ") + QStringLiteral("       fecha_des = ") +
           FechaSQL(FechaDesde) + QStringLiteral(" AND ") + QStringLiteral("       fecha_has = ") +
           FechaSQL(FechaHasta);
}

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
            if (l.TipoEnvio == Ajuste)
                continue;
            aceptado = aceptado || Aceptado(l.Estado);
            enviado = enviado || l.Estado == TEstadoDE::Enviado;
        }
        if (aceptado)
            throw Exception(
                QStringLiteral("Existe un libro generado y aceptado por el SII para el período seleccionado"));
        if (enviado)
            throw Exception(QStringLiteral("Existe un libro generado y enviado al SII para el período seleccionado"));
    } else if (Filtro.TipoEnvio() == Ajuste) {
        // The total book, or failing one the final book, must have reached the authority.
        for (const QString& tipo : {Total, Final}) {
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

void AgregarCondicion(const QString& Condicion, QString& Where)
{
    if (!Where.trimmed().isEmpty() && !Condicion.trimmed().isEmpty())
        Where += QStringLiteral(" AND ");
    Where += u' ' + Condicion + u' ';
}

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
    if (elect != noElect)
        AgregarCondicion(CampoDocElectronico + (elect ? QStringLiteral(" = 1 ") : QStringLiteral(" = 0 ")), result);
    return result;
}

QString SQLFiltroEnviados(const TFiltro& Filtro, const QString& SQLComprobanteEnLibro)
{
    if (Filtro.Enviados() == Filtro.NoEnviados())
        return QString();
    return Filtro.Enviados() ? SQLComprobanteEnLibro : QStringLiteral(" NOT ") + SQLComprobanteEnLibro;
}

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
        s += QStringLiteral(", ") + columna + QStringLiteral(" = ") + db::SqlQuoted(Motivo.left(LargoMotivoRechazo));
        break;
    case TEstadoDE::Aceptado:
        s += QStringLiteral(", ") + columna + QStringLiteral(" = '' ");
        break;
    default:
        break;
    }
    return s + QStringLiteral(" WHERE ID_") + TablaLibros + QStringLiteral(" = ") + TextoIdLibro(IdLibro);
}

QString CorreccionInicial(bool SinLibro, TEstadoDE EstadoLibro)
{
    return SinLibro || EstadoLibro == TEstadoDE::Pendiente ? QStringLiteral("Agregar") : QStringLiteral("No informar");
}

QString TextoIdLibro(double IdLibro) { return FloatToStr(IdLibro); }

QString LineaResultadoLibro(double IdLibro, TEstadoDE Estado, const QString& Motivos)
{
    QString linea = QStringLiteral("Libro ") + TextoIdLibro(IdLibro) + QStringLiteral(" - Estado: ") +
                    DescripcionEstadoDE(TextoEstadoDE(Estado));
    if (!Motivos.trimmed().isEmpty())
        linea += QStringLiteral(" - ") + Motivos;
    return linea;
}

QString LineaConsultaFallida(double IdLibro, const QString& Falla)
{
    return QStringLiteral("Libro ") + TextoIdLibro(IdLibro) + QStringLiteral(" - ") + Falla;
}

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
    Ds.SetRecNo(RecNo - 1);
    Ds.Next();
}

namespace {

QString Clave(const QString& TComp, const QString& NComp) { return TComp + QChar(0x1F) + NComp; }

}  // namespace

void TIndiceComprobantes::Asignar(TDataSet* Ds)
{
    FDs = Ds;
    FConstruido = false;
    FPrimera.clear();
}

void TIndiceComprobantes::Construir()
{
    FPrimera.clear();
    FConstruido = true;
    if (!FDs || !FDs->Active())
        return;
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

bool TIndiceComprobantes::Posicionar(const QString& TComp, const QString& NComp)
{
    if (!FConstruido || (FDs && FDs->DataVersion() != FVersion))
        Construir();
    const auto it = FPrimera.constFind(Clave(TComp, NComp));
    if (it == FPrimera.constEnd())
        return false;
    IrARegistro(*FDs, it.value());
    return true;
}
