/*
 * Turns the columns of one parameter row into typed getters. Each column list is a macro that
 * takes another macro X: the class body expands the lists into declarations and the source file
 * expands the same lists into definitions, so a getter's name and column are written in one place.
 * Getters that need a computation or a special conversion are declared by hand after them. They
 * read through the table that the constructor opens; Refrescar replaces the row they see, while
 * the currency symbol is held apart from that row once it has been found.
 */
#pragma once
// The restaurant module's parameters: a read-only view of the single row of TRA16.
//
// Getters read the named column of the row fetched at open (or at the last Refrescar). The plain getters are
// listed by reading kind below; the computed ones follow the class declaration's comments.

#include "data/uControlesKolvy.h"
#include "foundation/UTiposGenerales.h"
#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QString>
#include <memory>

// Getter name and column, by reading kind.
// Text as stored.
#define OVLN_TRA16_TEXTO(X)                                                                                            \
    X(GetCalleEmpresa, "calle")                                                                                        \
    X(GetCalleIntersEmpresa, "intersecc")                                                                              \
    X(GetPartidoEmpresa, "Partido")                                                                                    \
    X(GetProvinciaEmpresa, "Provincia")                                                                                \
    X(GetDeposDef, "depos_def")                                                                                        \
    X(GetMonedaCorriente, "Moneda_Cte")                                                                                \
    X(GetMonedaExtranjera, "Moneda_Ext")                                                                               \
    X(GetComprobanteRendicionAdministracion, "COD_COMP_REND_ADM")                                                      \
    X(GetComprobanteRendicionCentral, "COD_COMP_TRANS_CENTRAL")                                                        \
    X(GetComprobanteRendicionTransferenciaAdministracion, "COD_COMP_TRANS_ADM")                                        \
    X(GetPerfilObligatorioMozo, "PERFIL_OBLIGATORIO_MOZO")                                                             \
    X(GetEntCigarrillo, "ENT_CIGARRILLOS")                                                                             \
    X(GetEntTickets, "ENT_TICKET")                                                                                     \
    X(GetSalTickets, "SAL_TICKET")                                                                                     \
    X(GetEnviarAutomatico, "ENVIO_AUT")                                                                                \
    X(GetResponsableIVAEmisor, "RESP_IVA")                                                                             \
    X(GetTipoComprobantePropina, "T_Comp_Pro")                                                                         \
    X(GetModalidadPropinaSalon, "S_Mod_Pro")                                                                           \
    X(GetTipoPropinaSalon, "S_Tipo_Pro")                                                                               \
    X(GetComprobanteLiquidacionPropianaSalon, "S_Comp_Pro")                                                            \
    X(GetModalidadPropinaDelivery, "D_Mod_Pro")                                                                        \
    X(GetTipoPropinaDelivery, "D_Tipo_Pro")                                                                            \
    X(GetComprobanteLiquidacionPropianaDelivery, "D_comp_Pro")                                                         \
    X(GetRutaPublicidadCliente, "PUBLIC_CLI")                                                                          \
    X(GetAgregaEspecificacion, "AGR_ESPEC")                                                                            \
    X(GetImp_CtaCte, "IMP_CTACTE")                                                                                     \
    X(GetImp_Cerrar, "IMP_CERRAR")                                                                                     \
    X(GetSeparadorHabitual, "COD_SEPARA")                                                                              \
    X(GetOrdenIngCargaRapida, "ORDEN_DEF")                                                                             \
    X(GetAsignaCli, "ASIGNA_CLI")                                                                                      \
    X(GetClienteHab, "CLIENT_HAB")                                                                                     \
    X(GetLogoExt, "LOGO_EXT")                                                                                          \
    X(GetLogoMini, "LOGO_MINI")                                                                                        \
    X(GetAsigCtaDefDespachoComanda, "ASIG_CTADC")                                                                      \
    X(GetAsigCtaDefDespachoPedido, "ASIG_CTADP")                                                                       \
    X(GetAsigCtaDefFactCliente, "ASIG_CTACL")                                                                          \
    X(GetAsigCtaDefFactDirecta, "ASIG_CTADI")                                                                          \
    X(GetAsigCtaDefFactMesa, "ASIG_CTAME")                                                                             \
    X(GetAsigCtaDefFactMostrador, "ASIG_CTAMO")                                                                        \
    X(GetAsigCtaDefFactPedido, "ASIG_CTAPE")                                                                           \
    X(GetCodigoZona, "CL_COD_ZON")                                                                                     \
    X(GetCodigoProvincia, "CL_COD_PRO")                                                                                \
    X(GetImpAgrupadaDespacho, "IMP_DESPAC")                                                                            \
    X(GetImpAgrupadaFacturar, "IMP_FACTUR")                                                                            \
    X(GetControlaCantImpComanda, "CTRL_IMPRE")                                                                         \
    X(GetModoInhabilitadoArt_Rub, "MOD_INHABI")                                                                        \
    X(GetLapsoModi, "LAPSO_MODI")                                                                                      \
    X(GetModiDesde, "MODI_DESDE")                                                                                      \
    X(GetFacCerCte, "FAC_CERCTE")                                                                                      \
    X(GetCteCerFac, "CTE_CERFAC")                                                                                      \
    X(GetModiAfect, "MODI_AFECT")                                                                                      \
    X(GetCajaUsrPropios, "MOD_PROPIO")                                                                                 \
    X(GetScriptPromociones, "SCRIPT_PROMOCIONES")                                                                      \
    X(GetImprimeComanda, "ENVIO")

