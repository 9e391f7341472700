#pragma once
// The detail lines of the sales and purchase books: one per document the book details. A line owns the items of
// its lists (insertion order). A new line has IVANoRetenido -1 and every other number 0; a purchase line has
// TpoImp 1.

#include "books/uListaLibros.h"
#include "dte/model/uDTE_Types.h"

#include "platform/rtl/DateTime.h"

#include <QString>
#include <QtGlobal>

class TDTEIECV_Detalle {
public:
    virtual ~TDTEIECV_Detalle();

    qint32 TpoDoc = 0;
    QString Emisor;
    double NroDoc = 0;     // folio
    QString Anulado;       // "A" for an annulled document
    qint32 Operacion = 0;  // adjustment books: 1 added, 2 removed
    double TasaImp = 0;    // VAT rate in percent
    qint32 NumInt = 0;     // internal number
    TDateTime FchDoc = 0;
    qint32 CdgSIISucur = 0;  // the authority's branch code
    QString RutDoc;          // counterpart's RUT
    QString RznSoc;          // counterpart's name
    double MntExe = 0;
    double MntNeto = 0;
    double MntIVA = 0;
    double MntTotal = 0;
    double IVANoRetenido = -1;
    bool EstaAnulado = false;    // the folio ranges of the consumption report
    double TotTicketBoleta = 0;  // tickets of a receipt
    QString CodIntCli;           // customer's internal code
    double ImporteOtrosImp = 0;  // sum of the line's other taxes

    TDTEIECV_OtrosImp* AddTotOtrosImp() { return FOtrosImp.Add(); }
    int AddTotOtrosImp(std::unique_ptr<TDTEIECV_OtrosImp> Item) { return FOtrosImp.Add(std::move(Item)); }
    int RemoveTotOtrosImp(const TDTEIECV_OtrosImp* Item) { return FOtrosImp.Remove(Item); }
    const TListaLibro<TDTEIECV_OtrosImp>& OtrosImp() const { return FOtrosImp; }

private:
    TListaLibro<TDTEIECV_OtrosImp> FOtrosImp;
};

// Sales.
class TDTEIEV_Detalle : public TDTEIECV_Detalle {
public:
    qint32 IndServicio = 0;  // service kind 1 to 4, 0 = none
    qint32 IndSinCosto = 0;
    QString NumId;
    QString Nacionalidad;
    qint32 TpoDocRef = 0;  // type of the referenced document
    double FolioDocRef = 0;
    double IVAFueraPlazo = 0;
    double IVAPropio = 0;
    double IVATerceros = 0;
    double Ley18211 = 0;
    double IVARetTotal = 0;
    double IVARetParcial = 0;
    double CredEC = 0;
    double DepEnvase = 0;
    double MntNoFact = 0;
    double MntPeriodo = 0;
    double PsjNac = 0;
    double PsjInt = 0;

    TDTEIEVD_TotLiquidaciones* AddTotLiquidaciones() { return FTotLiquidaciones.Add(); }
    int AddTotLiquidaciones(std::unique_ptr<TDTEIEVD_TotLiquidaciones> Item)
    {
        return FTotLiquidaciones.Add(std::move(Item));
    }
    int RemoveTotLiquidaciones(const TDTEIEVD_TotLiquidaciones* Item) { return FTotLiquidaciones.Remove(Item); }
    const TListaLibro<TDTEIEVD_TotLiquidaciones>& TotLiquidaciones() const { return FTotLiquidaciones; }

private:
    TListaLibro<TDTEIEVD_TotLiquidaciones> FTotLiquidaciones;
};

// Purchases.
class TDTEIEC_Detalle : public TDTEIECV_Detalle {
public:
    qint32 TpoImp = 1;
    double MntActivoFijo = 0;
    double MntIVAActivoFijo = 0;
    double IVAUsoComun = 0;
    double MntSinCred = 0;
    double TabPuros = 0;
    double TabCigarrillos = 0;
    double TabElaborado = 0;
    double ImpVehiculo = 0;

    TDTEIEC_IVANoRec* AddTotIVANoRec() { return FIVANoRec.Add(); }
    int AddTotIVANoRec(std::unique_ptr<TDTEIEC_IVANoRec> Item) { return FIVANoRec.Add(std::move(Item)); }
    int RemoveTotIVANoRec(const TDTEIEC_IVANoRec* Item) { return FIVANoRec.Remove(Item); }
    const TListaLibro<TDTEIEC_IVANoRec>& IVANoRec() const { return FIVANoRec; }
    TDTEIEC_IVANoRec* GetIVANoRecByCodIVA(TCodIVANoRec CodIVANoRec) const;

private:
    TListaLibro<TDTEIEC_IVANoRec> FIVANoRec;
};
