#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/sending/uEnviosEnCurso.h"
#include "data/uTransaccion.h"
#include "dte/model/uTiposDTE.h"

#include "data/uDataSetUtils.h"
#include "dte/xml/uDTEXMLUtil.h"
#include "dte/model/uSIIReglas.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/DateTime.h"

#include <QHash>
#include <QMap>

#include <cmath>

namespace {

QString q(const QString& v) { return db::SqlQuoted(v); }

// A text bound to a "?" marker.
db::Parameter Texto(const QString& v)
{
    db::Parameter p;
    p.Value = v;
    return p;
}

// An amount in the DTE number form: "." decimals, no grouping.
QString n(double v) { return TDTEXMLUtil::FloatToXmlString(v); }

// Runs `Cuerpo` in a transaction of its own unless the caller already holds one on the connection; any failure
// rolls it back before going on. A connection that was lost cannot roll back: the server drops the transaction.
template <typename F> void EnTransaccion(db::Connection& c, F&& Cuerpo)
{
    TTransaccion t(c, QStringLiteral("TCompSII"));
    Cuerpo();
    t.Confirmar();
}

double Redondeo2(double v) { return std::round(v * 100.0) / 100.0; }

// The single VAT line below code 11 takes the DTE's VAT (and taxed amount) when it is the document's only one and
// says another amount.
bool CorrigeLineaIVA(int Registros, const Variant& Importe, double IVA)
{
    return Registros == 1 && !Importe.IsClear() && Redondeo2(Importe.ToDouble()) != Redondeo2(IVA);
}

// The instalments follow the DTE's total: a single one takes it, the last of several takes the difference.
enum class TAjusteCuotas { Ninguno, Unica, Ultima };
TAjusteCuotas AjusteCuotas(int Cuotas, const Variant& Suma, double Total, double& Diferencia)
{
    const double suma = Suma.IsClear() ? 0 : Redondeo2(Suma.ToDouble());
    Diferencia = Redondeo2(Total - suma);
    if (suma == Redondeo2(Total))
        return TAjusteCuotas::Ninguno;
    if (Cuotas == 1)
        return TAjusteCuotas::Unica;
    return Cuotas > 1 ? TAjusteCuotas::Ultima : TAjusteCuotas::Ninguno;
}

// The rows of a set-based statement are found through the table's key, as literals of its own type: joined on the
// table of values alone (whose columns are of another type) the server would read the whole table for every
// statement.
QString CondicionConjunto(const QString& Tabla, const QString& TComp, const QStringList& NComps)
{
    return QStringLiteral(" WHERE ") + Tabla + QStringLiteral(".t_comp = ") + q(TComp) + QStringLiteral(" AND ") +
           Tabla + QStringLiteral(".n_comp IN (") + NComps.join(QStringLiteral(", ")) + QStringLiteral(") AND ") +
           Tabla + QStringLiteral(".t_comp = v.t_comp AND ") + Tabla + QStringLiteral(".n_comp = v.n_comp");
}

}  // namespace

QString HuellaTexto(const QByteArray& Utf8) { return DigestBytes(Utf8); }