// Text upper-cased (ASCII).
#define OVLN_TRA16_MAYUS(X)                                                                                            \
    X(GetDestino, "destino")                                                                                           \
    X(GetDestinoDeliv, "dest_deliv")                                                                                   \
    X(GetEnvio, "envio")                                                                                               \
    X(GetModalidadEntrega, "Modal_Entr")                                                                               \
    X(GetSeteoDestino, "SETEO_DEST")

// Integer.
#define OVLN_TRA16_ENTERO(X)                                                                                           \
    X(GetAltoImagen, "IMG_ALTO")                                                                                       \
    X(GetAnchoImagen, "IMG_ANCHO")                                                                                     \
    X(GetDemoraEntrega, "DEMORA_ENT")                                                                                  \
    X(GetDecimalesPrecio, "precio_dec")                                                                                \
    X(GetMaxCantImpComanda, "MAX_IMPRE")                                                                               \
    X(GetNroEmpresa, "Nro")                                                                                            \
    X(GetSolapaDefecto, "Solapa_def")                                                                                  \
    X(GetModoMostrador, "Mod_Most")                                                                                    \
    X(GetModoDelivery, "Mod_Deliv")                                                                                    \
    X(GetDiasModi, "DIAS_MODI")                                                                                        \
    X(GetCajaAfect, "CAJA_AFECT")

// Floating point.
#define OVLN_TRA16_FLOTANTE(X)                                                                                         \
    X(GetCuentaVuelto, "Cta_Vuelto")                                                                                   \
    X(GetCodCuentaPropina, "CodCta_Pro")                                                                               \
    X(GetImporteDefectoPropinaSalon, "S_Imp_Pro")                                                                      \
    X(GetPorcentajeDefectoPropinaSalon, "S_Porc_Pro")                                                                  \
    X(GetImporteDefectoPropinaDelivery, "D_Imp_Pro")                                                                   \
    X(GetPorcentajeDefectoPropinaDelivery, "D_Porc_Pro")                                                               \
    X(GetCtaDefDespachoComanda, "CTA_DESPC")                                                                           \
    X(GetCtaDefDespachoPedido, "CTA_DESPP")                                                                            \
    X(GetCtaDefFactCliente, "CTA_CLIENT")                                                                              \
    X(GetCtaDefFactDirecta, "CTA_DIRECT")                                                                              \
    X(GetCtaDefFactMesa, "CTA_MESA")                                                                                   \
    X(GetCtaDefFactMostrador, "CTA_MOST")                                                                              \
    X(GetCtaDefFactPedido, "CTA_PEDIDO")                                                                               \
    X(GetCondicionDeVenta, "CL_CON_VTA")                                                                               \
    X(GetImporteConsideroInvitacion, "IMPORTE_CONSIDERO_INVITACION")                                                   \
    X(GetCantidadMediaPorcion, "CANTIDAD_MEDIA_PORCION")

