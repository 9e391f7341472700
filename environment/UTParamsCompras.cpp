/*
 * Gives typed access to the purchasing parameters. The constructor opens table CPA10 and the
 * simple getters read one column of that open dataset at each call, through the conversion helpers
 * of params. The checkbook questions go to table CPA56 instead: each runs its own statement
 * through ConsultaAparte, on a short-lived connection that reuses the connection string of the
 * parameter table's database. Those answers therefore come from the database at each call, while
 * the simple getters depend on the dataset that Refrescar reopens.
 */
#include "environment/UTParamsCompras.h"

#include "environment/uParamsLectura.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Strings.h"

using namespace params;

namespace {

// Runs one statement on a fresh connection with the given connection string, decimal columns read as floating
// point; AFila receives the open dataset (positioned on its first row) and reads what it needs.
template <class F> auto ConsultaAparte(const QString& AConnectionString, const QString& ASql, F AFila)
{
    // Declared before the dataset so that it is destroyed after it: the dataset holds a pointer to
    // this connection for its whole life.
    db::Connection conexion;
    conexion.Open(AConnectionString);
    TCustomADODataSet consulta;
    consulta.SetConnection(&conexion);
    consulta.SetEnableBCD(false);
    // A static cursor knows its number of rows, which GetTalonarioDefecto needs for its
    // RecordCount test. Like the other settings, it is made before Open.
    consulta.SetCursorType(ctStatic);
    consulta.SetCommandText(ASql);
    consulta.Open();
    // The dataset and the connection close on return, so AFila must take out plain values, not
    // pointers to fields. It is also called when the statement finds no rows and has to handle
    // that case itself.
    return AFila(consulta);
}

// A checkbook code as it goes into a statement: trimmed, a whole number, quoted.
QString CodigoTalonario(const QString& ATalonario)
{
    // The trimmed text is what goes into the statement; the number serves only as a test. So " 007
    // " becomes '007' with its zeros kept, while "A1" raises EConvertError before any connection
    // is opened.
    const QString codigo = Trim(ATalonario);
    int numero = 0;
    if (!TryStrToInt(codigo, numero))
        throw EConvertError(QStringLiteral("El código de talonario '%1' no es un número válido.").arg(ATalonario));
    return db::SqlQuoted(codigo);
}

}  // namespace

TParamsCompras::TParamsCompras(const QString& DatabaseName)
    : tblParam(AbrirTabla(QStringLiteral("CPA10"), DatabaseName))
{}

TParamsCompras::~TParamsCompras() = default;

// Reopens the same dataset object, so the getters need no change to read from it afterwards.
void TParamsCompras::Refrescar() { Reabrir(*tblParam); }