namespace {

// Documents per statement that carries their texts as parameters (two each: the PostgreSQL driver fails with some
// more than 1,000 in one statement). The statements whose values are literals take the whole envelope.
constexpr size_t PorSentencia = 200;

// Runs a set-based statement that must write exactly Filas rows.
void EjecutarConjunto(db::Connection& c, const QString& Sql, qsizetype Filas)
{
    if (Filas > 0 && c.Execute(Sql) != Filas)
        throw Exception(QStringLiteral("Los datos fueron modificados por otro usuario."));
}

// The taxed amount and VAT of receipts of one kind from a table of values (elsewhere than on PostgreSQL), in one
// statement whose values are literals.
void CorregirGravadoConjunto(db::Connection& c, const QString& TComp, const std::vector<TCompSII*>& delTipo)
{
    QStringList filas, parte;
    for (size_t j = 0; j < delTipo.size(); ++j) {
        parte << q(delTipo[j]->NComp());
        filas << u'(' + q(delTipo[j]->TComp()) + QStringLiteral(", ") + parte.last() + QStringLiteral(", ") +
                     n(delTipo[j]->MontoGravado()) + QStringLiteral(", ") + n(delTipo[j]->MontoIVA()) + u')';
    }
    const qint64 escritas =
        c.Execute(QStringLiteral("UPDATE GVA12 SET IMPORTE_GR = v.importe_gr, IMPORTE_IV = "
                                 "v.importe_iv FROM (VALUES ") +
                  filas.join(QStringLiteral(", ")) + QStringLiteral(") AS v (t_comp, n_comp, importe_gr, importe_iv)") +
                  CondicionConjunto(QStringLiteral("GVA12"), TComp, parte));
    if (escritas != parte.size())
        throw Exception(QStringLiteral("Los datos fueron modificados por otro usuario."));
}

// On PostgreSQL the set-based statements of an envelope take its documents' keys and values as arrays, one parameter
// each (PgArray): their text is the same whatever the number of documents, so it is neither rewritten nor parsed and
// planned with hundreds of literals for each envelope. A row is found through the table's key, the keys cast to the
// key's own type.
db::Parameter PgArray(const QStringList& Valores) { return Texto(db::PgArrayLiteral(Valores)); }

db::ProceduralBatch SentenciaPg(const char* Nombre, const QString& Texto)
{
    return db::ProceduralBatch{QString::fromLatin1(Nombre), QString(), Texto};
}

// The same as EjecutarConjunto, for such a statement.
void EjecutarConjuntoPg(db::Connection& c, const db::ProceduralBatch& Sentencia, const QList<db::Parameter>& Valores,
                        qsizetype Filas)
{
    if (Filas > 0 && c.Execute(Sentencia, Valores) != Filas)
        throw Exception(QStringLiteral("Los datos fueron modificados por otro usuario."));
}

// The state, track id and send date of an envelope's documents of one kind in Tabla, with each one's stamp and DTE
// copied from its upload record where the record holds exactly the item's texts (the SHA-256 of their UTF-8 bytes
// compared; each record found through its key, the row's). Returns the rows written.
qint64 EscribirDesdeRegistroPg(db::Connection& c, const QString& Tabla, const QString& TComp, const QString& Track,
                               const QString& Estado, const std::vector<TCompSII*>& Docs)
{
    QStringList claves, timbres, comps;
    claves.reserve(qsizetype(Docs.size()));
    timbres.reserve(qsizetype(Docs.size()));
    comps.reserve(qsizetype(Docs.size()));
    for (const TCompSII* d : Docs) {
        claves << d->NComp();
        // Worked out while the envelope was uploaded, where the road gave them.
        timbres << (d->HuellaTimbreUtf8().isEmpty() ? HuellaTexto(d->XmlTimbreUtf8()) : d->HuellaTimbreUtf8());
        comps << (d->HuellaCompUtf8().isEmpty() ? HuellaTexto(d->XmlCompUtf8()) : d->HuellaCompUtf8());
    }
    const QString sql =
        QStringLiteral(
            "UPDATE %1 SET mo_rechazo = '', estado_de = ?, n_env_sii = ?, fe_env_sii = ?, xml_res_si = '', "
            "xml_timbre = r.xml_timbre, xml_comp = r.xml_comp "
            "FROM unnest(CAST(? AS text[]), CAST(? AS text[]), CAST(? AS text[])) AS v (n_comp, huella_timbre, "
            "huella_comp), OVLN_ENVIO_EN_CURSO r "
            "WHERE %1.t_comp = CAST(? AS bpchar) AND %1.n_comp = CAST(v.n_comp AS bpchar) AND r.t_comp = %1.t_comp "
            "AND r.n_comp = %1.n_comp AND encode(sha256(convert_to(r.xml_timbre, 'UTF8')), 'hex') = v.huella_timbre "
            "AND encode(sha256(convert_to(r.xml_comp, 'UTF8')), 'hex') = v.huella_comp")
            .arg(Tabla);
    db::Parameter fecha;
    fecha.Value = Variant::FromDateTime(Date());
    return c.Execute(
        SentenciaPg("TCompSII.EnviadosDesdeRegistro", sql),
        {Texto(Estado), Texto(Track), fecha, PgArray(claves), PgArray(timbres), PgArray(comps), Texto(TComp)});
}

}  // namespace

TCompSII::TCompSII(TCustomADODataSet* dstConsulta) : TComprobante(dstConsulta) {}

QString TCompSII::SentenciaUpdate()
{
    if (TipoComprobanteDespachos())
        return EsDulan() ? QStringLiteral("SET DATEFORMAT dmy; UPDATE tra84DE SET ")
                         : QStringLiteral("SET DATEFORMAT dmy; UPDATE sta14DE SET ");
    return TComprobante::SentenciaUpdate();
}

QString TCompSII::TablaDE() const
{
    if (TipoComprobanteDespachos())
        return EsDulan() ? QStringLiteral(" TRA84DE ") : QStringLiteral(" sta14DE ");
    return QStringLiteral(" gva12DE ");
}

bool TCompSII::EstadoPosibleEnviar()
{
    const TEstadoDE e = EstadoDEDesdeTexto(EstadoDe());
    return e == TEstadoDE::Pendiente || e == TEstadoDE::Rechazado;
}

bool TCompSII::EstadoPosibleRecibir() { return EstadoDEDesdeTexto(EstadoDe()) == TEstadoDE::Enviado; }

void TCompSII::Enviar()
{
    if (NroEnvSII().trimmed().isEmpty() && !FDatosEnvio) {
        // Nothing of this send reached the item: writing would store whatever a later read loads, not what was
        // (not) sent.
        ManagedLog().Write(
            ltAudit,
            QStringLiteral("TCompSII.Enviar: %1 %2 sin datos del envío, no se actualiza").arg(TComp(), NComp()));
        return;
    }
    if (!NroEnvSII().trimmed().isEmpty())
        SetEstadoDe(QStringLiteral("S"));
    ActualizarEstado(TextoEstadoDE(TEstadoDE::Enviado), false);
}

void TCompSII::Recibir()
{
    if (FConsultaFallida) {
        ManagedLog().Write(
            ltAudit,
            QStringLiteral("TCompSII.Recibir: %1 %2 sin respuesta del SII, no se actualiza").arg(TComp(), NComp()));
        return;
    }
    ActualizarEstado(EstadoDe(), false);
}

QString TCompSII::Hoy() const { return FormatDateTime(QStringLiteral("dd/mm/yyyy"), Now()); }

