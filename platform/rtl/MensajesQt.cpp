/*
 * Sits in front of Qt's message handler: FiltrarMensajesQt puts Filtro in place and keeps the
 * handler it displaced, and Filtro hands that one what MensajeQtOmitido does not pick out.
 */
#include "platform/rtl/MensajesQt.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<QtMessageHandler> gAnterior{nullptr};

void Filtro(QtMsgType Tipo, const QMessageLogContext& Contexto, const QString& Texto)
{
    if (MensajeQtOmitido(Tipo, Texto))
        return;
    // Null when nothing has been stored yet; the message is then dropped.
    if (const QtMessageHandler anterior = gAnterior.load())
        anterior(Tipo, Contexto, Texto);
}

}  // namespace

bool MensajeQtOmitido(QtMsgType Tipo, const QString& Texto)
{
    // Only warnings: a plugin's missing feature. Errors and fatal messages always pass.
    return Tipo == QtWarningMsg && Texto.startsWith(QLatin1String("This plugin does not support "));
}

void FiltrarMensajesQt()
{
    static std::once_flag una;
    std::call_once(una, [] { gAnterior = qInstallMessageHandler(Filtro); });
}