// This getter and the simple ones below keep no copy of what they read. The helper chosen
// (Booleano, Flotante, Texto, Entero or Fecha) fixes how the column is converted, so it has to
// suit both the column and the return type.
bool TParamsCompras::GetAutorizaFactura() const { return Booleano(*tblParam, QStringLiteral("AUTORIZ_FP")); }
bool TParamsCompras::GetAutorizaNotaCredito() const { return Booleano(*tblParam, QStringLiteral("AUTORIZ_NC")); }
bool TParamsCompras::GetAutorizaNotaDebito() const { return Booleano(*tblParam, QStringLiteral("AUTORIZ_ND")); }
bool TParamsCompras::GetAutorizaOrdenPago() const { return Booleano(*tblParam, QStringLiteral("AUTORIZ_OP")); }
bool TParamsCompras::GetAutorizaPagoMasivo() const { return Booleano(*tblParam, QStringLiteral("AUTORIZ_PM")); }
double TParamsCompras::GetMinimoFactura() const { return Flotante(*tblParam, QStringLiteral("MINIMO_FP")); }
double TParamsCompras::GetMinimoNotaCredito() const { return Flotante(*tblParam, QStringLiteral("MINIMO_NC")); }
double TParamsCompras::GetMinimoNotaDebito() const { return Flotante(*tblParam, QStringLiteral("MINIMO_ND")); }
double TParamsCompras::GetCotizacion() const { return Flotante(*tblParam, QStringLiteral("COTIZACION")); }
QString TParamsCompras::GetMonedaImporte() const { return Texto(*tblParam, QStringLiteral("MONEDA_IMP")); }
QString TParamsCompras::GetLeyMonedaCorriente() const { return Texto(*tblParam, QStringLiteral("LEY_MON_CT")); }
QString TParamsCompras::GetLeyMonedaExtranjera() const { return Texto(*tblParam, QStringLiteral("LEY_MON_EX")); }
bool TParamsCompras::GetPago_Cheque() const { return Booleano(*tblParam, QStringLiteral("PAGO_CHE")); }
bool TParamsCompras::GetEditaFondos() const { return Booleano(*tblParam, QStringLiteral("ED_CFONDO")); }
double TParamsCompras::GetMedioPagoDefecto() const { return Flotante(*tblParam, QStringLiteral("CFONDO_PM")); }
double TParamsCompras::GetCuentaUnicaDefecto() const { return Flotante(*tblParam, QStringLiteral("CFUNICA_PM")); }
bool TParamsCompras::GetUsaPagoMasivo() const { return Booleano(*tblParam, QStringLiteral("USA_PM")); }
bool TParamsCompras::GetUsaClasificacionComp() const { return Booleano(*tblParam, QStringLiteral("USA_CLASIF")); }
bool TParamsCompras::GetUsaClasificacionOP() const { return Booleano(*tblParam, QStringLiteral("CLASIF_OP")); }
QString TParamsCompras::GetSiempreClasifica() const { return Texto(*tblParam, QStringLiteral("SIEMP_CLA")); }
QString TParamsCompras::GetClasificHabitualOP() const { return Texto(*tblParam, QStringLiteral("CLAS_H_OP")); }
bool TParamsCompras::VerificaExistenciaCuenta() const { return Booleano(*tblParam, QStringLiteral("VERIF_CTA")); }
TDateTime TParamsCompras::GetFechaCierrePag() const { return Fecha(*tblParam, QStringLiteral("CIERRE_PAG")); }
QString TParamsCompras::GetControlFechaDiaOP() const
{
    return Texto(*tblParam, QStringLiteral("CONTROL_FECHA_DIA_OP"));
}
int TParamsCompras::GetDiasCheques() const { return Entero(*tblParam, QStringLiteral("DIAS_CH_PM")); }
bool TParamsCompras::GetCalcRetGa() const { return Booleano(*tblParam, QStringLiteral("CAL_RET_GA")); }
bool TParamsCompras::GetCalcRetIVA() const { return Booleano(*tblParam, QStringLiteral("CAL_RET_IV")); }
bool TParamsCompras::GetCalcRetIB() const { return Booleano(*tblParam, QStringLiteral("CAL_RET_IB")); }
bool TParamsCompras::GetCalcRetOT() const { return Booleano(*tblParam, QStringLiteral("CAL_RET_OT")); }
bool TParamsCompras::GetPagoConDif() const { return Booleano(*tblParam, QStringLiteral("PAGA_DIF")); }
// On unless the column says "N": the test is negated, so a value such as "S" or "X" leaves the
// control active. The two folio options below work the other way round.
bool TParamsCompras::GetControlDifComp() const
{
    return !Igual(*tblParam, QStringLiteral("DIFE_COMP"), QStringLiteral("N"));
}
QString TParamsCompras::GetContactoDTE() const { return Texto(*tblParam, QStringLiteral("CONTAC_DTE")); }
QString TParamsCompras::GetFonoDTE() const { return Texto(*tblParam, QStringLiteral("TEL_DTE")); }
QString TParamsCompras::GetCorreoDTE() const { return Texto(*tblParam, QStringLiteral("EMAIL_DTE")); }
// On only when the column matches "S"; another value, such as "N", gives false.
bool TParamsCompras::AsignaFolioAutomaticamente() const
{
    return Igual(*tblParam, QStringLiteral("ASIG_FOLIO_AUTOMATICO"), QStringLiteral("S"));
}
bool TParamsCompras::FolioModoCentralizado() const
{
    return Igual(*tblParam, QStringLiteral("FOLIO_MODO_CENTRALIZADO"), QStringLiteral("S"));
}

// Gives a code only when exactly one row of CPA56 has TIPO_COMP 'P'. With none, or with two or
// more, there is no single default and the answer is "", which GetEditaNumeroOP and
// GetProximoNumeroOP both accept.
QString TParamsCompras::GetTalonarioDefecto() const
{
    return ConsultaAparte(
        tblParam->Database()->ConnectionString(), QStringLiteral("SELECT TALONARIO FROM CPA56 WHERE TIPO_COMP = 'P'  "),
        [](TCustomADODataSet& q) {
            return q.RecordCount() == 1 ? q.FieldByName(QStringLiteral("TALONARIO"))->AsString() : QString();
        });
}

bool TParamsCompras::GetEditaNumeroOP(const QString& ATalonario) const
{
    // This test must come before CodigoTalonario, which raises on an empty text. Text made only of
    // blanks is not empty here, so it does reach that function and raises.
    if (ATalonario.isEmpty())
        return false;
    // A code without a row in CPA56 gives false; IsEmpty is tested first so that the field is read
    // only when there is a row.
    return ConsultaAparte(
        tblParam->Database()->ConnectionString(),
        QStringLiteral("SELECT EDITA_NRO FROM CPA56 WHERE TALONARIO = ") + CodigoTalonario(ATalonario),
        [](TCustomADODataSet& q) { return !q.IsEmpty() && q.FieldByName(QStringLiteral("EDITA_NRO"))->AsBoolean(); });
}

// Only reads the next number and does not advance it: repeated calls give the same answer until
// the row in CPA56 changes. An unknown code gives "", as an empty one does.
QString TParamsCompras::GetProximoNumeroOP(const QString& Talonario) const
{
    if (Talonario.isEmpty())
        return QString();
    // The alias takes the name of one of the joined columns, so the field read below is the whole
    // text, not the column alone. With SUCURSAL "0001" and PROXIMO "00000123" the answer is "
    // 000100000123".
    return ConsultaAparte(tblParam->Database()->ConnectionString(),
                          QStringLiteral("SELECT ' '+SUCURSAL + PROXIMO AS PROXIMO FROM CPA56 WHERE TALONARIO = ") +
                              CodigoTalonario(Talonario),
                          [](TCustomADODataSet& q) {
                              // The leading blank is part of the answer (the plain dataset keeps it).
                              return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("PROXIMO"))->AsString();
                          });
}
