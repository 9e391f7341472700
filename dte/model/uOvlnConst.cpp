/*
 * Turns a document's state letters into Spanish texts and checks a document type code against a
 * fixed list. Both description functions let a parser turn the letter into an enum value and then
 * switch on that value, so the meaning of a letter is settled in the parser and only the wording
 * here. The functions share no state and can be called in any order.
 */
#include "dte/model/uOvlnConst.h"
#include "dte/model/uTiposDTE.h"

#include <QStringList>

QString DescripcionEstadoDE(const QString& Estado)
{
    // Without a default label, a compiler that checks enum switches can point out a new state that
    // has no text here.
    switch (EstadoDEDesdeTexto(Estado)) {
    case TEstadoDE::Aceptado:
        return QStringLiteral("Aceptado");
    case TEstadoDE::AceptadoConReparos:
        return QStringLiteral("Aceptado c/ discrepancia");
    case TEstadoDE::Pendiente:
        return QStringLiteral("Pendiente");
    case TEstadoDE::Enviado:
        return QStringLiteral("Enviado");
    case TEstadoDE::Rechazado:
        return QStringLiteral("Rechazado");
    case TEstadoDE::SinCambio:
        return QStringLiteral("Sin cambio de estado, por favor reintente");
    case TEstadoDE::ConReparos:
        return QStringLiteral("Se han detectado reparos en el documento enviado al SII. \r\n"
                              "Verifique y corrija el causante del reparo. \r\n"
                              "Acepte o rechace el documento, en forma manual, desde el Administrador de DTE");
    // Both leave the switch for the null QString below, which callers can test with isEmpty().
    case TEstadoDE::Vacio:
    case TEstadoDE::Otro:
        break;
    }
    return QString();
}

QString DescripcionEstadoCli(const QString& Estado)
{
    switch (EstadoCliDesdeTexto(Estado)) {
    case TEstadoCli::Aceptado:
        return QStringLiteral("Aceptado");
    case TEstadoCli::AceptadoConDiscrepancia:
        return QStringLiteral("Aceptado c/ discrepancia");
    case TEstadoCli::Pendiente:
        return QStringLiteral("Pendiente");
    case TEstadoCli::Enviado:
        return QStringLiteral("Enviado");
    case TEstadoCli::Rechazado:
        return QStringLiteral("Rechazado");
    case TEstadoCli::Leido:
        return QStringLiteral("Leído");
    case TEstadoCli::Otro:
        break;
    }
    return QString();
}

bool EsTipoDTEValido(const QString& TipoDTE)
{
    static const QStringList tipos = {
        QStringLiteral("30"),  QStringLiteral("32"),  QStringLiteral("33"),  QStringLiteral("34"),
        QStringLiteral("35"),  QStringLiteral("38"),  QStringLiteral("39"),  QStringLiteral("40"),
        QStringLiteral("41"),  QStringLiteral("43"),  QStringLiteral("45"),  QStringLiteral("46"),
        QStringLiteral("50"),  QStringLiteral("52"),  QStringLiteral("55"),  QStringLiteral("56"),
        QStringLiteral("60"),  QStringLiteral("61"),  QStringLiteral("103"), QStringLiteral("110"),
        QStringLiteral("111"), QStringLiteral("112"),
    };
    // The match is on text, not on the number: " 33 " is accepted after trimming, "033" is not.
    return tipos.contains(TipoDTE.trimmed());
}
