#pragma once
// Parameter readers that ask the company database one statement per question: the company's branch number, the
// settings of the data transfer between branches and the two currencies of the general ledger.

#include "data/uControlesKolvy.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <memory>

// The branch this company database belongs to.
class TParamsCentral {
public:
    explicit TParamsCentral(db::Connection* aConnection);
    ~TParamsCentral();

    // nro_sucursal of the company's branch; 0 when there is none.
    int GetNroSucursal();

private:
    std::unique_ptr<TCustomADODataSet> FAdoQuery;
};

// The transfer settings, read once by the constructor.
class TParamsTransferencia {
public:
    // Runs the statement at once; a failure propagates.
    explicit TParamsTransferencia(db::Connection* aConnection);
    ~TParamsTransferencia();

    // RELACIONA_NUEVOS_REGISTROS of the row read by the constructor; empty when there was none.
    QString GetRelacionaNuevosRegistro() const;

private:
    std::unique_ptr<TCustomADODataSet> FAdoQuery;
};

// Which masters the branches administer.
class TParamsTransferenciaMaestro {
public:
    explicit TParamsTransferenciaMaestro(db::Connection* aConnection);
    ~TParamsTransferenciaMaestro();

    // ADM_SUCURSAL of the master's row; False when the master has none.
    bool GetAdmSucursal(const QString& Maestro);

private:
    std::unique_ptr<TCustomADODataSet> FAdoQuery;
};

// The general ledger's habitual foreign currency ("Extranjera contable").
class TParamsGBL {
public:
    explicit TParamsGBL(const QString& DatabaseName);
    ~TParamsGBL();

    // ID_MONEDA, or Null when there is none. The dataset stays open afterwards.
    Variant GetMonedaExtranjera();

private:
    std::unique_ptr<TADODataSetJW> FDataSet;
};

// The general ledger's current currency ("Corriente").
class TMonedaGBL {
public:
    explicit TMonedaGBL(const QString& DatabaseName);
    ~TMonedaGBL();

    // ID_MONEDA, or Null when there is none. The dataset stays open afterwards.
    Variant GetMonedaCorriente();

private:
    std::unique_ptr<TADODataSetJW> FDataSet;
};