QStringList TCompSII::SentenciasEstado(const QString& Estado)
{
    const QString H = SentenciaUpdate();
    const QString W = SentenciaWhere();
    const TEstadoDE e = EstadoDEDesdeTexto(Estado);
    if (e == TEstadoDE::Enviado) {
        QStringList asignaciones;
        const QString track = NroEnvSII().trimmed();
        if (!track.isEmpty()) {
            if (!EsTrackIdValido(track))
                throw Exception(QStringLiteral("El número de envío del SII no es válido: \"%1\".").arg(track));
            asignaciones << QStringLiteral("         mo_rechazo = ") + q(QString())
                         << QStringLiteral("         estado_de  = ") + q(TextoEstadoDE(TEstadoDE::Enviado))
                         << QStringLiteral("         n_env_sii  = ") + q(track)
                         << QStringLiteral("         fe_env_sii = ") + q(Hoy())
                         << QStringLiteral("         xml_res_si = ") + q(QString());
        }
        // Only what the send road handed over is stored: a stamp or DTE read back from the row (or rebuilt as the
        // customer copy) never replaces the stored one.
        if (FDatosEnvio)
            asignaciones << QStringLiteral("         xml_timbre = ") + q(XmlTimbreTexto())
                         << QStringLiteral("         xml_comp   = ") + q(XmlCompTexto());
        if (asignaciones.isEmpty())
            return {};
        return {H + asignaciones.join(QStringLiteral(", ")) + W};
    }
    // The track id of a copy refused as a repeat gives way to the accepted copy's (none when it is not known).
    const QString envio = FEnvioRepetido && (e == TEstadoDE::Aceptado || e == TEstadoDE::AceptadoConReparos)
                              ? QStringLiteral(" n_env_sii  = ") +
                                    (FTrackIdAceptado.isEmpty() ? QStringLiteral("NULL") : q(FTrackIdAceptado)) +
                                    QStringLiteral(", ")
                              : QString();
    if (e == TEstadoDE::Aceptado)
        return {H + envio + QStringLiteral(" estado_de  = ") + q(TextoEstadoDE(TEstadoDE::Aceptado)) +
                QStringLiteral(", ") + QStringLiteral(" fe_res_sii = ") + q(Hoy()) + QStringLiteral(", ") +
                QStringLiteral(" xml_res_si = ") + q(XmlResSII()) + QStringLiteral(", ") +
                QStringLiteral(" mo_rechazo = ") + q(QString()) + W};
    if (e == TEstadoDE::AceptadoConReparos || e == TEstadoDE::Rechazado)
        return {H + envio + QStringLiteral(" estado_de  = ") + q(Estado) + QStringLiteral(", ") +
                QStringLiteral(" fe_res_sii  = ") + q(Hoy()) + QStringLiteral(", ") + QStringLiteral(" xml_res_si = ") +
                q(XmlResSII()) + QStringLiteral(", ") + QStringLiteral(" mo_rechazo = ") + q(MotivoRechSII()) + W};
    if (e == TEstadoDE::SinCambio || e == TEstadoDE::ConReparos)
        return {H + QStringLiteral(" fe_res_sii = ") + q(Hoy()) + QStringLiteral(", ") +
                QStringLiteral(" xml_res_si = ") + q(XmlResSII()) + QStringLiteral(", ") +
                QStringLiteral(" mo_rechazo = ") + q(QString()) + W};
    if (e == TEstadoDE::Vacio)
        return {H + QStringLiteral(" xml_res_si = ") + q(XmlResSII()) + QStringLiteral(", ") +
                QStringLiteral(" mo_rechazo = ") + q(MotivoRechSII()) + W};
    return {};
}

void TCompSII::ActualizarEstado(const QString& Estado, bool EstadoPorDesc)
{
    Q_UNUSED(EstadoPorDesc);
    ManagedLog().Write(ltStart, QStringLiteral("TCompSII.ActualizarEstado"));
    ManagedLog().Write(ltAudit, QStringLiteral("DTE: %1 - %2").arg(TComp(), NComp()));
    ManagedLog().Write(ltAudit, QStringLiteral("Estado: %1").arg(Estado));
    switch (EstadoDEDesdeTexto(Estado)) {
    case TEstadoDE::Enviado:
        EstadoSIIEnviado();
        break;
    case TEstadoDE::Aceptado:
        EstadoSIIAceptado();
        break;
    case TEstadoDE::AceptadoConReparos:
        EstadoSIIReparo();
        break;
    case TEstadoDE::Rechazado:
        EstadoSIIRechazado();
        break;
    case TEstadoDE::SinCambio:
    case TEstadoDE::ConReparos:
        EstadoSIIEnviadoSinRespDelSII();
        break;
    case TEstadoDE::Vacio:
        EstadoSIIEspera();
        break;
    case TEstadoDE::Pendiente:
    case TEstadoDE::Otro:
        break;
    }
    ManagedLog().Write(ltDown, QStringLiteral("TCompSII.ActualizarEstado"));
}

void TCompSII::Ejecutar(const QString& Nombre, const QStringList& Sentencias)
{
    ManagedLog().Write(ltStart, Nombre);
    ManagedLog().Write(ltAudit, QStringLiteral("XML Resp. SII: %1").arg(XmlResSII()));
    if (Nombre != QLatin1String("EstadoSIIAceptado") && Nombre != QLatin1String("EstadoSIIEnviadoSinRespDelSII"))
        ManagedLog().Write(ltAudit, QStringLiteral("Motivo Rech. SII: %1").arg(MotivoRechSII()));
    db::Connection& c = Conexion();
    EnTransaccion(c, [&] {
        for (const QString& s : Sentencias)
            EjecutarSQL(c, s);
    });
    ManagedLog().Write(ltDown, Nombre);
}

