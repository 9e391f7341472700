#include "books/uEstadosPorConocer.h"

#include "dte/model/uRevisionDocumento.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <cmath>
#include <utility>

QString SQLBoletaSinEnviar(const QString& Tabla, const QString& ColumnaEstado, const QString& EtapaBoleta)
{
    // ISNULL is needed because in SQL a NULL compared with <> is not true, which would drop
    // receipts with no ESTADO. The outer parentheses let the caller join the condition with
    // others.
    QString s = QStringLiteral("(") + Tabla + QStringLiteral(".T_DOC_DTE IN ('39', '41') AND ") + Tabla +
                QStringLiteral(".DOC_ELECTR = 1 AND ISNULL(") + Tabla + QStringLiteral(".ESTADO, '') <> 'ANU' AND ") +
                SQLEstadoSinEnviar(ColumnaEstado);
    if (!EtapaBoleta.isEmpty())
        s += QStringLiteral(" AND ") + SQLBoletaEnEtapaDeEnvio(Tabla, EtapaBoleta);
    return s + u')';
}

QString SQLCafPorConocer(const QString& ColumnaTipo, const QString& ColumnaCaf, const QString& ColumnaVencimiento)
{
    // The order of the branches decides: a missing authorisation gives 1 even for types 39, 41 and
    // 52, which otherwise give 0 before any expiry is looked at.
    QString s = QStringLiteral("CASE WHEN ") + ColumnaCaf + QStringLiteral(" IS NULL THEN 1 WHEN ") + ColumnaTipo +
                QStringLiteral(" IN ('39', '41', '52') THEN 0");
    // The date must be later than today. For a type 33 document with its authorisation, an expiry
    // of tomorrow gives 0, while today's date or a NULL gives 2.
    if (!ColumnaVencimiento.isEmpty())
        s += QStringLiteral(" WHEN ") + ColumnaVencimiento + QStringLiteral(" IS NOT NULL AND ") + ColumnaVencimiento +
             QStringLiteral(" > CAST(GETDATE() AS DATE) THEN 0 ELSE 2");
    else
        s += QStringLiteral(" ELSE 0");
    return s + QStringLiteral(" END");
}

QString SQLEstadoPorConocer(const QString& ColumnaEstado, const QString& SeEnvia)
{
    QString sinEnviar = SQLEstadoSinEnviar(ColumnaEstado);
    // SeEnvia limits only the never-sent part; a document already sent waits whatever SeEnvia
    // says. It is inserted as given, so a condition with an OR at its top level must bring its own
    // parentheses.
    if (!SeEnvia.trimmed().isEmpty())
        sinEnviar = QStringLiteral("(") + sinEnviar + QStringLiteral(" AND ") + SeEnvia + QStringLiteral(")");
    return QStringLiteral("(") + ColumnaEstado + QStringLiteral(" = '") + TextoEstadoDE(TEstadoDE::Enviado) +
           QStringLiteral("' OR ") + sinEnviar + QStringLiteral(")");
}

QString SQLDocumentoPorConocer(const QString& LeeEstado, const QString& ColumnaEstado, const QString& SeEnvia)
{
    return QStringLiteral("(") + LeeEstado + QStringLiteral(" AND ") + SQLEstadoPorConocer(ColumnaEstado, SeEnvia) +
           QStringLiteral(")");
}

QStringList MotivosSinEnviar(int TipoDte, bool LeeCliente, const QString& RutCliente, const QString& RazonSocial,
                             TCafPorConocer Caf)
{
    // The send road's own check first: such a document is never signed whatever its authorisation.
    QStringList motivos;
    if (LeeCliente)
        motivos = MotivosRechazoDocumentoEnvio(RutCliente, RazonSocial, TipoDte);
    // Added after the data reasons, so a document can show both kinds. Desconocido adds nothing.
    if (Caf == TCafPorConocer::SinCaf)
        motivos << QStringLiteral("no tiene asociada una autorización de folios (CAF): cárguela en su talonario");
    else if (Caf == TCafPorConocer::Vencido)
        motivos << QStringLiteral("la autorización de folios (CAF) de su talonario está vencida");
    return motivos;
}

QString TextoDocumentoPorConocer(const TDocumentoPorConocer& Documento)
{
    return Documento.TComp + u' ' + Documento.NComp + QStringLiteral(" (") + Documento.TipoDTE + u')';
}

QString TextoDocumentoConEstado(const TDocumentoPorConocer& Documento)
{
    // A sent document waits only for its answer, so any Motivos it holds are not shown.
    if (Documento.Enviado)
        return TextoDocumentoPorConocer(Documento) + QStringLiteral(": enviado al SII, sin estado aún");
    QString texto = TextoDocumentoPorConocer(Documento) + QStringLiteral(": no enviado al SII");
    if (!Documento.Motivos.isEmpty())
        texto += QStringLiteral(" (") + Documento.Motivos.join(QStringLiteral(", ")) + u')';
    return texto;
}

// Stops at the first document never sent. An empty list counts as all sent.
bool TodosEnviados(const std::vector<TDocumentoPorConocer>& Documentos)
{
    for (const TDocumentoPorConocer& d : Documentos)
        if (!d.Enviado)
            return false;
    return true;
}

