/*
 * Holds a copy of one document's data together with a difference flag and the collected lines. The
 * comparer fills the data once, when it creates the row, and afterwards only appends lines and
 * updates the flag. Changing the type or folio also re-files the row in its list's search index,
 * while the other setters are plain assignments.
 */
#pragma once
// One row of a reconciliation's result: the document it describes and the lines that say what differs.

#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>

#include <memory>

class TIndiceTipoFolio;

class TComprobanteChileResultadoComparacionItem {
public:
    TComprobanteChileResultadoComparacionItem() = default;
    // A copy would carry the same index pointer and position, so changing its type or folio would
    // move the original's entry.
    TComprobanteChileResultadoComparacionItem(const TComprobanteChileResultadoComparacionItem&) = delete;
    TComprobanteChileResultadoComparacionItem& operator=(const TComprobanteChileResultadoComparacionItem&) = delete;

    // Whether the row counts as a difference.
    bool Dif() const { return FDif; }
    // Overwrites the flag; keeping an earlier difference is up to the caller, which combines the
    // old value with the new one.
    void SetDif(bool v) { FDif = v; }
    int TDocDTE() const { return FTdocDTE; }
    void SetTDocDTE(int v);
    qint64 Folio() const { return FFolio; }
    void SetFolio(qint64 v);
    const QString& Codigo() const { return FCodigo; }
    void SetCodigo(const QString& v) { FCodigo = v; }
    const QString& Rut() const { return FRut; }
    // Neither the RUT nor the code is part of the index key, so changing them needs no move.
    void SetRut(const QString& v) { FRut = v; }
    const QString& RazonSocial() const { return FRazonSocial; }
    void SetRazonSocial(const QString& v) { FRazonSocial = v; }
    TDateTime FechaDocto() const { return FFechaDocto; }
    void SetFechaDocto(TDateTime v) { FFechaDocto = v; }
    long double MontoExento() const { return FMontoExento; }
    void SetMontoExento(long double v) { FMontoExento = v; }
    long double MontoNeto() const { return FMontoNeto; }
    void SetMontoNeto(long double v) { FMontoNeto = v; }
    long double IvaRecuperable() const { return FIvaRecuperable; }
    void SetIvaRecuperable(long double v) { FIvaRecuperable = v; }
    long double IvaUsoComun() const { return FIvaUsoComun; }
    void SetIvaUsoComun(long double v) { FIvaUsoComun = v; }
    long double IvaNoRecuperable() const { return FIvaNoRecuperable; }
    void SetIvaNoRecuperable(long double v) { FIvaNoRecuperable = v; }
    long double MontoTotal() const { return FMontoTotal; }
    void SetMontoTotal(long double v) { FMontoTotal = v; }
    int TipoTransaccion() const { return FTipoTransaccion; }
    void SetTipoTransaccion(int v) { FTipoTransaccion = v; }
    // The row's lines, created on first use.
    QStringList& Diferencias();
    long double ValorOtrosImpuestos() const { return FValorOtrosImpuestos; }
    void SetValorOtrosImpuestos(long double v) { FValorOtrosImpuestos = v; }
    const QString& TComp() const { return FTcomp; }
    void SetTComp(const QString& v) { FTcomp = v; }
    const QString& NComp() const { return FNComp; }
    void SetNComp(const QString& v) { FNComp = v; }
    TDateTime FechaReclamo() const { return FFechaReclamo; }
    void SetFechaReclamo(TDateTime v) { FFechaReclamo = v; }
    int Sucursal() const { return FSucursal; }
    void SetSucursal(int v) { FSucursal = v; }

    // Frees the row's lines (the next read of Diferencias starts an empty list).
    void LiberarStringList() { FDiferencias.reset(); }
    int Index() const { return FIndex; }

private:
    // The index pointer and the position have no public setters; the list gets at them through
    // this friendship.
    friend class TComprobanteChileResultadoComparacionList;
    bool FDif = false;
    int FTdocDTE = 0;
    qint64 FFolio = 0;
    QString FCodigo;
    QString FRut;
    QString FRazonSocial;
    TDateTime FFechaDocto = 0;
    // Amounts keep the extended precision of the source documents, so copying them loses no
    // digits.
    long double FMontoExento = 0;
    long double FMontoNeto = 0;
    long double FIvaRecuperable = 0;
    long double FIvaUsoComun = 0;
    long double FIvaNoRecuperable = 0;
    long double FMontoTotal = 0;
    int FTipoTransaccion = 0;
    // Null until Diferencias is first called. A reference obtained from it dangles once
    // LiberarStringList runs or the row is destroyed.
    std::unique_ptr<QStringList> FDiferencias;
    long double FValorOtrosImpuestos = 0;
    QString FTcomp;
    QString FNComp;
    TDateTime FFechaReclamo = 0;
    int FSucursal = 0;

    // Not owned. While it is null, the type and folio setters only store the value.
    TIndiceTipoFolio* FIndice = nullptr;
    // Passed to the index on every move, so it must match the row's place in the list; -1 means it
    // has none yet.
    int FIndex = -1;
};