void TCompSII::EstadoSIIEnviado()
{
    ManagedLog().Write(ltStart, QStringLiteral("EstadoSIIEnviado"));
    const QStringList sentencias = SentenciasEstado(QStringLiteral("S"));
    if (sentencias.isEmpty()) {
        ManagedLog().Write(ltDown, QStringLiteral("EstadoSIIEnviado"));
        return;
    }
    db::Connection& c = Conexion();
    EnTransaccion(c, [&] {
        EjecutarSQL(c, sentencias.first());
        // Stored as sent with its track id: the upload is no longer under way.
        if (!NroEnvSII().trimmed().isEmpty())
            TEnviosEnCurso::QuitarEn(c, TComp(), NComp());
        // The amounts are those of the DTE that was sent.
        if (!EsDulan() && FDatosEnvio)
            CorregirImportes(c);
    });
    ManagedLog().Write(ltDown, QStringLiteral("EstadoSIIEnviado"));
}

QString TCompSII::ClaveEnvioConjunto()
{
    const QString track = NroEnvSII().trimmed();
    if (!FDatosEnvio || track.isEmpty() || !EsTrackIdValido(track))
        return QString();
    try {
        return track + u'|' + TablaDE() + u'|' + QString::number(reinterpret_cast<quintptr>(&Conexion()), 16) +
               (EsDulan() ? u'D' : u'-');
    } catch (const Exception&) {
        return QString();
    }
}

bool TCompSII::EnviarConjunto(const std::vector<TComprobante*>& Items)
{
    std::vector<TCompSII*> items;
    items.reserve(Items.size());
    for (TComprobante* c : Items) {
        auto* s = dynamic_cast<TCompSII*>(c);
        if (!s)
            return false;
        items.push_back(s);
    }
    const QString track = NroEnvSII().trimmed();
    ManagedLog().Write(ltStart, QStringLiteral("TCompSII.EnviarConjunto"));
    ManagedLog().Write(ltAudit, QStringLiteral("Envío %1: %2 documentos").arg(track).arg(items.size()));
    // By kind of document.
    QMap<QString, std::vector<TCompSII*>> porTipo;
    for (TCompSII* s : items)
        porTipo[s->TComp()].push_back(s);
    const QString tabla = TablaDE().trimmed();
    // The state, track id and send date of the envelope, and each document's stamp and DTE from a table of values.
    // Where the texts are not copied from the upload records, the two texts (kilobytes each) go as parameters:
    // written into the statement they would be scanned character by character on their way to the server.
    const QString asignacionesComunes =
        QStringLiteral("         mo_rechazo = ") + q(QString()) + QStringLiteral(", estado_de = ") +
        q(TextoEstadoDE(TEstadoDE::Enviado)) + QStringLiteral(", n_env_sii = ") + q(track) +
        QStringLiteral(", fe_env_sii = ") + q(Hoy()) + QStringLiteral(", xml_res_si = ") + q(QString());
    const QString asignaciones =
        asignacionesComunes + QStringLiteral(", xml_timbre = v.xml_timbre, xml_comp = v.xml_comp FROM (VALUES ");
    const auto condicion = CondicionConjunto;
    db::Connection& c = Conexion();
    const bool pg = c.GetBackend() == db::Backend::PostgreSQL;
    try {
        EnTransaccion(c, [&] {
            // On PostgreSQL each text is stored compressed: copied from the upload record that holds it already
            // (the send road records an envelope's documents before it leaves), it is neither sent, converted nor
            // compressed again. An envelope whose first document has no record was not recorded (a run without the
            // journal).
            const bool desdeRegistro =
                c.GetBackend() == db::Backend::PostgreSQL &&
                !c.OpenRecordset(QStringLiteral("SELECT 1 FROM OVLN_ENVIO_EN_CURSO WHERE T_COMP = ? AND N_COMP = ?"),
                                 db::CursorType::ForwardOnly,
                                 {Texto(items.front()->TComp()), Texto(items.front()->NComp())})
                     ->Eof();
            for (auto it = porTipo.cbegin(); it != porTipo.cend(); ++it) {
                const std::vector<TCompSII*>& delTipo = it.value();
                QStringList claves;
                claves.reserve(qsizetype(delTipo.size()));
                for (const TCompSII* d : delTipo)
                    claves << q(d->NComp());
                // The texts are taken from the upload records when these hold exactly them, in one statement for
                // the whole envelope (its keys and the texts' hashes as arrays: no parameter limit). When any record
                // does not match, the rows are all written again from the texts themselves, which go as parameters
                // (two each), in statements of PorSentencia documents, under the driver's limit.
                if (!desdeRegistro ||
                    EscribirDesdeRegistroPg(c, tabla, it.key(), track, TextoEstadoDE(TEstadoDE::Enviado), delTipo) !=
                        claves.size()) {
                    for (size_t k = 0; k < delTipo.size(); k += PorSentencia) {
                        const size_t hasta = qMin(delTipo.size(), k + PorSentencia);
                        const QStringList parte = claves.mid(qsizetype(k), qsizetype(hasta - k));
                        QStringList filas;
                        QList<db::Parameter> textos;
                        textos.reserve(parte.size() * 2);
                        for (size_t j = k; j < hasta; ++j) {
                            filas << u'(' + q(delTipo[j]->TComp()) + QStringLiteral(", ") + claves[qsizetype(j)] +
                                         QStringLiteral(", ?, ?)");
                            textos << Texto(delTipo[j]->XmlTimbreTexto()) << Texto(delTipo[j]->XmlCompTexto());
                        }
                        const qint64 escritas =
                            c.Execute(SentenciaUpdate() + asignaciones + filas.join(QStringLiteral(", ")) +
                                          QStringLiteral(") AS v (t_comp, n_comp, xml_timbre, xml_comp)") +
                                          condicion(tabla, it.key(), parte),
                                      textos);
                        if (escritas != parte.size())
                            throw Exception(QStringLiteral("Los datos fueron modificados por otro usuario."));
                    }
                }
                // Stored as sent with their track id: their uploads are no longer under way.
                QStringList ncomps;
                ncomps.reserve(qsizetype(delTipo.size()));
                for (const TCompSII* d : delTipo)
                    ncomps << d->NComp();
                TEnviosEnCurso::QuitarVariosEn(c, it.key(), ncomps);
            }
            // The amounts are those of the DTE that was sent, from tables of values: receipts correct only their
            // taxed amount and VAT, the other sales documents every amount, their single VAT line and their
            // instalments (as each does alone); a dispatch guide corrects its own as it does alone.
            QMap<QString, std::vector<TCompSII*>> soloGravado, completos;
            for (TCompSII* s : items) {
                if (s->EsDulan())
                    continue;
                const TTipoDTEInfo* tipo = TipoDTEInfo(s->TipoDTE());
                if (s->TipoComprobanteDespachos())
                    s->CorregirImportes(c);
                else if (tipo && tipo->Correccion == TCorreccionImportes::GravadoEIVA)
                    soloGravado[s->TComp()].push_back(s);
                else
                    completos[s->TComp()].push_back(s);
            }
            // One statement per table for the envelope's documents of a kind: their values are literals, on
            // PostgreSQL arrays.
            for (auto it = completos.cbegin(); it != completos.cend(); ++it)
                CorregirImportesConjunto(c, it.key(), it.value());
            for (auto it = soloGravado.cbegin(); it != soloGravado.cend(); ++it) {
                const std::vector<TCompSII*>& delTipo = it.value();
                if (!pg) {
                    CorregirGravadoConjunto(c, it.key(), delTipo);
                    continue;
                }
                QStringList claves, gravados, ivas;
                for (const TCompSII* d : delTipo) {
                    claves << d->NComp();
                    gravados << n(d->MontoGravado());
                    ivas << n(d->MontoIVA());
                }
                EjecutarConjuntoPg(
                    c,
                    SentenciaPg("TCompSII.GravadoEIvaConjunto",
                                QStringLiteral("UPDATE GVA12 SET IMPORTE_GR = v.importe_gr, IMPORTE_IV = v.importe_iv "
                                               "FROM unnest(CAST(? AS text[]), CAST(? AS numeric[]), CAST(? AS "
                                               "numeric[])) AS v (n_comp, importe_gr, importe_iv) WHERE GVA12.t_comp "
                                               "= CAST(? AS bpchar) AND GVA12.n_comp = CAST(v.n_comp AS bpchar)")),
                    {PgArray(claves), PgArray(gravados), PgArray(ivas), Texto(it.key())}, claves.size());
            }
        });
    } catch (const Exception& e) {
        ManagedLog().Write(ltFail, QStringLiteral("TCompSII.EnviarConjunto: se escribe cada documento por separado"),
                           e);
        ManagedLog().Write(ltDown, QStringLiteral("TCompSII.EnviarConjunto"));
        return false;
    }
    for (TCompSII* s : items) {
        s->SetEstadoDe(QStringLiteral("S"));
        ManagedLog().Write(ltAudit, QStringLiteral("DTE: %1 - %2").arg(s->TComp(), s->NComp()));
    }
    ManagedLog().Write(ltDown, QStringLiteral("TCompSII.EnviarConjunto"));
    return true;
}