// The field's Boolean value.
#define OVLN_TRA16_BOOLEANO(X)                                                                                         \
    X(OrganizaSalon, "Org_salon")                                                                                      \
    X(Libera_Automatico, "Libera_aut")                                                                                 \
    X(GetImprimeTodas, "IMP_TODO")                                                                                     \
    X(GetMesaMozo, "Mesa_Mozo")                                                                                        \
    X(GetEnviarYCerrar, "CER_ENV")                                                                                     \
    X(GetReabrirAutomatico, "REABRIR_AU")                                                                              \
    X(GetCrontrolaCierreCajaPropina, "CtrCie_Pro")                                                                     \
    X(GetUsaPropinaSalon, "S_Usa_Prop")                                                                                \
    X(GetUsaPropinaFacturaMostradorSalon, "S_Most_Pro")                                                                \
    X(GetAfectaTotalBoletaPropinaSalon, "S_Bol_Pro")                                                                   \
    X(GetAfectaTotalFacturaPropinaSalon, "S_Fac_Pro")                                                                  \
    X(GetRindeYLiquidaPropinaSalon, "S_Ren_Prop")                                                                      \
    X(GetUsaPropinaDelivery, "D_Usa_Prop")                                                                             \
    X(GetUsaPropinaFacturaMostradorDelivery, "D_Most_Pro")                                                             \
    X(GetAfectaTotalBoletaPropinaDelivery, "D_Bol_Pro")                                                                \
    X(GetAfectaTotalFacturaPropinaDelivery, "D_Fac_Pro")                                                               \
    X(GetRindeYLiquidaPropinaDelivery, "D_Ren_Prop")                                                                   \
    X(GetAgregaItem, "Agr_item")                                                                                       \
    X(GetAgregaPromo, "Agr_Promo")                                                                                     \
    X(GetCerr_ComFac, "Cer_ComFac")                                                                                    \
    X(GetSelectCliCtaCte, "CTACTE_CLI")                                                                                \
    X(GetCambiaSeparadorAlEnviar, "CAMBIA_SEP")                                                                        \
    X(GetImprimeSeparadorNoAsignado, "IMP_NOASIG")                                                                     \
    X(GetUsaTurno, "USA_TURNO")                                                                                        \
    X(GetTurnoUnico, "TURNO_UNI")                                                                                      \
    X(GetProponerPagaConAlCobrar, "PAGO_AUT")                                                                          \
    X(GetActualizaDemoraEntrega, "ACT_DEMORA")                                                                         \
    X(GetRevierteStockAlAnularComanda, "REV_STOCK")                                                                    \
    X(GetDetallaComandasEnviadasACtaCteAlCerrarCaja, "CIE_CTACTE")                                                     \
    X(GetModificaCobranza, "MOD_PAGO")                                                                                 \
    X(GetModContabilidad, "MOD_CONTAB")                                                                                \
    X(GetModExport, "MOD_EXPORT")                                                                                      \
    X(GetModCierre, "MOD_CIERRE")                                                                                      \
    X(GetUsaCubMenor, "USA_CUBMEN")

// The whole column equals "S" (letter case counts).
#define OVLN_TRA16_IGUAL_S(X)                                                                                          \
    X(GetAsignaPosicion, "Posicion")                                                                                   \
    X(GetCierreciego, "Cierre_cie")                                                                                    \
    X(GetUsaPerfilObligatorioMozo, "USA_PERFIL_OBLIGATORIO_MOZO")                                                      \
    X(GetDeslogueoAutomaticoMozo, "Deslog_Aut")                                                                        \
    X(GetModAsientoExportado, "MODIFICA_COMP_TRANSFERIDO")                                                             \
    X(GetModAsientoGenerado, "MODIFICA_COMP_CONTABILIZADO")                                                            \
    X(GetUsaMapaMesaHotSpots, "Mapa_graf")                                                                             \
    X(GetSectorExclusivo, "Sector_exc")                                                                                \
    X(GetControlaPrecioCero, "CONTR_CERO")

