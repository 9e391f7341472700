/*
 * Builds the queries that list documents still to be printed, fills their items, delivers them and
 * counts what was printed and mailed. The select, where and filter methods each extend the text of
 * the base class, and SentenciaComprobantes joins the results into one UNION, so the sales and
 * dispatch selects must keep their added columns in the same order. A run enters through
 * EnviarRecibir, which resets the counters that Enviar then raises item by item and copies them to
 * the summary at the end. ConsultarPDF takes a shorter path: it finds one listed row, loads it
 * into a new item and emits only its PDF.
 */
#include "admin/uAdministraCompElectCL_Imprimir.h"

#include "admin/uAdministraCompElectCL_SII.h"
#include "admin/uDTEComprobantesIMP.h"
#include "data/uControlesKolvy.h"
#include "data/uDataSetUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/AlSalir.h"
#include "platform/rtl/Exceptions.h"
#include "printing/archivo/uGrabacionPDF.h"

#include <QRegularExpression>

#include <exception>

using db::SqlQuoted;

namespace {

// A filter for which this is false adds no condition to the query, so it leaves the list
// unrestricted.
bool TieneValor(const Variant& v) { return !v.IsClear(); }

}  // namespace

// The outer parentheses keep the OR together when the text is joined to other conditions with AND.
const QString TAdministraCompElectCL_Imprimir::CondicionReceptorElectronico =
    QStringLiteral(" (recibe_de = 1 OR aut_de = 1 )");
// The opposite of the condition above for rows where both columns hold 0 or 1. With a NULL in one
// column and 0 in the other, a row meets neither.
const QString TAdministraCompElectCL_Imprimir::CondicionReceptorPapel =
    QStringLiteral(" (recibe_de = 0 AND aut_de = 0)");

// Ownership passes through: the hook gets only a reference, so it can change the item but not
// replace it. With no hook set the item comes back as it was.
std::unique_ptr<TComprobante> TAdministraCompElectCL_Imprimir::Preparado(std::unique_ptr<TComprobante> c)
{
    if (FPrepararComprobante)
        FPrepararComprobante(*c);
    return c;
}