void TCompSII::CorregirImportes(db::Connection& c)
{
    const QString W = SentenciaWhere();
    if (TipoComprobanteDespachos()) {
        EjecutarSQL(c, QStringLiteral("UPDATE STA14 SET IMPORTE_EXENTO = ") + n(MontoExento()) + QStringLiteral(", ") +
                           QStringLiteral("IMPORTE_GRAVADO = ") + n(MontoGravado()) + QStringLiteral(", ") +
                           QStringLiteral("IMP_IVA = ") + n(MontoIVA()) + W);
        return;
    }
    const TTipoDTEInfo* tipo = TipoDTEInfo(TipoDTE());
    if (tipo && tipo->Correccion == TCorreccionImportes::GravadoEIVA) {
        // Receipts keep their exempt amount and total as stored.
        EjecutarSQL(c, QStringLiteral("UPDATE GVA12 SET IMPORTE_GR = ") + n(MontoGravado()) + QStringLiteral(", ") +
                           QStringLiteral("IMPORTE_IV = ") + n(MontoIVA()) + W);
        return;
    }
    EjecutarSQL(c, QStringLiteral("UPDATE GVA12 SET IMPORTE_EX = ") + n(MontoExento()) + QStringLiteral(", ") +
                       QStringLiteral("IMPORTE_GR = ") + n(MontoGravado()) + QStringLiteral(", ") +
                       QStringLiteral("IMPORTE_IV = ") + n(MontoIVA()) + QStringLiteral(", ") +
                       QStringLiteral("IMPORTE = ") + n(MontoTotal()) + W);
    if (MontoIVA() > 0) {
        const auto rs =
            c.OpenRecordset(QStringLiteral("SELECT COUNT(1) AS REGISTROS, SUM(IMPORTE) AS IMPORTE FROM GVA42 ") + W +
                            QStringLiteral(" AND COD_ALICUO < 11"));
        const int registros = rs->Eof() ? 0 : rs->Fields(0).Value().ToInt();
        const Variant importe = rs->Eof() ? Variant() : rs->Fields(1).Value();
        if (CorrigeLineaIVA(registros, importe, MontoIVA()))
            EjecutarSQL(c, QStringLiteral("UPDATE GVA42 SET    IMPORTE = ") + n(MontoIVA()) + QStringLiteral(", ") +
                               QStringLiteral("       NETO_GRAV = ") + n(MontoGravado()) + QStringLiteral(" ") + W +
                               QStringLiteral(" AND COD_ALICUO < 11 "));
    }
    if (tipo && tipo->CorrigeCuotas) {
        const auto rs =
            c.OpenRecordset(QStringLiteral("SELECT COUNT(1) AS CUOTAS, SUM(IMPORTE_VT) AS IMPORTE_VT FROM GVA46 ") + W);
        const int cuotas = rs->Eof() ? 0 : rs->Fields(0).Value().ToInt();
        const Variant suma = rs->Eof() ? Variant() : rs->Fields(1).Value();
        double diferencia = 0;
        const TAjusteCuotas ajuste = AjusteCuotas(cuotas, suma, MontoTotal(), diferencia);
        if (ajuste == TAjusteCuotas::Unica)
            EjecutarSQL(c,
                        QStringLiteral("UPDATE GVA46 SET IMPORTE_VT = ") + n(MontoTotal()) + QStringLiteral(" ") + W);
        else if (ajuste == TAjusteCuotas::Ultima)
            EjecutarSQL(c, QStringLiteral("UPDATE GVA46 SET IMPORTE_VT = IMPORTE_VT + ") + n(diferencia) +
                               QStringLiteral(" ") +
                               QStringLiteral("WHERE ID_GVA46 = (SELECT TOP 1 ID_GVA46 FROM GVA46 ") + W +
                               QStringLiteral(" ORDER BY ID_GVA46 DESC)"));
    }
}

