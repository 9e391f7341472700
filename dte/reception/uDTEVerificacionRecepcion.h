#pragma once
// Checks a supplier's envelope before it is answered, the way the authority checks ours, and records the outcome
// in the response format's own codes: the envelope's state (EstadoRecepEnv) in estadoRecepcionEnvio and each
// document's (EstadoRecepDTE) in its estadoRecepcionDTE, with the reason in motivoRechazo.
//
// In order, the first failure deciding:
//  1. the text is XML (else 91, Archivo Ilegible);
//  Elements a supplier's system adds to a DTE after its Signature (outside what the issuer signed) are taken out
//  of the one tree the reader, the schema and the DTEs' signatures work on, and logged (the envelope signature is
//  checked before, since the supplier signed the envelope over them); one that
//  holds a Documento, a Signature or an element with the ID the DTE's signature references refuses that DTE (1,
//  Error de Firma), and such a copy after the envelope's Signature (a SetDTE, a Signature, the SetDTE's ID) refuses
//  the envelope (2, Error de Firma);
//  2. it validates against EnvioDTE_v10.xsd (else 1, Error de Schema; a fault inside a DTE names its document,
//     "T33F7: ...", before the element and the line);
//  3. the envelope signature verifies, with the key of the certificate it shows, has one Reference, to the ID of
//     the one SetDTE before it, which is the one read, and its certificate was issued by a recognised
//     certification authority and valid when the envelope was signed (else 2, Error de Firma);
//  4. the cover's RutReceptor is our company (else 3, RUT Receptor No Corresponde);
//  then for each document: its DTE signature, alone or in the envelope's context, with the key of its certificate,
//  with one Reference, to the ID of the one Documento before it (the one read),
//  issued by a recognised authority and valid at the document's TmstFirma (else 1, Error de Firma); its RUTEmisor
//  is the cover's (else 2); its RUTRecep is our company (else 3); its stamp (TED) verifies with the key of the CAF it
//  carries, agrees with the document (RE, TD, F, FE, RR, RSR, MNT, IT1) and was made after the CAF was authorised,
//  and the CAF covers the document and is signed by the authority with the key of its IDK (else 99; a CAF whose IDK
//  has no known key is refused too); its amounts agree with each other (ContradiccionMontos, else 99); it was not
//  received before, nor earlier in the same envelope (else 4, DTE
//  Repetido).
// A DTE that holds a settlement invoice (Liquidacion, type 43) or an export document (Exportaciones, 110 to 112)
// instead of a Documento is not received: the answer to its issuer (RecepcionDTE, ResultadoDTE) cannot name its
// type. The reader leaves it out of Docs, and it gets its own line in Fallas ("T43F12: DTE No Recibido - ... no se
// recibe: ...") and in the log, and counts in Documentos and NoRecibidos, so it is never passed over in silence.
// Without a folder of recognised certification authorities the certificates' issuers are not checked: every
// received document's result line (Avisos) and the log then say "certificado del emisor no verificado".
// When the envelope is refused its documents are marked not received too, with the envelope's reason, so that no
// answer or goods receipt ever takes one of them for received.

#include "dte/model/uDTEFolio.h"
#include "dte/model/uDTE_EnumTypes.h"
#include "dte/model/uDocumentos.h"

#include "platform/xml/Dom.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct TConfigRecepcion {
    // Folder of the authority's schemas (EnvioDTE_v10.xsd and what it includes).
    QString CarpetaEsquemas;
    // Our company's RUT: the receiver the envelope and its documents must name.
    QString RutEmpresa;
    // The authority's public keys a CAF must be signed with, by IDK; none: the installation's
    // (TLlavesAutoridadCAF::Instalacion).
    std::shared_ptr<const TLlavesAutoridadCAF> LlavesCAF;
    // Folder of the recognised certification authorities (PEM files) the signers' certificates must come from;
    // empty: not checked, and said so on every received document.
    QString CarpetaCertificadoras;
    // True when a document of that issuer, type and folio was already received; optional.
    std::function<bool(const QString& RutEmisor, int TipoDTE, qint64 Folio)> YaRecibido;
};

struct TResultadoRecepcion {
    TEstadoRecepEnv EstadoEnvio = ereRecibidoConforme;
    QString MotivoEnvio;  // empty when the envelope was received
    QStringList Fallas;   // one Spanish line per failure (the envelope's or a document's)
    QStringList Avisos;   // one Spanish line per received document taken with a reservation
    int Documentos = 0;   // documents of the envelope (the ones not read into Docs included)
    int NoRecibidos = 0;  // documents not received (the ones not read into Docs included)
    bool Correcto() const { return EstadoEnvio == ereRecibidoConforme && NoRecibidos == 0; }
};

// Reads `envio` (the received bytes; `codificacion` forces an encoding, empty: the file's own) into Docs with the
// received-envelope reader, checks it and records the states. Never throws for bad input; a schema folder that
// cannot be read or a missing company RUT give state 99 with the reason.
TResultadoRecepcion RecibirEnvioProveedor(const QByteArray& envio, TDocumentos& Docs, const TConfigRecepcion& Config,
                                          const QByteArray& codificacion = QByteArray());

// The text every received document's line and log carry when the signers' certificates were not checked.
inline constexpr char AvisoCertificadoNoVerificado[] = "certificado del emisor no verificado";

