#pragma once
// One document of either side of a reconciliation: read from a registry file of the tax authority or from the
// company's own books. Amounts are kept in extended precision, as the comparison checks them for exact equality.

#include "platform/rtl/DateTime.h"

#include <QString>

// The registry state of a document; for a document of a registry file, the kind of file it came from.
enum TEnumEstados { eRegistro, ePendiente, eReclamado, eNoIncluir, eResumenVenta, eSinAsignar, eRechazado };

// The text of a state in difference lines ("Aceptado", "Pendiente", ...).
QString TextoEstado(TEnumEstados AEstado);

class TIndiceTipoFolio;

class TComprobanteChileItem {
public:
    TComprobanteChileItem() = default;
    TComprobanteChileItem(const TComprobanteChileItem&) = delete;
    TComprobanteChileItem& operator=(const TComprobanteChileItem&) = delete;

    int TDocDTE() const { return FTDocDTE; }
    void SetTDocDTE(int v);
    qint64 Folio() const { return FFolio; }
    void SetFolio(qint64 v);
    const QString& Codigo() const { return FCodigo; }
    void SetCodigo(const QString& v) { FCodigo = v; }
    const QString& Rut() const { return FRut; }
    void SetRut(const QString& v) { FRut = v; }
    const QString& RazonSocial() const { return FRazonSocial; }
    void SetRazonSocial(const QString& v) { FRazonSocial = v; }
    TDateTime FechaDocto() const { return FFechaDocto; }
    void SetFechaDocto(TDateTime v) { FFechaDocto = v; }
    TDateTime FechaRecepcionSII() const { return FFechaRecepcionSII; }
    void SetFechaRecepcionSII(TDateTime v) { FFechaRecepcionSII = v; }
    long double MontoExento() const { return FMontoExento; }
    void SetMontoExento(long double v) { FMontoExento = v; }
    long double MontoNeto() const { return FMontoNeto; }
    void SetMontoNeto(long double v) { FMontoNeto = v; }
    long double IVARecuperable() const { return FIVARecuperable; }
    void SetIVARecuperable(long double v) { FIVARecuperable = v; }
    // Purchases: VAT of common use; sales: the document's VAT.
    long double IVAUsoComun() const { return FIVAUsoComun; }
    void SetIVAUsoComun(long double v) { FIVAUsoComun = v; }
    long double IVANoRecuperable() const { return FIVANoRecuperable; }
    void SetIVANoRecuperable(long double v) { FIVANoRecuperable = v; }
    long double MontoTotal() const { return FMontoTotal; }
    void SetMontoTotal(long double v) { FMontoTotal = v; }
    int TipoTransaccion() const { return FTipoTransaccion; }
    void SetTipoTransaccion(int v) { FTipoTransaccion = v; }
    TEnumEstados Estado() const { return FEstado; }
    void SetEstado(TEnumEstados v) { FEstado = v; }
    // The books' reception marker: "X" when no received electronic document backs the purchase.
    const QString& Registrado() const { return FRegistrado; }
    void SetRegistrado(const QString& v) { FRegistrado = v; }
    long double ValorOtrosImpuestos() const { return FValorOtrosImpuestos; }
    void SetValorOtrosImpuestos(long double v) { FValorOtrosImpuestos = v; }
    const QString& TComp() const { return FTcomp; }
    void SetTComp(const QString& v) { FTcomp = v; }
    const QString& NComp() const { return FNcomp; }
    void SetNComp(const QString& v) { FNcomp = v; }
    TDateTime FechaReclamo() const { return FFechaReclamo; }
    void SetFechaReclamo(TDateTime v) { FFechaReclamo = v; }
    int Sucursal() const { return FSucursal; }
    void SetSucursal(int v) { FSucursal = v; }

    // The position in its list.
    int Index() const { return FIndex; }

private:
    friend class TComprobanteChileList;
    long double FMontoNeto = 0;
    TDateTime FFechaDocto = 0;
    QString FRazonSocial;
    QString FCodigo;
    TDateTime FFechaRecepcionSII = 0;
    int FTDocDTE = 0;
    QString FRut;
    long double FIVAUsoComun = 0;
    long double FIVARecuperable = 0;
    int FTipoTransaccion = 0;
    qint64 FFolio = 0;
    long double FMontoTotal = 0;
    long double FIVANoRecuperable = 0;
    TEnumEstados FEstado = eRegistro;
    long double FMontoExento = 0;
    QString FRegistrado;
    long double FValorOtrosImpuestos = 0;
    QString FTcomp;
    QString FNcomp;
    TDateTime FFechaReclamo = 0;
    int FSucursal = 0;

    // The owning list's search index, kept current when the type or the folio changes.
    TIndiceTipoFolio* FIndice = nullptr;
    int FIndex = -1;
};
