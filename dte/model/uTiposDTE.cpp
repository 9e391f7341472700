/*
 * Answers questions about document types from one static table and converts stored state letters
 * to enumerations and back. A stored type text becomes a code, the code finds its row, and the
 * yes/no questions read one field of that row. An unknown code has no row, so these questions
 * answer false for it. The two letter tables each serve both directions of their conversion.
 */
#include "dte/model/uTiposDTE.h"

#include <algorithm>

// Built on the first call and kept until the program ends, so references and row pointers stay
// valid. The rows are filled by position: a field added to TTipoDTEInfo needs its value at the
// same place in each row.
const std::vector<TTipoDTEInfo>& TiposDTE()
{
    using C = TCorreccionImportes;
    using O = TOrigenDTE;
    // clang-format off
    static const std::vector<TTipoDTEInfo> tabla = {
        // code name                                       receipt exempt origin       correction      instal. inv.tot note.tot img.inst batch
        {33, "Factura electrónica",                         false, false, O::Ventas,    C::Completa,    true,  true,  false, true,  false},
        {34, "Factura no afecta o exenta electrónica",      false, true,  O::Ventas,    C::Completa,    false, true,  false, false, false},
        {39, "Boleta electrónica",                          true,  false, O::Ventas,    C::GravadoEIVA, false, true,  false, false, true},
        {41, "Boleta exenta electrónica",                   true,  true,  O::Ventas,    C::Completa,    false, true,  false, false, true},
        {46, "Factura de compra electrónica",               false, false, O::Compras,   C::Ninguna,     false, false, false, false, true},
        {52, "Guía de despacho electrónica",                false, false, O::Despachos, C::Completa,    false, true,  false, false, true},
        {56, "Nota de débito electrónica",                  false, false, O::Ventas,    C::Completa,    false, false, true,  false, true},
        {61, "Nota de crédito electrónica",                 false, false, O::Ventas,    C::Completa,    false, false, true,  false, true},
    };
    // clang-format on
    return tabla;
}

// A linear search, so the result does not depend on the order of the rows.
const TTipoDTEInfo* TipoDTEInfo(int Codigo)
{
    const auto& tabla = TiposDTE();
    const auto it =
        std::find_if(tabla.begin(), tabla.end(), [Codigo](const TTipoDTEInfo& t) { return t.Codigo == Codigo; });
    return it == tabla.end() ? nullptr : &*it;
}

// " 33 " gives 33, while "33A" and an empty text give 0, a code without a row.
int CodigoTipoDTE(const QString& TDocDte)
{
    bool ok = false;
    const int codigo = TDocDte.trimmed().toInt(&ok);
    return ok ? codigo : 0;
}

// False also covers an unknown code, so it does not prove that the document is an invoice or a
// note.
bool EsBoletaDTE(int Codigo)
{
    const TTipoDTEInfo* t = TipoDTEInfo(Codigo);
    return t && t->Boleta;
}

bool EsExentoDTE(int Codigo)
{
    const TTipoDTEInfo* t = TipoDTEInfo(Codigo);
    return t && t->Exento;
}

bool EsVentaDTE(int Codigo)
{
    const TTipoDTEInfo* t = TipoDTEInfo(Codigo);
    return t && t->Origen == TOrigenDTE::Ventas;
}

// The comparison is case-sensitive after trimming: " REM " is a dispatch document, "rem" a sales
// one. Compras is never returned.
TOrigenDTE OrigenComprobanteSuite(const QString& TComp)
{
    const QString t = TComp.trimmed();
    if (t == QLatin1String("REM") || t == QLatin1String("DEV") || t == QLatin1String("DES"))
        return TOrigenDTE::Despachos;
    return TOrigenDTE::Ventas;
}

QString RaizEnvio(bool Boletas) { return Boletas ? QStringLiteral("EnvioBOLETA") : QStringLiteral("EnvioDTE"); }

QString EsquemaEnvio(bool Boletas)
{
    return Boletas ? QStringLiteral("EnvioBOLETA_v11.xsd") : QStringLiteral("EnvioDTE_v10.xsd");
}

namespace {

struct LetraEstadoDE {
    TEstadoDE Estado;
    char16_t Letra;
};

// Vacio and Otro have no letter here; the conversions handle them apart.
constexpr LetraEstadoDE kLetrasDE[] = {
    {TEstadoDE::Pendiente, u'P'},          {TEstadoDE::Enviado, u'S'},   {TEstadoDE::Aceptado, u'A'},
    {TEstadoDE::AceptadoConReparos, u'O'}, {TEstadoDE::Rechazado, u'R'}, {TEstadoDE::SinCambio, u'G'},
    {TEstadoDE::ConReparos, u'D'},
};

struct LetraEstadoCli {
    TEstadoCli Estado;
    char16_t Letra;
};

// Not interchangeable with the table above: sent is "E" here and "S" there.
constexpr LetraEstadoCli kLetrasCli[] = {
    {TEstadoCli::Enviado, u'E'},   {TEstadoCli::Leido, u'L'},
    {TEstadoCli::Aceptado, u'A'},  {TEstadoCli::AceptadoConDiscrepancia, u'O'},
    {TEstadoCli::Rechazado, u'R'},
};

}  // namespace

// The text is not trimmed: "A" gives Aceptado, but "A " has two characters and gives Otro.
TEstadoDE EstadoDEDesdeTexto(const QString& Letra)
{
    if (Letra.isEmpty())
        return TEstadoDE::Vacio;
    if (Letra.size() == 1) {
        for (const LetraEstadoDE& l : kLetrasDE) {
            if (Letra.at(0) == QChar(l.Letra))
                return l.Estado;
        }
    }
    return TEstadoDE::Otro;
}

// Vacio and Otro both give an empty text, so an unknown letter does not survive reading and
// writing back.
QString TextoEstadoDE(TEstadoDE Estado)
{
    for (const LetraEstadoDE& l : kLetrasDE) {
        if (l.Estado == Estado)
            return QString(QChar(l.Letra));
    }
    return QString();
}

bool EsAceptadoDE(TEstadoDE Estado) { return Estado == TEstadoDE::Aceptado || Estado == TEstadoDE::AceptadoConReparos; }

TEstadoCli EstadoCliDesdeTexto(const QString& Letra)
{
    if (Letra.isEmpty())
        return TEstadoCli::Pendiente;
    if (Letra.size() == 1) {
        for (const LetraEstadoCli& l : kLetrasCli) {
            if (Letra.at(0) == QChar(l.Letra))
                return l.Estado;
        }
    }
    return TEstadoCli::Otro;
}

// Pendiente is stored as an empty text, and Otro gives the same.
QString TextoEstadoCli(TEstadoCli Estado)
{
    for (const LetraEstadoCli& l : kLetrasCli) {
        if (l.Estado == Estado)
            return QString(QChar(l.Letra));
    }
    return QString();
}