// The folder of recognised certification authorities the reception uses: the environment variable
// OVLN_CERTIFICADORAS when set, else the user's setting of the settings dialog (TConfigOvln, "CarpetaCertificadoras"),
// else the machine setting the installation fills (HKEY_LOCAL_MACHINE, RegKeyLlaves, "CarpetaCertificadoras").
// Empty when none is configured.
inline constexpr char AjusteCarpetaCertificadoras[] = "CarpetaCertificadoras";
QString CarpetaCertificadorasInstalacion();
// The machine setting alone.
QString CarpetaCertificadorasMaquina();

// RUTs compared the way they are written in different files: blanks, dots and leading zeros left out, upper case.
QString NormalizarRut(const QString& Rut);

// The values of a stamp's DD that name the document (RE, TD, F, FE, RR, RSR, MNT, IT1) against the document's own
// (RUTEmisor, TipoDTE, Folio, FchEmis, RUTRecep, the first 40 characters of RznSocRecep, MntTotal, the first 40
// characters of the first NmbItem), as the authority compares them. Answers the disagreements, one "<tag>" per
// value, empty when they agree.
QStringList DiferenciasTimbre(const xml::Element& dd, const xml::Element& documento);

// The amounts of a document derived from its lines, global discounts and surcharges, and tax lines under the
// authority's rules for its type, against the ones its Totales declares (uImpuestosDTE.h for the codes):
// - a type that bears VAT states its VAT (IVA) and rate (TasaIVA) beside its net amount, and an invoice or a note
//   the parts of its total; an exempt type states no net amount or VAT; a code the authority ties to a type only on
//   that type or a note correcting one; a code whose weight on the total is not known is refused;
// - the VAT rate is the law's for the document's date; the VAT is that rate on the net amount and on the trading
//   margin (MntMargenCom), unless code 14 carries the margin's VAT at that rate on the margin; a code with a rate
//   the law sets is at that rate (TasaImp, when stated, that one), else at its stated rate (each entry at its own
//   when they state several), on its base: the taxed lines that name it (CodImpAdic), or the net amount; a code's
//   entries (in the totals and in OtraMoneda) are taken together, their sum the code's amount, each entry's rounding
//   allowed; when the lines name their taxes, each tax of the totals is named by lines (save the margin's, the VAT
//   retained in full and the slaughter's on its MntBase), and a tax at the law's rate the lines name is declared; a
//   tax added to the total at no rate, the law's or its own, is named by a line (an exempt one too) when the lines
//   carry amounts, on the types whose lines the format asks to name their taxes (its obligation table: invoices,
//   exempt invoices and notes);
// - the total is the net, exempt and VAT amounts, plus the additional taxes, less the VAT retained and the
//   constructors' credit (at most 65 % of the VAT rounded half up to the peso), plus the deposit on containers (as its
//   container lines carry it), less the commissions of a settlement invoice or of a note that corrects one (whose
//   Comisiones lines make the totals' and whose commissions' VAT is the law's rate on their net value); the VAT not
//   retained (IVANoRet) is part of the VAT already;
// - the detail lines, after the global discounts and surcharges, make the net and exempt amounts (gross lines of a
//   document without VAT its net amount with the law's VAT); each line's amount is its quantity by its price, less
//   its discount, plus its surcharge (a percentage's amount that percentage, a breakdown's sum that amount), to the
//   unit of its currency; a line without quantity or price states its amount alone; a line in another currency
//   (OtrMnda) is one sale in two currencies: its discount and surcharge, in percent or amount, on either side, are one
//   reading both its amounts (MontoItem, MontoItemOtrMnda) agree with (a percentage is that percentage on both
//   sides; one stated on one side only is carried by the other side's amount, by the factor FctConv, or the line
//   contradicts itself), and in pesos its amount is its amount there by the factor, or its price its price there by
//   the factor; a line's own margin or slaughter base (Retenedor) is no larger than its
//   net amount, a margin beside the consumer's final net unit price (PrcConsFinal) no larger than that price by the
//   quantity less the net amount;
// - a trading margin or slaughter base is no larger than the lines it comes from (their Retenedor amounts, else the
//   taxed lines' net amount); IVAProp and IVATerc make the VAT; MontoPeriodo is the total and MontoNF, VlrPagar that
//   and SaldoAnterior; MontoNF, when not 0, is what the lines outside the sale carry (IndExe 2 less IndExe 6, with
//   the global discounts and surcharges on them); the totals in another currency (OtraMoneda) are the document's by its TpoCambio when one side
//   is in pesos (the rounding of both sides and of the rate allowed).
// The allowance is the rounding the rules leave (half a peso on an amount, half a unit of the last written decimal of
// one in another currency, at most half a cent, by the factor or rate where it is converted to pesos,
// under a peso on a VAT or tax at its rate, a peso where gross lines are split into net and VAT); issuers' readings
// of a percentage discount (on what the ones before left or on the lines, each rounded or not) and of lines outside
// the sale each give one amount. Nothing the document adds widens it. The reasons show each amount, price and factor
// as the document states it, each entry they add up, and say so of an amount or code the totals do not declare. A
// receipt or a guide may carry its total alone
// (then its lines make it), and a receipt need not state its exempt amount. Every amount the format allows (18
// digits) is compared to the peso; one past them (a total, a tax or a line's amount) is refused naming its element.
// Empty when they agree, else the reason naming the amounts.
QString ContradiccionMontos(const xml::Element& documento);
