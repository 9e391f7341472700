/*
 * Finds the customer data a document lacks and builds two SQL conditions that select documents.
 * The send check settles receipts itself and passes other types to the book check, so a change to
 * the latter reaches both. The SQL builders insert their arguments verbatim, so these must be
 * names valid in the caller's query.
 */
#include "dte/model/uRevisionDocumento.h"

#include "dte/model/uTiposDTE.h"

bool SinRutCliente(const QString& Rut)
{
    for (const QChar c : Rut)
        if (c != u'0' && c != u'-' && c != u'.' && !c.isSpace())
            return false;
    return true;
}

QStringList MotivosRechazoDocumento(const QString& RutCliente, const QString& RazonSocial, bool Anulado, int TipoDte)
{
    QStringList motivos;
    if (Anulado)
        return motivos;
    // Reasons accumulate: a type 33 without RUT and name gets both, a type 39 only the second.
    if (SinRutCliente(RutCliente) && !EsBoletaDTE(TipoDte))
        motivos << MotivoSinRutCliente;
    if (RazonSocial.trimmed().isEmpty())
        motivos << MotivoSinRazonSocialCliente;
    return motivos;
}

QStringList MotivosRechazoDocumentoEnvio(const QString& RutCliente, const QString& RazonSocial, int TipoDte)
{
    if (EsBoletaDTE(TipoDte))
        return {};
    return MotivosRechazoDocumento(RutCliente, RazonSocial, false, TipoDte);
}

QString SQLBoletaEnEtapaDeEnvio(const QString& Tabla, const QString& EtapaBoleta)
{
    // The outer parentheses keep the OR together when the caller adds AND.
    return QStringLiteral("(((") + EtapaBoleta + QStringLiteral(" = 'C') AND (") + Tabla +
           QStringLiteral(".FECHA_INGRESO >= '20200901')) OR ((") + EtapaBoleta + QStringLiteral(" = 'P') AND (") +
           Tabla + QStringLiteral(".FECHA_INGRESO >= '20210101')))");
}

QString SQLEstadoSinEnviar(const QString& ColumnaEstado)
{
    // A blank letter is read as no state, whatever the column's padding.
    return QStringLiteral("(") + ColumnaEstado + QStringLiteral(" IS NULL OR RTRIM(") + ColumnaEstado +
           QStringLiteral(") IN ('', 'P'))");
}