namespace {

// CorregirImportesConjunto on PostgreSQL: the same reads and writes, each statement with the documents' keys and
// values as arrays (PgArray).
void CorregirImportesConjuntoPg(db::Connection& c, const QString& TComp, const std::vector<TCompSII*>& Docs)
{
    QStringList claves, exentos, gravados, ivas, totales;
    QHash<QString, TCompSII*> porClave;  // by the stored key, blanks trimmed
    for (TCompSII* s : Docs) {
        claves << s->NComp();
        porClave.insert(s->NComp().trimmed(), s);
        exentos << n(s->MontoExento());
        gravados << n(s->MontoGravado());
        ivas << n(s->MontoIVA());
        totales << n(s->MontoTotal());
    }
    EjecutarConjuntoPg(
        c,
        SentenciaPg("TCompSII.ImportesConjunto",
                    QStringLiteral("UPDATE GVA12 SET IMPORTE_EX = v.importe_ex, IMPORTE_GR = v.importe_gr, "
                                   "IMPORTE_IV = v.importe_iv, IMPORTE = v.importe FROM unnest(CAST(? AS text[]), "
                                   "CAST(? AS numeric[]), CAST(? AS numeric[]), CAST(? AS numeric[]), CAST(? AS "
                                   "numeric[])) AS v (n_comp, importe_ex, importe_gr, importe_iv, importe) WHERE "
                                   "GVA12.t_comp = CAST(? AS bpchar) AND GVA12.n_comp = CAST(v.n_comp AS bpchar)")),
        {PgArray(claves), PgArray(exentos), PgArray(gravados), PgArray(ivas), PgArray(totales), Texto(TComp)},
        claves.size());
    const QList<db::Parameter> deLosDocumentos{Texto(TComp), PgArray(claves)};

    // The single VAT line of each document with VAT: what each reads alone, read for all of them at once.
    QStringList conIVA, importesIVA, netosIVA;
    {
        const auto rs = c.OpenRecordset(
            SentenciaPg("TCompSII.LineasIvaConjunto",
                        QStringLiteral("SELECT N_COMP, COUNT(1) AS REGISTROS, SUM(IMPORTE) AS IMPORTE FROM GVA42 "
                                       "WHERE T_COMP = CAST(? AS bpchar) AND N_COMP = ANY (CAST(? AS bpchar[])) AND "
                                       "COD_ALICUO < 11 GROUP BY N_COMP")),
            db::CursorType::ForwardOnly, deLosDocumentos);
        for (; !rs->Eof(); rs->MoveNext()) {
            TCompSII* s = porClave.value(rs->Fields(0).Value().ToString().trimmed());
            if (!s || !(s->MontoIVA() > 0) ||
                !CorrigeLineaIVA(rs->Fields(1).Value().ToInt(), rs->Fields(2).Value(), s->MontoIVA()))
                continue;
            conIVA << s->NComp();
            importesIVA << n(s->MontoIVA());
            netosIVA << n(s->MontoGravado());
        }
    }
    EjecutarConjuntoPg(
        c,
        SentenciaPg("TCompSII.LineaIvaConjunto",
                    QStringLiteral("UPDATE GVA42 SET IMPORTE = v.importe, NETO_GRAV = v.neto_grav FROM "
                                   "unnest(CAST(? AS text[]), CAST(? AS numeric[]), CAST(? AS numeric[])) AS v "
                                   "(n_comp, importe, neto_grav) WHERE GVA42.t_comp = CAST(? AS bpchar) AND "
                                   "GVA42.n_comp = CAST(v.n_comp AS bpchar) AND GVA42.COD_ALICUO < 11")),
        {PgArray(conIVA), PgArray(importesIVA), PgArray(netosIVA), Texto(TComp)}, conIVA.size());

    // The instalments of the types whose instalments follow the total: a single one takes the total, the last of
    // several (the highest ID_GVA46) the difference.
    bool conCuotas = false;
    for (TCompSII* s : Docs) {
        const TTipoDTEInfo* tipo = TipoDTEInfo(s->TipoDTE());
        conCuotas = conCuotas || (tipo && tipo->CorrigeCuotas);
    }
    if (!conCuotas)
        return;
    QStringList unica, totalUnica, ultimas, diferencias;
    {
        const auto rs = c.OpenRecordset(
            SentenciaPg("TCompSII.CuotasConjunto",
                        QStringLiteral("SELECT N_COMP, COUNT(1) AS CUOTAS, SUM(IMPORTE_VT) AS IMPORTE_VT, "
                                       "MAX(ID_GVA46) AS ULTIMA FROM GVA46 WHERE T_COMP = CAST(? AS bpchar) AND "
                                       "N_COMP = ANY (CAST(? AS bpchar[])) GROUP BY N_COMP")),
            db::CursorType::ForwardOnly, deLosDocumentos);
        for (; !rs->Eof(); rs->MoveNext()) {
            TCompSII* s = porClave.value(rs->Fields(0).Value().ToString().trimmed());
            const TTipoDTEInfo* tipo = s ? TipoDTEInfo(s->TipoDTE()) : nullptr;
            if (!tipo || !tipo->CorrigeCuotas)
                continue;
            double diferencia = 0;
            switch (AjusteCuotas(rs->Fields(1).Value().ToInt(), rs->Fields(2).Value(), s->MontoTotal(), diferencia)) {
            case TAjusteCuotas::Unica:
                unica << s->NComp();
                totalUnica << n(s->MontoTotal());
                break;
            case TAjusteCuotas::Ultima:
                ultimas << rs->Fields(3).Value().ToString().trimmed();
                diferencias << n(diferencia);
                break;
            case TAjusteCuotas::Ninguno:
                break;
            }
        }
    }
    EjecutarConjuntoPg(c,
                       SentenciaPg("TCompSII.CuotaUnicaConjunto",
                                   QStringLiteral("UPDATE GVA46 SET IMPORTE_VT = v.importe_vt FROM unnest(CAST(? AS "
                                                  "text[]), CAST(? AS numeric[])) AS v (n_comp, importe_vt) WHERE "
                                                  "GVA46.t_comp = CAST(? AS bpchar) AND GVA46.n_comp = CAST(v.n_comp "
                                                  "AS bpchar)")),
                       {PgArray(unica), PgArray(totalUnica), Texto(TComp)}, unica.size());
    EjecutarConjuntoPg(c,
                       SentenciaPg("TCompSII.UltimaCuotaConjunto",
                                   QStringLiteral("UPDATE GVA46 SET IMPORTE_VT = IMPORTE_VT + v.diferencia FROM "
                                                  "unnest(CAST(? AS integer[]), CAST(? AS numeric[])) AS v (id_gva46, "
                                                  "diferencia) WHERE GVA46.ID_GVA46 = v.id_gva46")),
                       {PgArray(ultimas), PgArray(diferencias)}, ultimas.size());
}

}  // namespace