QString ListaDocumentosPorConocer(const std::vector<TDocumentoPorConocer>& Documentos, int Maximo)
{
    // Decided over the whole list, not just the part named: if the only unsent document comes
    // after the first Maximo, the named ones still show their state.
    const bool conEstado = !TodosEnviados(Documentos);
    QStringList textos;
    for (const TDocumentoPorConocer& d : Documentos) {
        if (textos.size() == Maximo)
            break;
        textos << (conEstado ? TextoDocumentoConEstado(d) : TextoDocumentoPorConocer(d));
    }
    QString lista = textos.join(QStringLiteral("; "));
    // With 23 documents and a Maximo of 20, twenty are named and " y 3 más" follows. With a Maximo
    // of 0 only the count remains.
    const int resto = static_cast<int>(Documentos.size()) - static_cast<int>(textos.size());
    if (resto > 0)
        lista += QStringLiteral(" y %1 más").arg(resto);
    return lista;
}

std::vector<TDocumentoPorConocer> DocumentosPorConocer(db::Connection& Conexion, const QString& Sql)
{
    std::vector<TDocumentoPorConocer> documentos;
    // An empty statement means nothing to wait for, and the connection is not used.
    if (Sql.isEmpty())
        return documentos;
    for (auto rs = Conexion.OpenRecordset(Sql); !rs->Eof(); rs->MoveNext()) {
        TDocumentoPorConocer d;
        d.TComp = rs->Fields(0).Value().ToString().trimmed();
        d.NComp = rs->Fields(1).Value().ToString().trimmed();
        d.TipoDTE = rs->Fields(2).Value().ToString().trimmed();
        // floor drops the time of day, so Fecha holds whole days; a NULL date becomes 0.
        d.Fecha = rs->Fields(3).Value().IsClear() ? TDateTime(0) : std::floor(rs->Fields(3).Value().ToDateTime());
        const int columnas = rs->FieldCount();
        // Optional columns are recognised only by how many there are, so a statement that wants a
        // later one must also select those before it. Without the state column Enviado keeps its
        // default of true and no reasons are looked for.
        if (columnas > 4) {
            const Variant estado = rs->Fields(4).Value();
            d.Enviado = !estado.IsClear() && EstadoDEDesdeTexto(estado.ToString().trimmed()) == TEstadoDE::Enviado;
        }
        // A missing electronic-data row replaces every other reason, since neither the customer's
        // data nor the authorisation is examined then.
        if (!d.Enviado && columnas > 8 && !rs->Fields(8).Value().IsClear() && rs->Fields(8).Value().ToInt() == 1) {
            d.Motivos << MotivoSinRegistroElectronico;
        } else if (!d.Enviado) {
            const bool cliente = columnas > 6;
            const int caf = columnas > 7 && !rs->Fields(7).Value().IsClear() ? rs->Fields(7).Value().ToInt() : 0;
            // The codes 1 and 2 are those SQLCafPorConocer produces; a NULL, a 0 or an absent
            // column becomes Desconocido. A change to the codes must be made in both places.
            d.Motivos = MotivosSinEnviar(CodigoTipoDTE(d.TipoDTE), cliente,
                                         cliente ? rs->Fields(5).Value().ToString() : QString(),
                                         cliente ? rs->Fields(6).Value().ToString() : QString(),
                                         caf == 1   ? TCafPorConocer::SinCaf
                                         : caf == 2 ? TCafPorConocer::Vencido
                                                    : TCafPorConocer::Desconocido);
        }
        documentos.push_back(std::move(d));
    }
    return documentos;
}

QString MensajeLibroPorConocer(const std::vector<TDocumentoPorConocer>& Documentos)
{
    // The list is inserted last because each arg call searches the text again for markers, and a
    // percent sign in a document's number could otherwise be taken for one.
    if (!TodosEnviados(Documentos))
        return QStringLiteral("No se generó el libro: %1 documento(s) del período aún no tienen un estado final del "
                              "SII: %2. El libro los dejaría fuera. Resuelva lo indicado, envíelos y consulte su "
                              "estado (Enviar y recibir información del SII) y genere el libro de nuevo.")
            .arg(Documentos.size())
            .arg(ListaDocumentosPorConocer(Documentos));
    return QStringLiteral("No se generó el libro: %1 documento(s) del período fueron enviados al SII y aún no se "
                          "conoce su estado: %2. El libro los dejaría fuera. Consulte su estado (Enviar y recibir "
                          "información del SII) y genere el libro de nuevo.")
        .arg(Documentos.size())
        .arg(ListaDocumentosPorConocer(Documentos));
}

// Chooses its wording as MensajeLibroPorConocer does, but names the day, so a run over several
// days can report each on its own line.
QString LineaReportePorConocer(TDateTime Dia, const std::vector<TDocumentoPorConocer>& Documentos)
{
    if (!TodosEnviados(Documentos))
        return QStringLiteral("Reporte del %1: no se generó, porque %2 documento(s) del día aún no tienen un estado "
                              "final del SII: %3. Resuelva lo indicado, envíelos y consulte su estado (Enviar y "
                              "recibir información del SII) y genere de nuevo.")
            .arg(FormatDateTime(QStringLiteral("dd/mm/yyyy"), Dia))
            .arg(Documentos.size())
            .arg(ListaDocumentosPorConocer(Documentos));
    return QStringLiteral("Reporte del %1: no se generó, porque %2 documento(s) del día fueron enviados al SII y aún "
                          "no se conoce su estado: %3. Consulte su estado (Enviar y recibir información del SII) y "
                          "genere de nuevo.")
        .arg(FormatDateTime(QStringLiteral("dd/mm/yyyy"), Dia))
        .arg(Documentos.size())
        .arg(ListaDocumentosPorConocer(Documentos));
}

// The base class is initialised before the member, so the message is built while the parameter
// still holds its documents; only then is the list moved into FDocumentos.
EEstadosPorConocer::EEstadosPorConocer(std::vector<TDocumentoPorConocer> Documentos)
    : Exception(MensajeLibroPorConocer(Documentos)), FDocumentos(std::move(Documentos))
{}
