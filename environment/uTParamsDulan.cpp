/*
 * Implements the TRA16 getters by expanding the header's column lists with macros that pair a
 * getter name with a reading function of params. The getters written out by hand add a default, a
 * conversion or a letter test. The constructor opens the table they share, and Refrescar fetches
 * its row again. Only the currency symbol needs a query of its own, whose result is cached.
 */
#include "environment/uTParamsDulan.h"

#include "environment/uParamsLectura.h"
#include "platform/rtl/Strings.h"

using namespace params;

TParamsDulan::TParamsDulan(const QString& DatabaseName) : tblParam(AbrirTabla(QStringLiteral("TRA16"), DatabaseName)) {}

TParamsDulan::~TParamsDulan() = default;

void TParamsDulan::Refrescar() { Reabrir(*tblParam); }

// Lectura is the bare name of a params function taking table and column, found through the using
// directive above.
#define OVLN_TRA16_DEFINIR(Tipo, Nombre, Lectura, Columna)                                                             \
    Tipo TParamsDulan::Nombre() const { return Lectura(*tblParam, QStringLiteral(Columna)); }
#define OVLN_TRA16_TEXTO_DEF(Nombre, Columna) OVLN_TRA16_DEFINIR(QString, Nombre, Texto, Columna)
#define OVLN_TRA16_MAYUS_DEF(Nombre, Columna) OVLN_TRA16_DEFINIR(QString, Nombre, TextoMayus, Columna)
#define OVLN_TRA16_ENTERO_DEF(Nombre, Columna) OVLN_TRA16_DEFINIR(int, Nombre, Entero, Columna)
#define OVLN_TRA16_FLOTANTE_DEF(Nombre, Columna) OVLN_TRA16_DEFINIR(double, Nombre, Flotante, Columna)
#define OVLN_TRA16_BOOLEANO_DEF(Nombre, Columna) OVLN_TRA16_DEFINIR(bool, Nombre, Booleano, Columna)
// Written apart from OVLN_TRA16_DEFINIR because Igual needs a third argument.
#define OVLN_TRA16_IGUAL_S_DEF(Nombre, Columna)                                                                        \
    bool TParamsDulan::Nombre() const { return Igual(*tblParam, QStringLiteral(Columna), QStringLiteral("S")); }
#define OVLN_TRA16_PRIMER_DEF(Nombre, Columna) OVLN_TRA16_DEFINIR(QChar, Nombre, PrimerCaracterMayus, Columna)

OVLN_TRA16_TEXTO(OVLN_TRA16_TEXTO_DEF)
OVLN_TRA16_MAYUS(OVLN_TRA16_MAYUS_DEF)
OVLN_TRA16_ENTERO(OVLN_TRA16_ENTERO_DEF)
OVLN_TRA16_FLOTANTE(OVLN_TRA16_FLOTANTE_DEF)
OVLN_TRA16_BOOLEANO(OVLN_TRA16_BOOLEANO_DEF)
OVLN_TRA16_IGUAL_S(OVLN_TRA16_IGUAL_S_DEF)
OVLN_TRA16_PRIMER(OVLN_TRA16_PRIMER_DEF)

QString TParamsDulan::T_Delivery() const { return Texto(*tblParam, QStringLiteral("T_Delivery")); }

int TParamsDulan::GetCondVenta() const
{
    const Variant valor = tblParam->FieldByName(QStringLiteral("cond_venta"))->Value();
    return valor.IsClear() ? 0 : valor.ToInt();
}

quint32 TParamsDulan::GetColorFondo() const
{
    // The cast keeps the low 32 bits: a stored -1 becomes 4294967295.
    return quint32(tblParam->FieldByName(QStringLiteral("COLOR_PUBL"))->AsLargeInt());
}

bool TParamsDulan::GetObservacionAutomatica() const
{
    return Igual(*tblParam, QStringLiteral("Observ_Aut"), QStringLiteral("A"));
}

