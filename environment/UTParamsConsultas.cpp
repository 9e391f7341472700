/*
 * Runs one fixed SELECT per question and turns the resulting row into a plain value, with a
 * default when no row comes back. The branch and transfer readers go through ConsultaSobre and
 * Abrir on a connection given by the caller; the two currency readers go through DataSetSobreAlias
 * and IdMoneda on a connection alias. TParamsTransferencia queries in its constructor and answers
 * later from that open row, while the others run their statement again at each call.
 */
#include "environment/UTParamsConsultas.h"
#include "data/uDataSetUtils.h"

#include "environment/uParamsLectura.h"
#include "platform/db/SqlText.h"

namespace {

std::unique_ptr<TCustomADODataSet> ConsultaSobre(db::Connection* aConnection)
{
    auto consulta = std::make_unique<TCustomADODataSet>();
    consulta->SetConnection(aConnection);
    consulta->SetEnableBCD(false);
    return consulta;
}

// Runs the statement on the query (closed first), connecting its connection when needed.
void Abrir(TCustomADODataSet& AConsulta, const QString& ASql)
{
    AConsulta.Close();
    AConsulta.SetCommandText(ASql);
    // A query without a connection skips the connect step and goes straight to Open.
    if (AConsulta.Connection())
        params::Conectar(*AConsulta.Connection());
    AConsulta.Open();
}

// A Variant lets the callers tell "no such currency" (Null) from any stored identifier. When
// several rows match, only the one current after Open counts.
Variant IdMoneda(TADODataSetJW& ADataSet, const QString& ASql)
{
    // The preceding call leaves the dataset open, so it has to be closed before its statement is
    // replaced.
    ADataSet.Close();
    ADataSet.SetCommandText(ASql);
    ADataSet.LockAddFile();
    ADataSet.Open();
    if (ADataSet.IsEmpty())
        return Variant::Null();
    return ADataSet.FieldByName(QStringLiteral("ID_MONEDA"))->Value();
}

std::unique_ptr<TADODataSetJW> DataSetSobreAlias(const QString& DatabaseName)
{
    auto dataset = std::make_unique<TADODataSetJW>();
    dataset->SetdatabaseName(DatabaseName);
    return dataset;
}

}  // namespace

// --- Branch -----------------------------------------------------------------------------------------------------

TParamsCentral::TParamsCentral(db::Connection* aConnection) : FAdoQuery(ConsultaSobre(aConnection)) {}

TParamsCentral::~TParamsCentral() = default;

int TParamsCentral::GetNroSucursal()
{
    // Declared before Abrir, so it is destroyed after the return expression has read the field,
    // and also when Abrir throws.
    const TCerrarAlSalir cerrar(*FAdoQuery);
    Abrir(*FAdoQuery, QStringLiteral(" SELECT nro_sucursal  FROM sucursal    JOIN empresa on (sucursal.id_sucursal = "
                                     "empresa.id_sucursal) "));
    // A result of 0 covers both a missing row and a stored 0.
    return FAdoQuery->IsEmpty() ? 0 : FAdoQuery->FieldByName(QStringLiteral("nro_sucursal"))->AsInteger();
}

// --- Transfers --------------------------------------------------------------------------------------------------

TParamsTransferencia::TParamsTransferencia(db::Connection* aConnection) : FAdoQuery(ConsultaSobre(aConnection))
{
    Abrir(*FAdoQuery, QStringLiteral(" SELECT RELACIONA_NUEVOS_REGISTROS  FROM CTA_PARAMETRO_TRANSFERENCIA  "));
    if (!FAdoQuery->IsEmpty())
        FAdoQuery->First();
}

TParamsTransferencia::~TParamsTransferencia() = default;

QString TParamsTransferencia::GetRelacionaNuevosRegistro() const
{
    // No statement runs here: the value is the one the constructor's query fetched, so the query
    // must stay open as long as the object lives.
    return FAdoQuery->FieldByName(QStringLiteral("RELACIONA_NUEVOS_REGISTROS"))->AsString();
}

TParamsTransferenciaMaestro::TParamsTransferenciaMaestro(db::Connection* aConnection)
    : FAdoQuery(ConsultaSobre(aConnection))
{}

TParamsTransferenciaMaestro::~TParamsTransferenciaMaestro() = default;

bool TParamsTransferenciaMaestro::GetAdmSucursal(const QString& Maestro)
{
    const TCerrarAlSalir cerrar(*FAdoQuery);
    Abrir(*FAdoQuery,
          QStringLiteral(" SELECT ADM_SUCURSAL  FROM CTA_PARAMETRO_TRANSFERENCIA_MAESTRO  WHERE MAESTRO = ") +
              db::SqlQuoted(Maestro));
    // IsEmpty is tested first so that the field is not read without a row. A missing master and a
    // stored False give the same answer.
    return !FAdoQuery->IsEmpty() && FAdoQuery->FieldByName(QStringLiteral("ADM_SUCURSAL"))->AsBoolean();
}

// --- General ledger currencies ----------------------------------------------------------------------------------

TParamsGBL::TParamsGBL(const QString& DatabaseName) : FDataSet(DataSetSobreAlias(DatabaseName)) {}

TParamsGBL::~TParamsGBL() = default;

Variant TParamsGBL::GetMonedaExtranjera()
{
    // The join follows the habitual alternative currency set in PARAMETRO_GBL, and the type filter
    // applies on top of it: a habitual currency of another type yields Null.
    return IdMoneda(*FDataSet, QStringLiteral(" SELECT ID_MONEDA  FROM MONEDA       JOIN PARAMETRO_GBL ON ID_MONEDA = "
                                              "ID_MONEDA_ALTERNATIVA_HABITUAL  WHERE TIPO_MONEDA = ") +
                                   db::SqlQuoted(QStringLiteral("Extranjera contable")));
}

TMonedaGBL::TMonedaGBL(const QString& DatabaseName) : FDataSet(DataSetSobreAlias(DatabaseName)) {}

TMonedaGBL::~TMonedaGBL() = default;

Variant TMonedaGBL::GetMonedaCorriente()
{
    // The type alone selects the currency here; PARAMETRO_GBL plays no part.
    return IdMoneda(*FDataSet, QStringLiteral(" SELECT ID_MONEDA  FROM MONEDA       WHERE TIPO_MONEDA = ") +
                                   db::SqlQuoted(QStringLiteral("Corriente")));
}