void TCompSII::CorregirImportesConjunto(db::Connection& c, const QString& TComp, const std::vector<TCompSII*>& Docs)
{
    if (c.GetBackend() == db::Backend::PostgreSQL) {
        CorregirImportesConjuntoPg(c, TComp, Docs);
        return;
    }
    QStringList claves, filas;
    QHash<QString, TCompSII*> porClave;  // by the stored key, blanks trimmed
    for (TCompSII* s : Docs) {
        claves << q(s->NComp());
        porClave.insert(s->NComp().trimmed(), s);
        filas << u'(' + q(s->TComp()) + QStringLiteral(", ") + claves.last() + QStringLiteral(", ") +
                     n(s->MontoExento()) + QStringLiteral(", ") + n(s->MontoGravado()) + QStringLiteral(", ") +
                     n(s->MontoIVA()) + QStringLiteral(", ") + n(s->MontoTotal()) + u')';
    }
    EjecutarConjunto(c,
                     QStringLiteral("UPDATE GVA12 SET IMPORTE_EX = v.importe_ex, IMPORTE_GR = v.importe_gr, "
                                    "IMPORTE_IV = v.importe_iv, IMPORTE = v.importe FROM (VALUES ") +
                         filas.join(QStringLiteral(", ")) +
                         QStringLiteral(") AS v (t_comp, n_comp, importe_ex, importe_gr, importe_iv, importe)") +
                         CondicionConjunto(QStringLiteral("GVA12"), TComp, claves),
                     claves.size());
    const QString deLosDocumentos = QStringLiteral(" WHERE T_COMP = ") + q(TComp) + QStringLiteral(" AND N_COMP IN (") +
                                    claves.join(QStringLiteral(", ")) + u')';

    // The single VAT line of each document with VAT: what each reads alone, read for all of them at once.
    QStringList conIVA, filasIVA;
    {
        const auto rs = c.OpenRecordset(
            QStringLiteral("SELECT N_COMP, COUNT(1) AS REGISTROS, SUM(IMPORTE) AS IMPORTE FROM GVA42 ") +
            deLosDocumentos + QStringLiteral(" AND COD_ALICUO < 11 GROUP BY N_COMP"));
        for (; !rs->Eof(); rs->MoveNext()) {
            TCompSII* s = porClave.value(rs->Fields(0).Value().ToString().trimmed());
            if (!s || !(s->MontoIVA() > 0) ||
                !CorrigeLineaIVA(rs->Fields(1).Value().ToInt(), rs->Fields(2).Value(), s->MontoIVA()))
                continue;
            conIVA << q(s->NComp());
            filasIVA << u'(' + q(s->TComp()) + QStringLiteral(", ") + conIVA.last() + QStringLiteral(", ") +
                            n(s->MontoIVA()) + QStringLiteral(", ") + n(s->MontoGravado()) + u')';
        }
    }
    if (!conIVA.isEmpty())
        EjecutarConjunto(c,
                         QStringLiteral("UPDATE GVA42 SET IMPORTE = v.importe, NETO_GRAV = v.neto_grav FROM (VALUES ") +
                             filasIVA.join(QStringLiteral(", ")) +
                             QStringLiteral(") AS v (t_comp, n_comp, importe, neto_grav)") +
                             CondicionConjunto(QStringLiteral("GVA42"), TComp, conIVA) +
                             QStringLiteral(" AND GVA42.COD_ALICUO < 11"),
                         conIVA.size());

    // The instalments of the types whose instalments follow the total: a single one takes the total, the last of
    // several (the highest ID_GVA46) the difference.
    bool conCuotas = false;
    for (TCompSII* s : Docs) {
        const TTipoDTEInfo* tipo = TipoDTEInfo(s->TipoDTE());
        conCuotas = conCuotas || (tipo && tipo->CorrigeCuotas);
    }
    if (!conCuotas)
        return;
    QStringList unica, filasUnica, ultimas, filasUltima;
    {
        const auto rs = c.OpenRecordset(QStringLiteral("SELECT N_COMP, COUNT(1) AS CUOTAS, SUM(IMPORTE_VT) AS "
                                                       "IMPORTE_VT, MAX(ID_GVA46) AS ULTIMA FROM GVA46 ") +
                                        deLosDocumentos + QStringLiteral(" GROUP BY N_COMP"));
        for (; !rs->Eof(); rs->MoveNext()) {
            TCompSII* s = porClave.value(rs->Fields(0).Value().ToString().trimmed());
            const TTipoDTEInfo* tipo = s ? TipoDTEInfo(s->TipoDTE()) : nullptr;
            if (!tipo || !tipo->CorrigeCuotas)
                continue;
            double diferencia = 0;
            switch (AjusteCuotas(rs->Fields(1).Value().ToInt(), rs->Fields(2).Value(), s->MontoTotal(), diferencia)) {
            case TAjusteCuotas::Unica:
                unica << q(s->NComp());
                filasUnica << u'(' + q(s->TComp()) + QStringLiteral(", ") + unica.last() + QStringLiteral(", ") +
                                  n(s->MontoTotal()) + u')';
                break;
            case TAjusteCuotas::Ultima:
                ultimas << rs->Fields(3).Value().ToString().trimmed();
                filasUltima << u'(' + ultimas.last() + QStringLiteral(", ") + n(diferencia) + u')';
                break;
            case TAjusteCuotas::Ninguno:
                break;
            }
        }
    }
    if (!unica.isEmpty())
        EjecutarConjunto(c,
                         QStringLiteral("UPDATE GVA46 SET IMPORTE_VT = v.importe_vt FROM (VALUES ") +
                             filasUnica.join(QStringLiteral(", ")) +
                             QStringLiteral(") AS v (t_comp, n_comp, importe_vt)") +
                             CondicionConjunto(QStringLiteral("GVA46"), TComp, unica),
                         unica.size());
    if (!ultimas.isEmpty())
        EjecutarConjunto(c,
                         QStringLiteral("UPDATE GVA46 SET IMPORTE_VT = IMPORTE_VT + v.diferencia FROM (VALUES ") +
                             filasUltima.join(QStringLiteral(", ")) +
                             QStringLiteral(") AS v (id_gva46, diferencia) WHERE GVA46.ID_GVA46 IN (") +
                             ultimas.join(QStringLiteral(", ")) + QStringLiteral(") AND GVA46.ID_GVA46 = v.id_gva46"),
                         ultimas.size());
}