// First character upper-cased; the null character for an empty column.
#define OVLN_TRA16_PRIMER(X)                                                                                           \
    X(GetModoPublicidad, "Publicidad")                                                                                 \
    X(GetEstadoReestablecerComanda, "ESTADO_COMANDA_RESTABLECER")
// To add a plain getter, add one X line to the list with the right reading kind; declaration and
// definition both follow from it. Every line of a list but its last must end in a backslash, or
// the macro stops there. The compiler cannot check the column name: a misspelt one raises the
// dataset's error when that getter is called, not when the table is opened. Nothing here writes to
// the row.
class TParamsDulan {
public:
    // Opens TRA16 under the connection alias; an open failure propagates.
    explicit TParamsDulan(const QString& DatabaseName);
    // Destroying the object destroys the table it owns, through the unique_ptr. The unique_ptr
    // member rules out copying, and a declared destructor keeps the compiler from supplying move
    // operations, so an object can be neither copied nor moved. Hand it on by reference or
    // pointer, and make sure it outlives whoever holds that reference.
    ~TParamsDulan();

    // Closes and reopens the same table object, so getters called afterwards read the newly
    // fetched row. Values already handed out do not follow: a caller that stored 2 from
    // GetDecimalesPrecio keeps 2 until it asks again. An error on reopening reaches the caller
    // when the table has already been closed, so the getters have no open row until a later
    // Refrescar succeeds. FSiglaMonedaCorriente is not cleared, so a symbol found earlier outlives
    // the refresh.
    void Refrescar();

// Turns X(GetCalleEmpresa, "calle") into "QString GetCalleEmpresa() const;". The column is not
// used here, but the parameter must exist because the lists pass two arguments. It serves both the
// as-stored and the upper-cased list, since those differ only in the reading function chosen in
// the source file. The declaration therefore does not show which kind a getter is; check its list
// before comparing the result with a letter.
#define OVLN_TRA16_TEXTO_DECL(Nombre, Columna) QString Nombre() const;
// A NULL column and a stored 0 both come out as 0, so a caller cannot tell "not set" from zero
// through these getters. GetCondVenta and GetCajaModi also return int but stay out of the list,
// because the first tests the field's Variant for NULL itself and the second converts a text
// column.
#define OVLN_TRA16_ENTERO_DECL(Nombre, Columna) int Nombre() const;
// NULL reads as 0.0, the same as a stored zero. Whole numbers stay exact in a double up to
// 9007199254740992 (2 to the 53rd power), so codes below that can be compared directly. Decimal
// fractions such as 0.1 are held only approximately, so amounts and percentages computed from
// these getters should be compared after rounding.
#define OVLN_TRA16_FLOTANTE_DECL(Nombre, Columna) double Nombre() const;
// Serves two lists whose tests differ: one takes the field's own Boolean value, the other compares
// the text with "S". Both give a bool, so moving a getter from one list to the other still
// compiles but changes what it answers. In the text list "s", "SI" and an empty column all give
// false; only the exact single letter gives true.
#define OVLN_TRA16_BOOLEANO_DECL(Nombre, Columna) bool Nombre() const;
// Only the first character survives: "si" is upper-cased to "SI" and gives 'S'. Compare the result
// with capital letters, and expect QChar(0), for which isNull() is true, when the column is empty.
// Like the other declaring macros it is undefined again after the expansions, so it does not reach
// files that include this header; the column lists stay defined because the source file expands
// them a second time.
#define OVLN_TRA16_CARACTER_DECL(Nombre, Columna) QChar Nombre() const;
    OVLN_TRA16_TEXTO(OVLN_TRA16_TEXTO_DECL)
    OVLN_TRA16_MAYUS(OVLN_TRA16_TEXTO_DECL)
    OVLN_TRA16_ENTERO(OVLN_TRA16_ENTERO_DECL)
    OVLN_TRA16_FLOTANTE(OVLN_TRA16_FLOTANTE_DECL)
    OVLN_TRA16_BOOLEANO(OVLN_TRA16_BOOLEANO_DECL)
    OVLN_TRA16_IGUAL_S(OVLN_TRA16_BOOLEANO_DECL)
    OVLN_TRA16_PRIMER(OVLN_TRA16_CARACTER_DECL)
#undef OVLN_TRA16_TEXTO_DECL
#undef OVLN_TRA16_ENTERO_DECL
#undef OVLN_TRA16_FLOTANTE_DECL
#undef OVLN_TRA16_BOOLEANO_DECL
#undef OVLN_TRA16_CARACTER_DECL