// Turns a date filter into a quoted SQL literal. A date value is formatted directly, without its
// time of day; text is parsed first, so "2024-03-05", "20240305" and "5/3/2024" all give
// '20240305'.
QString TAdministraCompElectCL_Imprimir::FechaFiltro(const Variant& v)
{
    // 'yyyymmdd' is read as the same date by every server the program works with, whatever its date order (a
    // day/month/year text is refused or misread by a server that reads month first).
    const auto iso = [](TDateTime d) { return SqlQuoted(FormatDateTime(QStringLiteral("yyyymmdd"), d)); };
    if (v.Type() == VarType::Date)
        return iso(v.ToDateTime());
    const QString texto = v.ToString().trimmed();
    // yyyymmdd or yyyy-mm-dd (the same separator twice), or d/m/yyyy.
    static const QRegularExpression iso8601(QStringLiteral("^(\\d{4})(-?)(\\d{2})\\2(\\d{2})$"));
    static const QRegularExpression barras(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    int a = 0, m = 0, d = 0;
    if (auto r = iso8601.match(texto); r.hasMatch())
        a = r.captured(1).toInt(), m = r.captured(3).toInt(), d = r.captured(4).toInt();
    else if (auto r = barras.match(texto); r.hasMatch())
        a = r.captured(3).toInt(), m = r.captured(2).toInt(), d = r.captured(1).toInt();
    TDateTime fecha;
    // Text that matched neither pattern arrives here as 0/0/0 and is refused in the same way as an
    // impossible date such as 31/2/2024, so no unparsed text reaches the query.
    if (!TryEncodeDate(a, m, d, fecha))
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida para el filtro").arg(texto));
    return iso(fecha);
}

// The added columns feed later steps: cant_imp is tested by SentenciaComprobantes, and di_img_typ
// and dest_imp_tal are read by CargarComprobante. For client '000000' aut_de comes from gva38, for
// the others from gva14.
QString TAdministraCompElectCL_Imprimir::SelectVentas()
{
    return TAdministraCompElectCL::SelectVentas() + QStringLiteral(", ") +
           QStringLiteral(" CASE gva12.cod_client WHEN '000000' then gva38.aut_de ELSE gva14.aut_de END aut_de,"
                          " gva12.cod_vended, gva43.di_img_typ, gva43.destino dest_imp_tal, gva12.cant_imp ");
}

// Adds the same five columns in the same order as SelectVentas (aut_de, cod_vended, di_img_typ,
// dest_imp_tal, cant_imp), because a UNION pairs columns by position. A new column must go into
// both methods and both branches here.
QString TAdministraCompElectCL_Imprimir::SelectDespachos(bool Clientes)
{
    QString s = TAdministraCompElectCL::SelectDespachos(Clientes) + QStringLiteral(", ");
    if (Clientes) {
        const QString cliente = EsDulan() ? QStringLiteral("tra84.cod_client") : QStringLiteral("sta14.cod_pro_cl");
        s += QStringLiteral(" CASE %1 WHEN '000000' then gva38.aut_de ELSE gva14.aut_de END aut_de,"
                            " '' AS cod_vended, gva43.di_img_typ, gva43.destino dest_imp_tal, ")
                 .arg(cliente);
    } else {
        // This branch has no customer to look up, so aut_de is a constant 0 cast to BIT. The
        // explicit collation settles which one the UNION uses for the text columns taken from
        // cpa56; columns with differing collations could otherwise make the server refuse the
        // statement.
        s += QStringLiteral(" CAST(0 AS BIT) aut_de, '' AS cod_vended, cpa56.di_img_typ collate Latin1_General_BIN,"
                            " cpa56.destino collate Latin1_General_BIN dest_imp_tal, ");
    }
    s += EsDulan() ? QStringLiteral("tra84de.cant_imp ") : QStringLiteral("sta14de.cant_imp ");
    return s;
}

// The user's filters are added to the base conditions only when there are some, so that no empty
// condition enters the text.
QString TAdministraCompElectCL_Imprimir::WhereVentas()
{
    QString w = TAdministraCompElectCL::WhereVentas();
    const QString filtros = WhereFiltrosVentas();
    if (!filtros.trimmed().isEmpty())
        AgregarCondicion(w, filtros.trimmed());
    return w;
}

QString TAdministraCompElectCL_Imprimir::WhereDespachos(bool Clientes)
{
    QString w = TAdministraCompElectCL::WhereDespachos(Clientes);
    const QString filtros = WhereFiltrosDespachos();
    if (!filtros.trimmed().isEmpty())
        AgregarCondicion(w, filtros.trimmed());
    return w;
}

// Sets the state flags before the base class turns them into a condition, so whatever a caller
// chose earlier is overwritten, and the new values remain after the call.
QString TAdministraCompElectCL_Imprimir::WhereEstados()
{
    SetAceptado_SII(true);
    SetAceptado_Rep_SII(true);
    SetPendiente_SII(false);
    SetEnviado_SII(false);
    SetRechazado_SII(false);
    return TAdministraCompElectCL::WhereEstados();
}

QString TAdministraCompElectCL_Imprimir::SentenciaComprobantes()
{
    // The sales query is wrapped as a derived table so that this condition can name its result
    // columns, aliases included, without knowing the tables behind them.
    QString w = QStringLiteral("(( (destino_de in ('P', 'A')) or (imp_de_tal = 1)) )");
    AgregarCondicion(w, QStringLiteral(" cant_imp = 0 "));
    QString s = QStringLiteral("SELECT * FROM (") + SentenciaVentas() + QStringLiteral(") Comp WHERE ") + w;
    // The dispatch queries are not wrapped: their condition is added to the text of the query
    // itself. The destination test applied to sales is not applied to them.
    QString d = SentenciaDespachos(true);
    AgregarCondicion(d, QStringLiteral(" cant_imp = 0 "));
    s += QStringLiteral(" UNION ") + d;
    // When EsDulan holds, only the customer dispatches are joined to the sales.
    if (!EsDulan()) {
        QString p = SentenciaDespachos(false);
        AgregarCondicion(p, QStringLiteral(" cant_imp = 0 "));
        s += QStringLiteral(" UNION ") + p;
    }
    return s;
}

std::unique_ptr<TComprobante> TAdministraCompElectCL_Imprimir::NuevoComprobante()
{
    return Preparado(std::make_unique<TCompIMP>(FdstConsulta));
}

// The base class fills the common data from the current row, and its refusal ends the load. The
// cast lets descendants whose NuevoComprobante creates another item type use this method: such
// items simply skip the printing fields.
bool TAdministraCompElectCL_Imprimir::CargarComprobante(TComprobante& Comprobante)
{
    if (!TAdministraCompElectCL::CargarComprobante(Comprobante))
        return false;
    if (auto* imp = dynamic_cast<TCompIMP*>(&Comprobante)) {
        imp->Imagen_FileName = mdstComprobantes->FieldByName(QStringLiteral("DI_IMG_TYP"))->AsString();
        imp->DestImpresion = mdstComprobantes->FieldByName(QStringLiteral("DEST_IMP_TAL"))->AsString();
    }
    return true;
}

void TAdministraCompElectCL_Imprimir::Enviar(TComprobantes& AComprobantes)
{
    // The run's journal of deliveries under way, on a connection of its own opened at the first delivery.
    std::unique_ptr<TEntregasEnCurso> diario;
    for (TComprobante* item : AComprobantes.Comprobantes()) {
        if (auto* imp = dynamic_cast<TCompIMP*>(item)) {
            // One journal serves all the items of the run. It is created outside the try below, so
            // a failure to open it ends the run instead of being noted against one document.
            if (!diario)
                diario = std::make_unique<TEntregasEnCurso>(Conexion().ConnectionString());
            imp->SetEntregasEnCurso(diario.get());
        }
        // The items outlive the journal, which dies with this method, so each one drops its
        // pointer as its turn ends, also when the exception below is rethrown.
        AlSalir sinDiario([item] {
            if (auto* imp = dynamic_cast<TCompIMP*>(item))
                imp->SetEntregasEnCurso(nullptr);
        });
        QString falla;
        // A failure of one document is turned into text and the loop goes on with the next; only a
        // database failure leaves the loop.
        try {
            item->Enviar();
        } catch (const Exception& e) {
            // Without the database no document can be claimed nor written back: the run stops here, and the next one
            // takes up what is pending (what may have left stays recorded in the journal).
            if (EsFallaDeBaseDeDatos(e))
                throw;
            falla = e.Message();
        } catch (const std::exception& e) {
            falla = QString::fromLocal8Bit(e.what());
        }
        if (!falla.isNull()) {
            // The line names the document at its head: the failure's own words do not name it again.
            falla.replace(u' ' + item->TComp().trimmed() + u' ' + item->NComp().trimmed(), QString());
            const QString linea =
                item->DescDocDte() + QStringLiteral(" - ") + item->NComp() + QStringLiteral(": ") + falla;
            ListaResultados().append(linea);
            ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL_Imprimir.Enviar: ") + linea);
        }
        // What happened counts, also for an item that failed afterwards.
        if (const auto* imp = dynamic_cast<const TCompIMP*>(item)) {
            if (imp->DTEImpreso)
                ++FImpresos;
            if (imp->MailEnviado)
                ++FMails;
        }
    }
}

// The counters start from zero on each run and reach the summary on both ways out, so a run that
// breaks off still reports what it had already printed and mailed. The exception itself goes on to
// the caller.
void TAdministraCompElectCL_Imprimir::EnviarRecibir(bool RefrescarDocumentos, int Reintentos)
{
    // The customers' files a killed run left in its private folder go before this run writes its own.
    LimpiarCarpetasImpresionAbandonadas();
    FImpresos = 0;
    FMails = 0;
    const auto contar = [this] {
        if (FResumenDTE) {
            FResumenDTE->SetDTEImpresos(FImpresos);
            FResumenDTE->SetMailsEnviados(FMails);
        }
    };
    try {
        TAdministraCompElectCL::EnviarRecibir(RefrescarDocumentos, Reintentos);
    } catch (...) {
        contar();
        throw;
    }
    contar();
}

// Each value enters the SQL by the route its type needs: text through SqlQuoted, the book number
// through SoloNumero, dates through FechaFiltro. Client 000123 from 5/3/2024 gives
// gva12.cod_client = '000123' and gva12.fecha_emis >= '20240305'. With nothing to filter the
// result is empty, which WhereVentas checks for.
QString TAdministraCompElectCL_Imprimir::WhereFiltrosVentas()
{
    const QString t = QStringLiteral("gva12");
    QString w;
    if (TieneValor(FFiltro_Cli))
        AgregarCondicion(w, u' ' + t + QStringLiteral(".cod_client = ") + SqlQuoted(FFiltro_Cli.ToString()));
    if (TieneValor(FFiltro_Vendedor))
        AgregarCondicion(w, u' ' + t + QStringLiteral(".cod_vended = ") + SqlQuoted(FFiltro_Vendedor.ToString()));
    if (TieneValor(FFiltro_Talonario))
        AgregarCondicion(w, u' ' + t + QStringLiteral(".talonario = ") + SoloNumero(FFiltro_Talonario));
    if (TieneValor(FFiltro_FechaDesde))
        AgregarCondicion(w, u' ' + t + QStringLiteral(".fecha_emis >= ") + FechaFiltro(FFiltro_FechaDesde));
    if (TieneValor(FFiltro_FechaHasta))
        AgregarCondicion(w, u' ' + t + QStringLiteral(".fecha_emis <= ") + FechaFiltro(FFiltro_FechaHasta));
    const QString comp = FiltrosComprobante(t);
    if (!comp.trimmed().isEmpty())
        AgregarCondicion(w, comp.trimmed());
    return w;
}

// The same filters for dispatches, with the table, client column and date column chosen by
// EsDulan. The FFiltro_Vendedor filter has no counterpart here, as SelectDespachos returns
// cod_vended as ''.
QString TAdministraCompElectCL_Imprimir::WhereFiltrosDespachos()
{
    const QString t = EsDulan() ? QStringLiteral("TRA84") : QStringLiteral("sta14");
    const QString cliente = EsDulan() ? QStringLiteral(".cod_client = ") : QStringLiteral(".cod_pro_cl = ");
    const QString fecha = EsDulan() ? QStringLiteral(".fecha") : QStringLiteral(".fecha_mov");
    QString w;
    if (TieneValor(FFiltro_Talonario))
        AgregarCondicion(w, u' ' + t + QStringLiteral(".talonario = ") + SoloNumero(FFiltro_Talonario));
    if (TieneValor(FFiltro_Cli))
        AgregarCondicion(w, u' ' + t + cliente + SqlQuoted(FFiltro_Cli.ToString()));
    if (TieneValor(FFiltro_FechaDesde))
        AgregarCondicion(w, u' ' + t + fecha + QStringLiteral(" >= ") + FechaFiltro(FFiltro_FechaDesde));
    if (TieneValor(FFiltro_FechaHasta))
        AgregarCondicion(w, u' ' + t + fecha + QStringLiteral(" <= ") + FechaFiltro(FFiltro_FechaHasta));
    const QString comp = FiltrosComprobante(t);
    if (!comp.trimmed().isEmpty())
        AgregarCondicion(w, comp.trimmed());
    return w;
}

// Returns the parsed number written out again, not the original text: " 0012 " becomes 12, while
// "12a" or an empty value raises.
QString TAdministraCompElectCL_Imprimir::SoloNumero(const Variant& v)
{
    // The book number goes into the text unquoted: only as a number.
    bool esNumero = false;
    const qlonglong n = v.ToString().trimmed().toLongLong(&esNumero);
    if (!esNumero)
        throw Exception(QStringLiteral("El talonario \"%1\" no es un número.").arg(v.ToString()));
    return QString::number(n);
}

// Besides answering whether the document is listed, a successful search leaves its row current,
// and that is the row CargarComprobante reads next.
bool TAdministraCompElectCL_Imprimir::UbicarComprobante(const QString& TComp, const QString& NComp)
{
    return mdstComprobantes->Locate(QStringLiteral("T_COMP;N_COMP"),
                                    Variant(QList<Variant>{Variant(TComp), Variant(NComp)}));
}

// Returns an empty name when the document is not in the list, the item created is not a TCompIMP
// or its data cannot be loaded. Failures while emitting are not caught here, unlike in Enviar, and
// reach the caller.
QString TAdministraCompElectCL_Imprimir::ConsultarPDF(const QString& TComp, const QString& NComp)
{
    ListaResultados().clear();
    if (!UbicarComprobante(TComp, NComp))
        return QString();
    ConsultarFolios();
    std::unique_ptr<TComprobante> c = NuevoComprobante();
    auto* imp = dynamic_cast<TCompIMP*>(c.get());
    if (!imp || !CargarComprobante(*c))
        return QString();
    imp->EmitirComprobante(tdiPDF);
    return imp->PDF_FileName();
}

// Replaces the flag-based condition with a fixed one; the base method is not called, so the state
// flags are neither read nor changed.
QString TAdministraCompElectCL_ImprimirEstadoEnviado::WhereEstados() { return QStringLiteral("Estado_DE in ('S')"); }
