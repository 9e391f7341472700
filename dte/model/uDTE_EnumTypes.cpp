#include "dte/model/uDTE_EnumTypes.h"

#include "platform/rtl/Strings.h"

TTipoDTE IntToTipoDTE(int n)
{
    switch (n) {
    case 34:
    case 39:
    case 41:
    case 46:
    case 52:
    case 56:
    case 61:
        return static_cast<TTipoDTE>(n);
    default:
        return tdte33;
    }
}

TTipoDTE StrToTipoDTE(const QString& Text) { return IntToTipoDTE(StrToInt(Text)); }

TEstadoRecepEnv IntToEstadoRecepEnv(int n)
{
    switch (n) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 90:
    case 91:
        return static_cast<TEstadoRecepEnv>(n);
    default:
        return ereErrorIndefinido;
    }
}

TEstadoRecepEnv StrToEstadoRecepEnv(const QString& Text) { return IntToEstadoRecepEnv(StrToInt(Text)); }

TEstadoRecepDTE IntToEstadoRecepDTE(int n)
{
    return (n >= 0 && n <= 4) ? static_cast<TEstadoRecepDTE>(n) : erdErrorIndefinido;
}

TEstadoRecepDTE StrToEstadoRecepDTE(const QString& Text) { return IntToEstadoRecepDTE(StrToInt(Text)); }

TEstadoDTE IntToEstadoDTE(int n)
{
    switch (n) {
    case 0:
        return edDTEAceptadoOK;
    case 1:
        return edDTEAceptadoConDiscrepancia;
    default:
        return edDTERechazado;
    }
}

TEstadoDTE StrToEstadoDTE(const QString& Text) { return IntToEstadoDTE(StrToInt(Text)); }

TCodIVANoRec IntToCodIVANoRec(int n) { return (n >= 1 && n <= 4) ? static_cast<TCodIVANoRec>(n) : civnr9; }

QString DescripcionEstadoRecepEnv(TEstadoRecepEnv Estado)
{
    switch (Estado) {
    case ereRecibidoConforme:
        return QStringLiteral("Envío Recibido Conforme");
    case ereErrorSchema:
        return QStringLiteral("Envío Rechazado - Error de Schema");
    case ereErrorFirma:
        return QStringLiteral("Envío Rechazado - Error de Firma");
    case ereRutReceptorNoCorresponde:
        return QStringLiteral("Envío Rechazado - RUT Receptor No Corresponde");
    case ereArchivoRepetido:
        return QStringLiteral("Envío Rechazado - Archivo Repetido");
    case ereArchivoIlegible:
        return QStringLiteral("Envío Rechazado - Archivo Ilegible");
    case ereErrorIndefinido:
        return QStringLiteral("Envío Rechazado - Error indefinido, comuníquese con el cliente");
    case ereReciboMercaderias:
        break;
    }
    return QString();
}

QString DescripcionEstadoRecepDTE(TEstadoRecepDTE Estado)
{
    switch (Estado) {
    case erdRecibidoOK:
        return QStringLiteral("DTE Recibido OK");
    case erdErrorFirma:
        return QStringLiteral("DTE No Recibido - Error de Firma");
    case erdErrorRutEmisor:
        return QStringLiteral("DTE No Recibido - Error en RUT Emisor");
    case erdErrorRutReceptor:
        return QStringLiteral("DTE No Recibido - Error en RUT Receptor");
    case erdDTERepetido:
        return QStringLiteral("DTE No Recibido - DTE Repetido");
    case erdErrorIndefinido:
        return QStringLiteral("DTE No Recibido - Error indefinido, comuníquese con el cliente");
    }
    return QString();
}
