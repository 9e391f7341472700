#pragma once
// The segment summaries of the sales and purchase books: one per document type of a segment, with its counts and
// amounts in pesos. Each summary owns the items of its total lists (kept in insertion order); the look-ups answer
// the first item with the key, or nullptr.

#include "books/uListaLibros.h"
#include "dte/model/uDTE_Types.h"

#include <QtGlobal>

class TDTEIECV_ResumenSegmento {
public:
    virtual ~TDTEIECV_ResumenSegmento();

    qint32 TpoDoc = 0;      // tax document type
    double TotDoc = 0;      // documents
    double TotAnulado = 0;  // annulled documents
    double TotOpExe = 0;    // documents with an exempt amount
    double TotMntExe = 0;
    double TotMntNeto = 0;
    double TotMntIVA = 0;
    double TotMntTotal = 0;
    double TotIVANoRetenido = 0;
    double TasaIva = 0;      // VAT rate of the type, in percent
    double TotEmitidos = 0;  // documents not annulled

    TDTEIECV_TotOtrosImp* AddTotOtrosImp() { return FTotOtrosImp.Add(); }
    int AddTotOtrosImp(std::unique_ptr<TDTEIECV_TotOtrosImp> Item) { return FTotOtrosImp.Add(std::move(Item)); }
    int RemoveTotOtrosImp(const TDTEIECV_TotOtrosImp* Item) { return FTotOtrosImp.Remove(Item); }
    const TListaLibro<TDTEIECV_TotOtrosImp>& TotOtrosImp() const { return FTotOtrosImp; }
    TDTEIECV_TotOtrosImp* GetTotOtrosImpByCodImp(qint32 CodImp) const;

private:
    TListaLibro<TDTEIECV_TotOtrosImp> FTotOtrosImp;
};

// Sales.
class TDTEIEV_ResumenSegmento : public TDTEIECV_ResumenSegmento {
public:
    double TotIVAFueraPlazo = 0;
    double TotIVAPropio = 0;
    double TotIVATerceros = 0;
    double TotLey18211 = 0;
    qint32 TotOpIVARetTotal = 0;
    double TotIVARetTotal = 0;
    qint32 TotOpIVARetParcial = 0;
    double TotIVARetParcial = 0;
    double TotCreEC = 0;
    double TotDepEnvase = 0;
    qint32 TotOpIVANoRetenido = 0;
    double TotMntNoFact = 0;
    double TotMntPeriodo = 0;
    double TotPsjNac = 0;
    double TotPsjInt = 0;

    TDTEIEV_TotLiquidaciones* AddTotLiquidaciones() { return FTotLiquidaciones.Add(); }
    int AddTotLiquidaciones(std::unique_ptr<TDTEIEV_TotLiquidaciones> Item)
    {
        return FTotLiquidaciones.Add(std::move(Item));
    }
    int RemoveTotLiquidaciones(const TDTEIEV_TotLiquidaciones* Item) { return FTotLiquidaciones.Remove(Item); }
    const TListaLibro<TDTEIEV_TotLiquidaciones>& TotLiquidaciones() const { return FTotLiquidaciones; }

private:
    TListaLibro<TDTEIEV_TotLiquidaciones> FTotLiquidaciones;
};

// Purchases.
class TDTEIEC_ResumenSegmento : public TDTEIECV_ResumenSegmento {
public:
    qint32 TpoImp = 1;
    qint32 TotOpIVARec = 0;  // documents with recoverable VAT
    qint32 TotOpActivoFijo = 0;
    double TotMntActivoFijo = 0;
    double TotMntIVAActivoFijo = 0;
    qint32 TotOpIVAUsoComun = 0;
    double TotIVAUsoComun = 0;
    double TotImpSinCredito = 0;
    double TotTabPuros = 0;
    double TotTabCigarrillos = 0;
    double TotTabElaborado = 0;

    TDTEIEC_TotIVANoRec* AddTotIVANoRec() { return FTotIVANoRec.Add(); }
    int AddTotIVANoRec(std::unique_ptr<TDTEIEC_TotIVANoRec> Item) { return FTotIVANoRec.Add(std::move(Item)); }
    int RemoveTotIVANoRec(const TDTEIEC_TotIVANoRec* Item) { return FTotIVANoRec.Remove(Item); }
    const TListaLibro<TDTEIEC_TotIVANoRec>& TotIVANoRec() const { return FTotIVANoRec; }
    TDTEIEC_TotIVANoRec* GetTotIVANoRecByCodIVANoRec(TCodIVANoRec CodIVANoRec) const;

private:
    TListaLibro<TDTEIEC_TotIVANoRec> FTotIVANoRec;
};