void TCompSII::EstadoSIIAceptado()
{
    Ejecutar(QStringLiteral("EstadoSIIAceptado"), SentenciasEstado(QStringLiteral("A")));
}

void TCompSII::EstadoSIIReparo() { Ejecutar(QStringLiteral("EstadoSIIReparo"), SentenciasEstado(QStringLiteral("O"))); }

void TCompSII::EstadoSIIRechazado()
{
    Ejecutar(QStringLiteral("EstadoSIIRechazado"), SentenciasEstado(QStringLiteral("R")));
}

void TCompSII::EstadoSIIEnviadoSinRespDelSII()
{
    Ejecutar(QStringLiteral("EstadoSIIEnviadoSinRespDelSII"), SentenciasEstado(QStringLiteral("G")));
}

void TCompSII::EstadoSIIEspera() { Ejecutar(QStringLiteral("EstadoSIIEspera"), SentenciasEstado(QString())); }

QString TCompSII::ConsultarXMLResSII()
{
    Conexion();  // raises when the item has no dataset
    const TCerrarAlSalir cierre(fdstConsulta);
    AbrirConsulta(fdstConsulta, QStringLiteral(" SELECT xml_res_si FROM ") + TablaDE() + SentenciaWhere(), true);
    return fdstConsulta->FieldByName(QStringLiteral("XML_RES_SI"))->AsString();
}
