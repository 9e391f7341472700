/*
 * Tallies document states, mails and printed documents in six counters: AddDTE turns each state
 * code into one of the four state counters, the mail and print counters come through their
 * setters, and Descripcion writes the non-zero ones as text.
 */
#include "admin/uResumenDTE.h"
#include "dte/model/uTiposDTE.h"

void TResumenDTE::Clear()
{
    FMailsEnviados = FDTEImpresos = FAprobadosSII = FSinCambiosSII = FRechazadosSII = FEnviadosSII = 0;
}

void TResumenDTE::AddDTE(const QString& EstadoDE)
{
    switch (EstadoDEDesdeTexto(EstadoDE)) {
    case TEstadoDE::Aceptado:
    case TEstadoDE::AceptadoConReparos:
        ++FAprobadosSII;
        break;
    case TEstadoDE::Enviado:
        ++FEnviadosSII;
        break;
    case TEstadoDE::Rechazado:
        ++FRechazadosSII;
        break;
    case TEstadoDE::SinCambio:
    case TEstadoDE::Vacio:
        ++FSinCambiosSII;
        break;
    default:
        break;
    }
}

bool TResumenDTE::HuboProcesamiento() const
{
    return FMailsEnviados > 0 || FDTEImpresos > 0 || FAprobadosSII > 0 || FSinCambiosSII > 0 || FRechazadosSII > 0 ||
           FEnviadosSII > 0;
}

QString TResumenDTE::Descripcion() const
{
    QString s = QStringLiteral("\r\n");
    // Counters at 0 give no line: 3 sent and 1 rejected make "\r\nDTE enviados: 3\r\nDTE
    // rechazados: 1\r\n". With nothing counted the text is still "\r\n", so HuboProcesamiento
    // tells an idle run, not an empty text.
    const auto linea = [&s](const QString& etiqueta, int valor) {
        if (valor > 0)
            s += etiqueta + QString::number(valor) + QStringLiteral("\r\n");
    };
    linea(QStringLiteral("DTE enviados: "), FEnviadosSII);
    linea(QStringLiteral("DTE aprobados: "), FAprobadosSII);
    linea(QStringLiteral("DTE rechazados: "), FRechazadosSII);
    linea(QStringLiteral("DTE pendientes de aprobación: "), FSinCambiosSII);
    linea(QStringLiteral("Mails enviados: "), FMailsEnviados);
    linea(QStringLiteral("DTE impresos: "), FDTEImpresos);
    return s;
}
