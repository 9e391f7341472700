#pragma once
// Read-only views of the single-row parameter tables of the suite's other modules: bar codes (GVA40), stock
// (STA16), treasury (SBA31) and accounting (ACT_CNA38). Each opens its table under the connection alias given and
// reads the row fetched at open (or at the last Refrescar); an open failure propagates out of the constructor.

#include "data/uControlesKolvy.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <memory>

class TParamsCodigoBarras {
public:
    explicit TParamsCodigoBarras(const QString& DatabaseName);
    ~TParamsCodigoBarras();

    // Flags that mark an amount and a weight bar code, and the bar-code mask.
    QString GetBanderaImporte() const;
    QString GetBanderaPeso() const;
    QString GetMascaraBarras() const;
    int GetLongitudBarras() const;
    QString GetTipoLecturaArticulo() const;
    int GetUnidadPeso() const;
    double GetUnidadImporte() const;
    double GetMultiplicadorPeso() const;
    // Upper-cased "S".
    bool GetAdmitePrecioCero() const;
    bool GetEnterPorLectora() const;
    // Positions inside the bar code.
    int GetDesdeImportePeso() const;
    int GetHastaImportePeso() const;
    int GetDesdeArt() const;
    int GetHastaArt() const;
    int GetDesdeCodigo() const;
    int GetHastaCodigo() const;

private:
    std::unique_ptr<TCB4TableJW> tblParamCodBarras;
};

class TParamsStock {
public:
    explicit TParamsStock(const QString& DatabaseName);
    ~TParamsStock();

    void Refrescar();
    QString GetTomaDeInventario() const;

private:
    std::unique_ptr<TCB4TableJW> tblParam;
};

class TParamsFondos {
public:
    explicit TParamsFondos(const QString& DatabaseName);
    ~TParamsFondos();

    void Refrescar();
    QString GetClasifRenglon() const;
    QString GetControlaClasif() const;
    QString GetEditaClasifCpas() const;
    QString GetFechaReversion() const;
    QString GetFechaFutura() const;
    TDateTime GetFechaCierreComp() const;
    int GetIDGVA81ClasHPag() const;
    // USA_CLASIF = "S".
    bool GetUsaClasificacion() const;

private:
    std::unique_ptr<TCB4TableJW> tblParam;
};

class TParamsContabilidad {
public:
    explicit TParamsContabilidad(const QString& DatabaseName);
    ~TParamsContabilidad();

    void Refrescar();
    // The company keeps its accounting in the suite's own accounting module.
    bool UsaContabilidadKolvy() const;
    // The table has at least one row.
    bool HayRegistros() const;

private:
    std::unique_ptr<TCB4TableJW> tblParam;
};
