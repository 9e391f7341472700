#include "dte/model/uMetaInfoXML.h"

#include "platform/rtl/Strings.h"

namespace {

// One row of the table: tag, length, kind and the levels for 33, 34, 39, 41, 52, 56, 61 in that order.
struct Regla {
    const char16_t* tag;
    qint32 longitud;
    enumTipoCampo tipo;
    quint8 niveles[7];
};

// The rows are in load order and the first row of a tag wins, so two rows are never reached: the second Acteco
// and the second TpoMoneda of the header. TpoMoneda is therefore never written (the first row has level 0
// everywhere). The header tag "IndNoRebajaba" is kept as it stands: credit notes never carry IndNoRebaja.
//
// Differences with the authority's schema, deliberate:
// - TpoCtaPago, TpoTicket and IVANoRetOtrMnda carry the schema's spelling; the model's spellings still find them
//   (see Alias below), so those elements are never written under a name the schema rejects.
// - The nominal widths of the numbers CodViaTransp (2), PesoBruto and PesoNeto (11) are the schema's; numbers are
//   never cut, so the width changes nothing written.
// - RUTRecep (20) and CodImpAdic (6) allow more characters than the schema: an identifier or a code is never cut,
//   because a shortened one could be another valid value; an over-long one is refused by the authority instead.
// Header: 146 rules.
constexpr Regla ReglasCabecera[] = {
    {u"IdDoc", 3, _Alfa, {1, 1, 1, 1, 1, 1, 1}},
    {u"TipoDTE", 2, _Num, {1, 1, 1, 1, 1, 1, 1}},
    {u"Folio", 10, _Num, {1, 1, 1, 1, 1, 1, 1}},
    {u"FchEmis", 10, _Fecha, {1, 1, 1, 1, 1, 1, 1}},
    {u"IndNoRebajaba", 1, _Alfa, {0, 0, 0, 0, 0, 0, 2}},
    {u"TipoDespacho", 1, _Num, {2, 2, 0, 0, 2, 0, 0}},
    {u"IndTraslado", 1, _Num, {0, 0, 0, 0, 1, 0, 0}},
    {u"TpoImpresion", 1, _Alfa, {0, 0, 0, 0, 2, 0, 0}},
    {u"IndServicio", 1, _Num, {2, 2, 1, 1, 0, 2, 2}},
    {u"MntBruto", 1, _Num, {2, 2, 0, 0, 2, 0, 0}},
    {u"FmaPago", 1, _Num, {2, 2, 0, 0, 3, 2, 2}},
    {u"FmaPagExp", 2, _Num, {0, 0, 0, 0, 3, 0, 0}},
    {u"FchCancel", 10, _Fecha, {3, 3, 0, 0, 3, 3, 3}},
    {u"MntCancel", 18, _Num, {3, 3, 0, 0, 3, 3, 3}},
    {u"SaldoInsol", 18, _Num, {3, 3, 0, 0, 3, 3, 3}},
    {u"MntPagos", 18, _Num, {3, 3, 0, 0, 3, 3, 3}},
    {u"FchPago", 10, _Fecha, {1, 1, 0, 0, 1, 1, 1}},
    {u"MntPago", 18, _Num, {1, 1, 0, 0, 1, 1, 1}},
    {u"GlosaPagos", 40, _Alfa, {1, 1, 0, 0, 1, 1, 1}},
    {u"PeriodoDesde", 10, _Fecha, {3, 3, 1, 1, 0, 3, 3}},
    {u"PeriodoHasta", 10, _Fecha, {3, 3, 1, 1, 0, 3, 3}},
    {u"MedioPago", 2, _Alfa, {3, 3, 0, 0, 0, 3, 3}},
    {u"TpoCtaPago", 2, _Alfa, {3, 3, 0, 0, 0, 3, 3}},
    {u"NumCtaPago", 20, _Alfa, {3, 3, 0, 0, 0, 3, 3}},
    {u"BcoPago", 40, _Alfa, {3, 3, 0, 0, 0, 3, 3}},
    {u"TermPagoCdg", 4, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"TermPagoGlosa", 100, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"TermPagoDias", 3, _Num, {3, 3, 0, 0, 3, 3, 3}},
    {u"FchVenc", 10, _Fecha, {2, 2, 2, 2, 0, 3, 3}},
    {u"RUTEmisor", 10, _Alfa, {1, 1, 1, 1, 1, 1, 1}},
    {u"RznSoc", 100, _Alfa, {1, 1, 0, 0, 1, 1, 1}},
    {u"RznSocEmisor", 100, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"GiroEmisor", 80, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"Telefono", 20, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"CorreoEmisor", 80, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"Acteco", 6, _Num, {1, 1, 0, 0, 1, 1, 1}},
    {u"Acteco", 6, _Num, {1, 1, 0, 0, 1, 1, 1}},
    {u"CdgTraslado", 1, _Num, {0, 0, 0, 0, 2, 0, 0}},
    {u"FolioAut", 5, _Num, {0, 0, 0, 0, 2, 0, 0}},
    {u"FchAut", 10, _Fecha, {0, 0, 0, 0, 2, 0, 0}},
    {u"Sucursal", 20, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"CdgSIISucur", 9, _Num, {2, 2, 2, 2, 2, 2, 2}},
    {u"CodAdicSucur", 20, _Alfa, {0, 0, 0, 0, 0, 0, 0}},
    {u"DirOrigen", 60, _Alfa, {1, 1, 1, 1, 1, 3, 3}},
    {u"CmnaOrigen", 20, _Alfa, {1, 1, 1, 1, 1, 3, 3}},
    {u"CiudadOrigen", 20, _Alfa, {3, 3, 3, 3, 3, 3, 3}},
    {u"CdgVendedor", 60, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"IdAdicEmisor", 20, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"RUTMandante", 10, _Alfa, {2, 2, 0, 0, 2, 2, 2}},
    {u"Receptor", 10, _Alfa, {1, 1, 0, 0, 1, 1, 1}},
    {u"RUTRecep", 20, _Alfa, {1, 1, 1, 1, 1, 1, 1}},
    {u"CdgIntRecep", 20, _Alfa, {3, 3, 3, 3, 3, 3, 3}},
    {u"RznSocRecep", 100, _Alfa, {1, 1, 1, 1, 1, 1, 1}},
    {u"NumId", 20, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"Nacionalidad", 3, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"IdAdicRecep", 20, _Alfa, {0, 0, 0, 0, 0, 0, 0}},
    {u"GiroRecep", 40, _Alfa, {1, 1, 0, 0, 1, 3, 3}},
    {u"Contacto", 80, _Alfa, {3, 3, 3, 3, 3, 3, 3}},
    {u"CorreoRecep", 80, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"DirRecep", 70, _Alfa, {1, 1, 1, 1, 1, 3, 3}},
    {u"CmnaRecep", 20, _Alfa, {1, 1, 1, 1, 1, 3, 3}},
    {u"CiudadRecep", 20, _Alfa, {3, 3, 3, 3, 3, 3, 3}},
    {u"DirPostal", 70, _Alfa, {3, 3, 3, 3, 3, 3, 3}},
    {u"CmnaPostal", 20, _Alfa, {3, 3, 3, 3, 3, 3, 3}},
    {u"CiudadPostal", 20, _Alfa, {3, 3, 3, 3, 3, 3, 3}},
    {u"RUTSolicita", 10, _Alfa, {2, 2, 0, 0, 0, 2, 2}},
    {u"Transporte", 6, _Num, {2, 2, 0, 0, 2, 2, 2}},
    {u"Patente", 8, _Alfa, {2, 2, 0, 0, 2, 0, 0}},
    {u"RUTTrans", 10, _Alfa, {2, 2, 0, 0, 2, 0, 0}},
    {u"RUTChofer", 10, _Alfa, {3, 3, 0, 0, 2, 3, 3}},
    {u"NombreChofer", 30, _Alfa, {2, 2, 0, 0, 2, 2, 2}},
    {u"DirDest", 70, _Alfa, {2, 2, 0, 0, 2, 3, 3}},
    {u"CmnaDest", 20, _Alfa, {2, 2, 0, 0, 1, 3, 3}},
    {u"CiudadDest", 20, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"CodModVenta", 2, _Num, {0, 0, 0, 0, 3, 0, 0}},
    {u"CodClauVenta", 2, _Num, {0, 0, 0, 0, 3, 0, 0}},
    {u"TotClauVenta", 18, _Num, {0, 0, 0, 0, 3, 0, 0}},
    {u"CodViaTransp", 2, _Num, {0, 0, 0, 0, 3, 0, 0}},
    {u"NombreTransp", 40, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"RUTCiaTransp", 10, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"NomCiaTransp", 40, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"IdAdicTransp", 20, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"Booking", 20, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"Operador", 20, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"CodPtoEmbarque", 4, _Num, {0, 0, 0, 0, 2, 0, 0}},
    {u"IdAdicPtoEmb", 20, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"CodPtoDesemb", 4, _Num, {0, 0, 0, 0, 2, 0, 0}},
    {u"IdAdicPtoDesemb", 20, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"Tara", 7, _Num, {0, 0, 0, 0, 3, 0, 0}},
    {u"CodUnidMedTara", 2, _Num, {0, 0, 0, 0, 2, 0, 0}},
    {u"PesoBruto", 11, _Num, {0, 0, 0, 0, 2, 0, 0}},
    {u"CodUnidPesoBruto", 2, _Num, {0, 0, 0, 0, 2, 0, 0}},
    {u"PesoNeto", 11, _Num, {0, 0, 0, 0, 3, 0, 0}},
    {u"CodUnidPesoNeto", 2, _Num, {0, 0, 0, 0, 2, 0, 0}},
    {u"TotItems", 18, _Num, {0, 0, 0, 0, 3, 0, 0}},
    {u"TotBultos", 18, _Num, {0, 0, 0, 0, 2, 0, 0}},
    {u"CodTpoBultos", 3, _Num, {0, 0, 0, 0, 2, 0, 0}},
    {u"CantBultos", 10, _Num, {0, 0, 0, 0, 2, 0, 0}},
    {u"Marcas", 255, _Alfa, {0, 0, 0, 0, 2, 0, 0}},
    {u"IdContainer", 25, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"Sello", 20, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"EmisorSello", 70, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"MntFlete", 18, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"MntSeguro", 18, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"CodPaisRecep", 3, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"CodPaisDestin", 3, _Alfa, {0, 0, 0, 0, 3, 0, 0}},
    {u"TpoMoneda", 15, _Alfa, {0, 0, 0, 0, 0, 0, 0}},
    {u"MntNeto", 18, _Num, {2, 0, 2, 2, 3, 2, 2}},
    {u"MntExe", 18, _Num, {2, 1, 2, 2, 3, 2, 2}},
    {u"MntBase", 18, _Num, {2, 0, 0, 0, 3, 2, 2}},
    {u"MntMargenCom", 18, _Num, {2, 0, 0, 0, 3, 2, 2}},
    {u"TasaIVA", 5, _Num, {2, 2, 0, 0, 3, 2, 2}},
    {u"IVA", 18, _Num, {2, 2, 2, 2, 3, 2, 2}},
    {u"IVAProp", 18, _Num, {3, 0, 0, 0, 3, 3, 3}},
    {u"IVATerc", 18, _Num, {3, 0, 0, 0, 3, 3, 3}},
    {u"TipoImp", 3, _Alfa, {2, 2, 0, 0, 2, 2, 2}},
    {u"TasaImp", 5, _Num, {2, 2, 0, 0, 2, 2, 2}},
    {u"MontoImp", 18, _Num, {2, 2, 0, 0, 2, 2, 2}},
    {u"IVANoRet", 18, _Num, {0, 0, 0, 0, 0, 2, 2}},
    {u"CredEC", 18, _Num, {2, 0, 0, 0, 3, 2, 2}},
    {u"GrntDep", 18, _Num, {2, 2, 0, 0, 0, 2, 2}},
    {u"ValComNeto", 18, _Num, {0, 0, 0, 0, 0, 2, 2}},
    {u"ValComExe", 18, _Num, {0, 0, 0, 0, 0, 2, 2}},
    {u"ValComIVA", 18, _Num, {0, 0, 0, 0, 0, 2, 2}},
    {u"MntTotal", 18, _Num, {1, 1, 1, 1, 1, 1, 1}},
    {u"MontoNF", 18, _Num, {2, 2, 2, 2, 2, 2, 2}},
    {u"MontoPeriodo", 18, _Num, {3, 3, 3, 3, 3, 3, 3}},
    {u"SaldoAnterior", 18, _Num, {3, 3, 3, 3, 3, 3, 3}},
    {u"VlrPagar", 18, _Num, {3, 3, 3, 3, 3, 3, 3}},
    {u"TpoMoneda", 15, _Alfa, {2, 2, 0, 0, 2, 2, 2}},
    {u"TpoCambio", 10, _Num, {3, 3, 0, 0, 2, 3, 3}},
    {u"MntNetoOtrMnda", 18, _Num, {3, 0, 0, 0, 3, 3, 3}},
    {u"MntExeOtrMnda", 18, _Num, {3, 3, 0, 0, 3, 3, 3}},
    {u"MntFaeCarneOtrMnda", 18, _Num, {3, 0, 0, 0, 3, 3, 3}},
    {u"MntMargComOtrMnda", 18, _Num, {2, 0, 0, 0, 3, 2, 2}},
    {u"IVAOtrMnda", 18, _Num, {2, 2, 0, 0, 3, 2, 2}},
    {u"TipoImpOtrMnda", 3, _Alfa, {2, 2, 0, 0, 2, 2, 2}},
    {u"TasaImpOtrMnda", 5, _Num, {2, 2, 0, 0, 2, 2, 2}},
    {u"VlrImpOtrMnda", 18, _Num, {2, 2, 0, 0, 2, 2, 2}},
    {u"IVANoRetOtrMnda", 18, _Num, {0, 0, 0, 0, 0, 3, 3}},
    {u"MntTotOtrMnda", 18, _Num, {2, 2, 0, 0, 2, 2, 2}},
    {u"IndMntNeto", 1, _Num, {0, 0, 1, 1, 0, 0, 0}},
    {u"TotalPeriodo", 18, _Num, {0, 0, 1, 1, 0, 0, 0}},
    {u"GiroEmis", 80, _Alfa, {1, 1, 0, 0, 1, 1, 1}},
    {u"TpoTranCompra", 1, _Num, {3, 3, 0, 0, 3, 0, 0}},
    {u"TpoTranVenta", 1, _Num, {3, 3, 0, 0, 3, 0, 3}},
};

// Item: 49 rules.
constexpr Regla ReglasItem[] = {
    {u"NroLinDet", 4, _Num, {1, 1, 1, 1, 1, 1, 1}},
    {u"TpoCodigo", 10, _Alfa, {3, 3, 3, 3, 3, 3, 3}},
    {u"VlrCodigo", 35, _Alfa, {3, 3, 3, 3, 3, 3, 3}},
    {u"TpoDocLiq", 3, _Alfa, {0, 0, 0, 0, 0, 0, 0}},
    {u"IndExe", 1, _Num, {2, 2, 2, 2, 3, 2, 2}},
    {u"IndAgente", 1, _Alfa, {2, 0, 0, 0, 3, 2, 2}},
    {u"MntBaseFaena", 18, _Num, {2, 0, 0, 0, 3, 2, 2}},
    {u"MntMargComer", 18, _Num, {2, 0, 0, 0, 3, 2, 2}},
    {u"PrcConsFinal", 18, _Num, {2, 0, 0, 0, 3, 2, 2}},
    {u"NmbItem", 80, _Alfa, {1, 1, 1, 1, 1, 1, 1}},
    {u"DscItem", 1000, _Alfa, {3, 3, 3, 3, 3, 3, 3}},
    {u"QtyRef", 18, _Num, {2, 3, 2, 3, 2, 2, 2}},
    {u"UnmdRef", 4, _Alfa, {2, 3, 2, 3, 2, 2, 2}},
    {u"PrcRef", 18, _Num, {2, 3, 0, 0, 3, 2, 2}},
    {u"QtyItem", 18, _Num, {2, 3, 2, 2, 1, 2, 2}},
    {u"SubQty", 18, _Num, {3, 3, 0, 0, 3, 0, 0}},
    {u"TipCodSubQty", 10, _Alfa, {0, 0, 0, 0, 0, 0, 0}},
    {u"FchElabor", 10, _Fecha, {3, 3, 0, 0, 3, 0, 0}},
    {u"FchVencim", 10, _Fecha, {3, 3, 0, 0, 3, 0, 0}},
    {u"UnmdItem", 4, _Alfa, {2, 3, 2, 2, 2, 2, 2}},
    {u"PrcItem", 18, _Num, {2, 2, 2, 2, 2, 2, 2}},
    {u"PrcOtrMon", 18, _Num, {2, 2, 0, 0, 2, 2, 2}},
    {u"Moneda", 3, _Alfa, {2, 2, 0, 0, 2, 2, 2}},
    {u"FctConv", 10, _Num, {2, 2, 0, 0, 2, 2, 2}},
    {u"DctoOtrMnda", 18, _Num, {3, 3, 0, 0, 3, 3, 3}},
    {u"RecargoOtrMnda", 18, _Num, {3, 3, 0, 0, 3, 3, 3}},
    {u"MontoItemOtrMnda", 18, _Num, {2, 2, 0, 0, 2, 2, 2}},
    {u"DescuentoPct", 5, _Num, {3, 3, 3, 3, 3, 3, 3}},
    {u"DescuentoMonto", 18, _Num, {2, 2, 2, 2, 3, 2, 2}},
    {u"TipoDscto", 1, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"ValorDscto", 18, _Num, {3, 3, 0, 0, 3, 3, 3}},
    {u"RecargoPct", 5, _Num, {2, 2, 2, 2, 3, 3, 3}},
    {u"RecargoMonto", 18, _Num, {2, 2, 2, 2, 3, 2, 2}},
    {u"TipoRecargo", 1, _Alfa, {3, 3, 0, 0, 3, 3, 3}},
    {u"ValorRecargo", 18, _Num, {3, 3, 0, 0, 3, 3, 3}},
    {u"CodImpAdic", 6, _Alfa, {2, 2, 0, 0, 3, 2, 2}},
    {u"MontoItem", 18, _Num, {1, 1, 1, 1, 1, 1, 1}},
    {u"ItemEspectaculo", 2, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"RUTMandante", 10, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"FolioTicket", 6, _Num, {0, 0, 1, 1, 0, 0, 0}},
    {u"FchGenera", 19, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"NmbEvento", 80, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"TpoTicket", 10, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"CdgEvento", 5, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"FchEvento", 19, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"LugarEvento", 80, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"UbicEvento", 20, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"FilaUbicEvento", 3, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"AsntoUbicEvento", 3, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
};

// Subtotal: 9 rules.
constexpr Regla ReglasSubTotales[] = {
    {u"NroSTI", 2, _Num, {1, 1, 1, 1, 1, 1, 1}},        {u"GlosaSTI", 40, _Alfa, {1, 1, 1, 1, 1, 1, 1}},
    {u"OrdenSTI", 2, _Num, {3, 3, 3, 3, 3, 3, 3}},      {u"SubTotNetoSTI", 18, _Num, {3, 3, 3, 3, 3, 3, 3}},
    {u"SubTotIVASTI", 18, _Num, {3, 3, 3, 3, 3, 3, 3}}, {u"SubTotAdicSTI", 18, _Num, {3, 3, 3, 3, 3, 3, 3}},
    {u"SubTotExeSTI", 18, _Num, {3, 3, 3, 3, 3, 3, 3}}, {u"ValSubtotSTI", 18, _Num, {3, 3, 3, 3, 3, 3, 3}},
    {u"LineasDeta", 2, _Num, {3, 3, 3, 3, 3, 3, 3}},
};

// Global discount and surcharge: 7 rules.
constexpr Regla ReglasDescuentoRecargo[] = {
    {u"NroLinDR", 2, _Num, {1, 1, 1, 1, 1, 1, 1}},  {u"TpoMov", 1, _Alfa, {1, 1, 1, 1, 1, 1, 1}},
    {u"GlosaDR", 45, _Alfa, {3, 3, 3, 3, 3, 3, 3}}, {u"TpoValor", 1, _Alfa, {1, 1, 1, 1, 1, 1, 1}},
    {u"ValorDR", 18, _Num, {1, 1, 1, 1, 1, 1, 1}},  {u"ValorDROtrMnda", 18, _Num, {3, 3, 0, 0, 3, 3, 3}},
    {u"IndExeDR", 1, _Num, {2, 2, 2, 2, 2, 2, 2}},
};

// Reference: 11 rules.
constexpr Regla ReglasInformacionReferencia[] = {
    {u"NroLinRef", 2, _Num, {1, 1, 1, 1, 1, 1, 1}},  {u"TpoDocRef", 3, _Alfa, {1, 1, 0, 0, 1, 1, 1}},
    {u"IndGlobal", 1, _Num, {2, 2, 0, 0, 2, 2, 2}},  {u"FolioRef", 18, _Alfa, {1, 1, 0, 0, 1, 1, 1}},
    {u"RUTOtr", 10, _Alfa, {0, 0, 0, 0, 0, 0, 0}},   {u"IdAdicOtr", 20, _Alfa, {0, 0, 0, 0, 0, 0, 0}},
    {u"FchRef", 10, _Fecha, {1, 1, 0, 0, 1, 1, 1}},  {u"CodRef", 1, _Num, {3, 3, 3, 3, 3, 1, 1}},
    {u"RazonRef", 90, _Alfa, {3, 3, 3, 3, 3, 3, 3}}, {u"CodVndor", 8, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
    {u"CodCaja", 8, _Alfa, {0, 0, 1, 1, 0, 0, 0}},
};
// Spellings that also find a rule: {spelling, the rule's tag}.
struct Alias {
    const char16_t* alias;
    const char16_t* tag;
};
constexpr Alias Alias_[] = {
    {u"TipoCtaPago", u"TpoCtaPago"},
    {u"TpoTiket", u"TpoTicket"},
    {u"IVANoRetOtrMnd", u"IVANoRetOtrMnda"},
};

// The purchase invoice, invoice settlement and export columns are never answered by the lookup; they take the
// levels of the invoice, credit note and debit note they resemble.
template <std::size_t N> void Cargar(std::vector<std::unique_ptr<TElementMetaInfo>>& destino, const Regla (&reglas)[N])
{
    destino.clear();
    destino.reserve(N);
    for (const Regla& r : reglas) {
        const quint8 f33 = r.niveles[0], f34 = r.niveles[1], b39 = r.niveles[2], b41 = r.niveles[3], g52 = r.niveles[4],
                     nd56 = r.niveles[5], nc61 = r.niveles[6];
        destino.push_back(std::make_unique<TElementMetaInfo>(QString::fromUtf16(r.tag), r.longitud, r.tipo, f33, f34,
                                                             g52, nc61, nd56, f33, f33, f33, nc61, nd56, b39, b41));
    }
}

}  // namespace

TElementMetaInfo::TElementMetaInfo(const QString& Tag, qint32 Longitud, enumTipoCampo Tipo, quint8 Factura,
                                   quint8 Factura_Exenta, quint8 Guia, quint8 Nota_Credito, quint8 Nota_Debito,
                                   quint8 Factura_Compra, quint8 Liq_Factura, quint8 Factura_Exportacion,
                                   quint8 Nota_Credito_Exp, quint8 Nota_Debito_Exp, quint8 Boleta, quint8 Boleta_Ex)
    : Tag(Tag), Longitud(Longitud), Tipo(Tipo), Factura(Factura), Factura_Exenta(Factura_Exenta), Guia(Guia),
      Nota_Credito(Nota_Credito), Nota_Debito(Nota_Debito), Factura_Comprea(Factura_Compra), Liq_Factura(Liq_Factura),
      Factura_Exportacion(Factura_Exportacion), Nota_Credito_Exp(Nota_Credito_Exp), Nota_Debito_Exp(Nota_Debito_Exp),
      Boleta(Boleta), Boleta_Ex(Boleta_Ex)
{}

quint8 TElementMetaInfo::NivelPara(int tipoDte) const
{
    switch (tipoDte) {
    case 33:
        return Factura;
    case 34:
        return Factura_Exenta;
    case 39:
        return Boleta;
    case 41:
        return Boleta_Ex;
    case 52:
        return Guia;
    case 56:
        return Nota_Debito;
    case 61:
        return Nota_Credito;
    default:
        return 0;
    }
}

TSeccionMetaInfo::~TSeccionMetaInfo() = default;

void TSeccionMetaInfo::LoadInfo() {}

const TElementMetaInfo* TSeccionMetaInfo::buscarElementoporTag(const QString& Tag) const
{
    QString buscado = UpperCase(Tag);
    for (const Alias& a : Alias_) {
        if (buscado == UpperCase(QString::fromUtf16(a.alias))) {
            buscado = UpperCase(QString::fromUtf16(a.tag));
            break;
        }
    }
    for (const auto& e : FElementos) {
        if (UpperCase(e->Tag) == buscado)
            return e.get();
    }
    return nullptr;
}

void TCabeceraMetaInfo::LoadInfo() { Cargar(FElementos, ReglasCabecera); }
void TItemMetaInfo::LoadInfo() { Cargar(FElementos, ReglasItem); }
void TSubTotalesMetaInfo::LoadInfo() { Cargar(FElementos, ReglasSubTotales); }
void TDescuentoRecargoMetaInfo::LoadInfo() { Cargar(FElementos, ReglasDescuentoRecargo); }
void TInformacionReferenciaMetaInfo::LoadInfo() { Cargar(FElementos, ReglasInformacionReferencia); }

TMetaInfoXML::TMetaInfoXML() = default;
TMetaInfoXML::~TMetaInfoXML() = default;

namespace {

template <class T> const TSeccionMetaInfo& CargadaUnaVez(std::unique_ptr<T>& seccion, int& cargas)
{
    if (!seccion) {
        auto nueva = std::make_unique<T>();
        nueva->LoadInfo();
        seccion = std::move(nueva);
        ++cargas;
    }
    return *seccion;
}

}  // namespace

const TSeccionMetaInfo& TMetaInfoXML::Seccion(enumSeccion Seccion)
{
    switch (Seccion) {
    case esCabecera:
        return CargadaUnaVez(FCabecera, FCargas);
    case esItem:
        return CargadaUnaVez(FItem, FCargas);
    case esSubTotales:
        return CargadaUnaVez(FSubtotales, FCargas);
    case esDescuentoRecargo:
        return CargadaUnaVez(FDescuentoRecargo, FCargas);
    case esInformacionReferencia:
    case esComisionCargos:
        break;
    }
    return CargadaUnaVez(FInformacionReferencia, FCargas);
}

bool TMetaInfoXML::obtenerDatosTag(enumSeccion Seccion, int tipoDte, QString& tag, quint8& requerido, qint32& longitud,
                                   enumTipoCampo& tipoDato)
{
    const TElementMetaInfo* e = this->Seccion(Seccion).buscarElementoporTag(tag);
    if (!e)
        return false;
    tag = e->Tag;
    longitud = e->Longitud;
    tipoDato = e->Tipo;
    requerido = e->NivelPara(tipoDte);
    return true;
}