int TParamsDulan::GetIniSemana() const
{
    return IgualMayus(*tblParam, QStringLiteral("Ini_semana"), QStringLiteral("D")) ? 1 : 2;
}

TDateTime TParamsDulan::GetMargenReserva() const
{
    const QString margen = Texto(*tblParam, QStringLiteral("Margen"));
    // "0130" gives 1:30, that is 0.0625 of a day; "130" has three characters and gives 0, the same
    // value as "0000".
    if (margen.length() != 4)
        return 0;
    return EncodeTime(StrToInt(margen.left(2)), StrToInt(margen.mid(2, 2)), 0, 0);
}

TAgrupaFueraMenu TParamsDulan::GetAgr_Fmenu() const
{
    // The whole trimmed text is compared, so " c" gives tpSoloComanda but "CF" gives tpNinguna.
    const QString valor = UpperCase(Trim(Texto(*tblParam, QStringLiteral("Agr_fMenu"))));
    if (valor == u"C")
        return tpSoloComanda;
    if (valor == u"F")
        return tpSoloFactura;
    if (valor == u"S")
        return tpComandaFactura;
    return tpNinguna;
}

int TParamsDulan::GetCajaModi() const
{
    const QString valor = Trim(Texto(*tblParam, QStringLiteral("CAJA_MODI")));
    // StrToInt rejects empty text, so a blank column is answered before it.
    return valor.isEmpty() ? 0 : StrToInt(valor);
}

bool TParamsDulan::FlagFiller(int Posicion) const
{
    const QString filler = Texto(*tblParam, QStringLiteral("FILLER"));
    if (Trim(filler).isEmpty())
        return false;
    // Copy counts from 1 and gives "" past the end, so a short FILLER reads as false.
    return Trim(Copy(filler, Posicion, 1)) == u"S";
}

bool TParamsDulan::GetUsaMapaGoogle() const { return FlagFiller(1); }
bool TParamsDulan::GetBusquedaEstrictaCliente() const { return FlagFiller(2); }
bool TParamsDulan::GetCtaCteComandasCerradas() const { return FlagFiller(3); }

bool TParamsDulan::GetUtilizaPromociones() const
{
    // "SI" counts as true, "s" does not.
    return Trim(Texto(*tblParam, QStringLiteral("UTILIZA_PROMOCIONES"))).startsWith(u'S');
}

bool TParamsDulan::GetUsaDescuentosMediosPago() const
{
    return GetUtilizaPromociones() && !GetScriptPromociones().isEmpty();
}

bool TParamsDulan::GetEnviarAntesModificarEstado(bool Salon, bool Delivery) const
{
    const QString envio = GetEnviarAutomatico();
    if (envio.isEmpty())
        return false;
    const QChar e = envio.at(0);
    // The letter is compared as stored, so "d" matches nothing. With "D", Salon true and Delivery
    // false, every test fails and the result is false.
    if (Delivery && (e == u'D' || e == u'E'))
        return true;
    if (Salon && (e == u'L' || e == u'S'))
        return true;
    // Reached whatever the two arguments are: "A" gives true even when both are false.
    return e == u'A' || e == u'M';
}

QString TParamsDulan::GetSiglaMonedaCorriente()
{
    if (FSiglaMonedaCorriente.isEmpty()) {
        // The company connection, the one the parameter table is read through.
        TADODataSetJW consulta;
        consulta.SetConnection(tblParam->Database());
        consulta.SetCommandText(
            QStringLiteral("select sigla_mon from tra60,tra16 where TRA60.cod_moneda=Tra16.Moneda_cte "));
        consulta.Open();
        // With no row the member stays empty, so the next call asks again.
        if (!consulta.IsEmpty())
            FSiglaMonedaCorriente = consulta.FieldByName(QStringLiteral("sigla_mon"))->AsString();
        consulta.Close();
    }
    return FSiglaMonedaCorriente;
}
