#pragma once
// The purchases module's parameters: a read-only view of the single row of CPA10, and three questions about the
// payment-order checkbooks of CPA56.
//
// The row is fetched when the table opens and again only at Refrescar. The checkbook questions run one statement
// each on a connection of their own, opened with the connection string of the CPA10 table's connection.

#include "data/uControlesKolvy.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <memory>

class TParamsCompras {
public:
    // Opens CPA10 under the connection alias; an open failure propagates.
    explicit TParamsCompras(const QString& DatabaseName);
    ~TParamsCompras();

    void Refrescar();

    bool GetAutorizaFactura() const;
    bool GetAutorizaNotaCredito() const;
    bool GetAutorizaNotaDebito() const;
    bool GetAutorizaOrdenPago() const;
    bool GetAutorizaPagoMasivo() const;
    double GetMinimoFactura() const;
    double GetMinimoNotaCredito() const;
    double GetMinimoNotaDebito() const;
    double GetCotizacion() const;
    QString GetMonedaImporte() const;
    QString GetLeyMonedaCorriente() const;
    QString GetLeyMonedaExtranjera() const;
    bool GetPago_Cheque() const;
    bool GetEditaFondos() const;
    double GetMedioPagoDefecto() const;
    double GetCuentaUnicaDefecto() const;
    bool GetUsaPagoMasivo() const;
    bool GetUsaClasificacionComp() const;
    bool GetUsaClasificacionOP() const;
    QString GetSiempreClasifica() const;
    QString GetClasificHabitualOP() const;
    bool VerificaExistenciaCuenta() const;
    TDateTime GetFechaCierrePag() const;
    QString GetControlFechaDiaOP() const;
    int GetDiasCheques() const;
    bool GetCalcRetGa() const;
    bool GetCalcRetIVA() const;
    bool GetCalcRetIB() const;
    bool GetCalcRetOT() const;
    bool GetPagoConDif() const;
    // DIFE_COMP other than "N": an empty or NULL column reads as True.
    bool GetControlDifComp() const;
    QString GetContactoDTE() const;
    QString GetFonoDTE() const;
    QString GetCorreoDTE() const;
    bool AsignaFolioAutomaticamente() const;
    bool FolioModoCentralizado() const;
    // Always True.
    bool GetNumeroOPAutomatica() const { return true; }

    // The payment-order checkbook (CPA56, kind "P") when there is exactly one; empty when none or several.
    QString GetTalonarioDefecto() const;
    // Whether the checkbook's number may be edited; False for an empty code (no query) or an unknown checkbook.
    // A code that is not a whole number raises EConvertError.
    bool GetEditaNumeroOP(const QString& ATalonario) const;
    // " " + branch + next number of the checkbook; empty for an empty code (no query) or an unknown checkbook.
    // A code that is not a whole number raises EConvertError.
    QString GetProximoNumeroOP(const QString& Talonario) const;

private:
    std::unique_ptr<TCB4TableJW> tblParam;
};