    // T_Delivery as stored.
    QString T_Delivery() const;
    // cond_venta as a whole number (0 when NULL).
    int GetCondVenta() const;
    // COLOR_PUBL as an unsigned colour value.
    quint32 GetColorFondo() const;
    // Observ_Aut = "A".
    bool GetObservacionAutomatica() const;

    // Upper-cased Ini_semana "D" gives 1 (Sunday), anything else 2 (Monday).
    int GetIniSemana() const;
    // Margen as hours and minutes "HHMM": exactly four characters give that time of day, any other length 0; a
    // non-numeric text raises EConvertError.
    TDateTime GetMargenReserva() const;
    // Agr_fMenu trimmed and upper-cased: "C", "F", "S" or anything else.
    TAgrupaFueraMenu GetAgr_Fmenu() const;
    // CAJA_MODI trimmed: 0 when empty, otherwise its integer value (EConvertError when it is not one).
    int GetCajaModi() const;
    // One flag per position of FILLER (1, 2, 3): the character there, trimmed, is "S".
    bool GetUsaMapaGoogle() const;
    // Position 2 of FILLER. "NS" gives true here and false for position 1. A leading blank counts
    // as a position, so " S" gives true as well, while "S" alone is too short and gives false.
    bool GetBusquedaEstrictaCliente() const;
    // Position 3 of FILLER. "NNS" gives true; a text of one or two characters gives false without
    // an error. Trailing blanks are already gone when the column is read, so a stored "S" followed
    // by two blanks arrives as "S" and leaves positions 2 and 3 off.
    bool GetCtaCteComandasCerradas() const;
    // UTILIZA_PROMOCIONES trimmed begins with "S".
    bool GetUtilizaPromociones() const;
    // Promotions in use and a promotions script given.
    bool GetUsaDescuentosMediosPago() const;
    // By the first letter of ENVIO_AUT: "D"/"E" for delivery, "L"/"S" for the dining room, "A"/"M" always.
    bool GetEnviarAntesModificarEstado(bool Salon, bool Delivery) const;
    // The current currency's symbol (TRA60 of TRA16.Moneda_cte), asked of the database until a non-empty answer
    // comes and then kept.
    QString GetSiglaMonedaCorriente();

private:
    // Posicion counts from 1, unlike QString's own indexes. With "S S" positions 1 and 3 are true
    // and position 2, a blank, is false; a lower-case "s" is false too. The text is trimmed only
    // to see whether it is blank, and the character is taken from the untrimmed text, because
    // trimming first would shift the flags after a leading blank. The meaning of a flag lies in
    // its position alone, so a new one must use a position of its own and leave the existing ones
    // in place.
    bool FlagFiller(int Posicion) const;

    // Filled in the constructor's initializer list and never reassigned, so the getters
    // dereference it without a test. If opening the table throws, the constructor does not finish
    // and no object exists with an unopened table. Refrescar works on this same table object
    // instead of making a new one. It also supplies the connection for the currency query, which
    // therefore runs against the same database as the parameter row.
    std::unique_ptr<TCB4TableJW> tblParam;
    // An empty string means "not found yet" and makes GetSiglaMonedaCorriente run its query; that
    // method is not const because it fills this member. If the answer is "$", the first call
    // stores it and later calls return it without touching the database. If no row matches, or the
    // symbol itself is empty, the member stays empty and each call queries again. No method clears
    // it, so a change of currency in TRA16 shows only in an object created afterwards.
    QString FSiglaMonedaCorriente;
};
