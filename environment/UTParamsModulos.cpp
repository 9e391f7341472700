/*
 * Serves the settings of four modules through four independent classes, each owning one open
 * parameter table and reading a column per getter through the params helpers. Nothing is shared
 * between them, so refreshing one leaves the others as they were. TParamsCodigoBarras has no
 * Refrescar: seeing changed bar-code settings takes a new object. TParamsContabilidad also reports
 * whether its table has a row at all.
 */
#include "environment/UTParamsModulos.h"

#include "environment/uParamsLectura.h"

using namespace params;

// --- Bar codes ------------------------------------------------------------------------------------------------------

TParamsCodigoBarras::TParamsCodigoBarras(const QString& DatabaseName)
    : tblParamCodBarras(AbrirTabla(QStringLiteral("GVA40"), DatabaseName))
{}

TParamsCodigoBarras::~TParamsCodigoBarras() = default;

QString TParamsCodigoBarras::GetBanderaImporte() const
{
    return Texto(*tblParamCodBarras, QStringLiteral("BAN_IMPORT"));
}
QString TParamsCodigoBarras::GetBanderaPeso() const { return Texto(*tblParamCodBarras, QStringLiteral("BAN_PESO")); }
QString TParamsCodigoBarras::GetMascaraBarras() const { return Texto(*tblParamCodBarras, QStringLiteral("MASCARA")); }
int TParamsCodigoBarras::GetLongitudBarras() const { return Entero(*tblParamCodBarras, QStringLiteral("LONG_CBARR")); }
QString TParamsCodigoBarras::GetTipoLecturaArticulo() const
{
    return Texto(*tblParamCodBarras, QStringLiteral("ART_SINONI"));
}
// Read as an integer, whereas the amount unit and the weight multiplier below are floating point
// and can carry fractions.
int TParamsCodigoBarras::GetUnidadPeso() const { return Entero(*tblParamCodBarras, QStringLiteral("DECI_PESO")); }
double TParamsCodigoBarras::GetUnidadImporte() const { return Flotante(*tblParamCodBarras, QStringLiteral("D_IMP")); }
double TParamsCodigoBarras::GetMultiplicadorPeso() const
{
    return Flotante(*tblParamCodBarras, QStringLiteral("M_PESO"));
}
bool TParamsCodigoBarras::GetAdmitePrecioCero() const
{
    // Accepts "S" and "s" alike, as GetEnterPorLectora does.
    return IgualMayus(*tblParamCodBarras, QStringLiteral("MODALIDAD_SIN_PRECIO"), QStringLiteral("S"));
}
bool TParamsCodigoBarras::GetEnterPorLectora() const
{
    return IgualMayus(*tblParamCodBarras, QStringLiteral("APLI_ENTER"), QStringLiteral("S"));
}
// Amount and weight share this one pair of positions, D_IMP_PESO to H_IMP_PESO; the flags from
// GetBanderaImporte and GetBanderaPeso tell which of the two a bar code carries.
int TParamsCodigoBarras::GetDesdeImportePeso() const
{
    return Entero(*tblParamCodBarras, QStringLiteral("D_IMP_PESO"));
}
int TParamsCodigoBarras::GetHastaImportePeso() const
{
    return Entero(*tblParamCodBarras, QStringLiteral("H_IMP_PESO"));
}
// The position getters return the numbers as stored; neither their order nor their fit within
// GetLongitudBarras is checked here.
int TParamsCodigoBarras::GetDesdeArt() const { return Entero(*tblParamCodBarras, QStringLiteral("D_ARTICULO")); }
int TParamsCodigoBarras::GetHastaArt() const { return Entero(*tblParamCodBarras, QStringLiteral("H_ARTICULO")); }
// Reads the D_BANDERA and H_BANDERA columns, so this pair locates the flag inside the bar code;
// the article's positions come from GetDesdeArt and GetHastaArt.
int TParamsCodigoBarras::GetDesdeCodigo() const { return Entero(*tblParamCodBarras, QStringLiteral("D_BANDERA")); }
int TParamsCodigoBarras::GetHastaCodigo() const { return Entero(*tblParamCodBarras, QStringLiteral("H_BANDERA")); }

// --- Stock ----------------------------------------------------------------------------------------------------------

TParamsStock::TParamsStock(const QString& DatabaseName) : tblParam(AbrirTabla(QStringLiteral("STA16"), DatabaseName)) {}

TParamsStock::~TParamsStock() = default;

// TIPO_INV is fetched again only through this call, so GetTomaDeInventario repeats the earlier
// value until then.
void TParamsStock::Refrescar() { Reabrir(*tblParam); }

QString TParamsStock::GetTomaDeInventario() const { return Texto(*tblParam, QStringLiteral("TIPO_INV")); }

// --- Treasury -------------------------------------------------------------------------------------------------------

TParamsFondos::TParamsFondos(const QString& DatabaseName) : tblParam(AbrirTabla(QStringLiteral("SBA31"), DatabaseName))
{}

TParamsFondos::~TParamsFondos() = default;

void TParamsFondos::Refrescar() { Reabrir(*tblParam); }

QString TParamsFondos::GetClasifRenglon() const { return Texto(*tblParam, QStringLiteral("CLASIF_RENGLON")); }
QString TParamsFondos::GetControlaClasif() const { return Texto(*tblParam, QStringLiteral("SIEMP_CLA")); }
QString TParamsFondos::GetEditaClasifCpas() const { return Texto(*tblParam, QStringLiteral("EDITA_CLASIF_CPA")); }
// Despite the name, this and GetFechaFutura return the column's text, not a TDateTime; of the
// treasury getters only GetFechaCierreComp yields a date.
QString TParamsFondos::GetFechaReversion() const { return Texto(*tblParam, QStringLiteral("FECHA_REV")); }
QString TParamsFondos::GetFechaFutura() const { return Texto(*tblParam, QStringLiteral("FECHA_FUTURA")); }
TDateTime TParamsFondos::GetFechaCierreComp() const { return Fecha(*tblParam, QStringLiteral("CIERRE_COM")); }
int TParamsFondos::GetIDGVA81ClasHPag() const { return Entero(*tblParam, QStringLiteral("id_gva81_clas_h_pag")); }
bool TParamsFondos::GetUsaClasificacion() const
{
    // Exact comparison: a stored "s" reads as False, unlike the bar-code flags above.
    return Igual(*tblParam, QStringLiteral("USA_CLASIF"), QStringLiteral("S"));
}

// --- Accounting -----------------------------------------------------------------------------------------------------

TParamsContabilidad::TParamsContabilidad(const QString& DatabaseName)
    : tblParam(AbrirTabla(QStringLiteral("ACT_CNA38"), DatabaseName))
{}

TParamsContabilidad::~TParamsContabilidad() = default;

void TParamsContabilidad::Refrescar() { Reabrir(*tblParam); }

// Does not consult HayRegistros, which is what tells an empty table from a row whose flag is off.
bool TParamsContabilidad::UsaContabilidadKolvy() const { return Booleano(*tblParam, QStringLiteral("CN_KOLVY")); }

// Bof and Eof hold together only on a dataset without rows. Just after opening a one-row table Bof
// is True and Eof is False, so the result is True; testing either one alone could mistake a cursor
// at one end for an empty table.
bool TParamsContabilidad::HayRegistros() const { return !(tblParam->Bof() && tblParam->Eof()); }
