/*
 * Turns purchase documents and their tax rows into the objects of a purchase book and then into
 * its XML. FDoc reads the current document and FImp the tax dataset, whose cursor the caller must
 * place on the document's first tax row before each detail line, segment total or period total,
 * because each of these moves it past the rows it reads. Net, VAT and fixed-asset amounts pass
 * through one rounding and signing step and then go to the detail, or to the summary of the
 * document's type, which is created on first use. The sworn statement reuses all of this and
 * replaces only the cover and the writing step.
 */
#include "books/uGeneradorLibrosCompras.h"

#include "books/uDTEIECV_XMLWriter.h"
#include "dte/model/uDTE_EnumTypes.h"
#include "foundation/UEdicion.h"

#include "platform/dataset/DataSet.h"
#include "platform/rtl/Strings.h"

#include <cmath>

namespace {

// The VAT classes of "IVA_CHILE".
const QString Recuperable = QStringLiteral("D");
const QString NoRecuperableGeneral = QStringLiteral("G");
const QString NoRecuperable = QStringLiteral("S");
const QString UsoComun = QStringLiteral("C");
// Other tax 15: VAT retained by the buyer.
constexpr qint32 IVARetenido = 15;

// One rounding rule for net, VAT and fixed-asset amounts. It is applied per document and before
// adding, so the totals are sums of the same rounded figures that the detail lines show.
double Redondear(double x) { return TEdicion::Redondear(x, 0); }

// Both conditions must hold. The internal type is compared as it stands, while the flag is trimmed
// and upper-cased first: " m " on an "FP" document counts as a fixed asset, and "S" on any type
// other than "FP" or "FS" does not.
bool EsActivoFijo(const QString& TCompInC, const QString& ActivoFijo)
{
    const QString af = ActivoFijo.trimmed().toUpper();
    return (TCompInC == QStringLiteral("FP") || TCompInC == QStringLiteral("FS")) &&
           (af == QStringLiteral("S") || af == QStringLiteral("M"));
}

}  // namespace

TCodIVANoRec CodigoIVANoRecuperable(int CodNoRecup)
{
    // The range is tested before the conversion, so IntToCodIVANoRec only receives 1 to 4. A value
    // of 3 is converted as 3; 0, 5 or a negative number gives civnr9.
    return CodNoRecup >= 1 && CodNoRecup <= 4 ? IntToCodIVANoRec(CodNoRecup) : civnr9;
}

qint32 CodigoOtroImpuesto(const QString& CodSii)
{
    int codigo = 0;
    // The text "15 " gives 15; "15A" or an empty text gives -1. The loops over the tax rows test
    // for that -1 and step over the row without adding it anywhere.
    return TryStrToInt(CodSii.trimmed(), codigo) ? codigo : -1;
}

TGeneradorLibrosCompras::TGeneradorLibrosCompras() = default;
TGeneradorLibrosCompras::~TGeneradorLibrosCompras() = default;

// The fixed-asset pair is read only for a document that qualifies and otherwise stays 0. Rounding
// comes before the sign, so a document with sign -1 is the exact mirror of the same document with
// sign 1: an amount rounded to 1001 gives -1001, however the rounding treats halves.
// GenerarDetalle passes 1, and the summaries pass the document's sign.
TImportesCompra TGeneradorLibrosCompras::ObtenerImportesCompra(int Signo) const
{
    TImportesCompra i;
    i.Neto = Redondear(FDoc.Numero(QStringLiteral("IMPORTE_NE")));
    i.IVA = Redondear(FDoc.Numero(QStringLiteral("IMP_IVA")));
    if (EsActivoFijo(FDoc.Texto(QStringLiteral("TCOMP_IN_C")), FDoc.Texto(QStringLiteral("ACTIVOFIJO")))) {
        i.ActivoFijo = true;
        i.NetoActivoFijo = Redondear(FDoc.Numero(QStringLiteral("AFECTO_AF")));
        i.IVAActivoFijo = Redondear(FDoc.Numero(QStringLiteral("IVA_AF")));
    }
    i.Neto *= Signo;
    i.IVA *= Signo;
    i.NetoActivoFijo *= Signo;
    i.IVAActivoFijo *= Signo;
    return i;
}

TGeneradorLibrosCompras::TClave TGeneradorLibrosCompras::ClaveComprobante() const
{
    return TClave{FDoc.Texto(QStringLiteral("TCOMP_IN_C")), FDoc.Texto(QStringLiteral("NCOMP_IN_C"))};
}

// Looks at the tax row under the cursor, so the caller must already know that the dataset is open
// and not at its end. Type and number are both compared, because documents of different types can
// carry the same number.
bool TGeneradorLibrosCompras::ImpuestoDe(const TClave& Clave) const
{
    return FImp.Texto(QStringLiteral("NCOMP_IN_C")) == Clave.NComp &&
           FImp.Texto(QStringLiteral("TCOMP_IN_C")) == Clave.TComp;
}

void TGeneradorLibrosCompras::GenerarCaratula()
{
    TDTELibroCompra_Caratula& c = *FLibro->Caratula();
    LlenarCaratula(c);
    // Set after the common filling, so the cover ends with the operation this generator answers.
    c.TipoOperacion = TipoOperacion();
}

// Builds one line from the current document, with the amounts' own sign whatever the kind of
// document. The VAT goes to one place according to its class; a class outside the four known ones
// puts it nowhere, while net, exempt amount and total are still written. On return the tax cursor
// is past this document's rows, so it must be placed again before the totals are accumulated.
void TGeneradorLibrosCompras::GenerarDetalle()
{
    const TFiltro& filtro = ElFiltro();
    TDTEIEC_Detalle* d = FLibro->AddDetalle();
    d->TpoDoc = FDoc.Tipo(QStringLiteral("T_DOC_DTE"));
    d->NroDoc = NumeroComprobanteCompra(FDoc.Texto(QStringLiteral("N_COMP")));
    // Only an adjustment book says what is done with each document; in the other books the field
    // keeps its initial value.
    if (filtro.TipoEnvio() == QStringLiteral("Ajuste"))
        d->Operacion = OperacionAjuste(FDoc.Texto(QStringLiteral("CORRECCION")));
    const TImportesCompra imp = ObtenerImportesCompra(1);
    d->TpoImp = 1;
    d->TasaImp = FDoc.Numero(QStringLiteral("PORC_IVA1"));
    d->NumInt = FDoc.Entero(QStringLiteral("N_INT_MES"));
    d->FchDoc = FDoc.Fecha(QStringLiteral("FECHA_CONT"));
    d->CdgSIISucur = FDoc.Entero(QStringLiteral("SUCURS_SII"));
    d->RutDoc = RutLibro(FDoc.Texto(QStringLiteral("CUIT")));
    d->RznSoc = FDoc.Texto(QStringLiteral("RAZON_SOCI"));
    // In a consolidated book the number in "NRO_SUCURS" replaces the branch taken from
    // "SUCURS_SII", so this has to come after that assignment.
    if (filtro.EsLibroConsolidado())
        d->CdgSIISucur = FDoc.Entero(QStringLiteral("NRO_SUCURS"));
    d->MntExe = FDoc.Numero(QStringLiteral("IMPORTE_EX"));
    d->MntNeto = imp.Neto;

    const QString clase = FDoc.Texto(QStringLiteral("IVA_CHILE"));
    if (clase == Recuperable) {
        d->MntIVA = imp.IVA;
    } else if (clase == NoRecuperableGeneral || clase == NoRecuperable) {
        // Class "G" has a fixed code. Class "S" takes it from the document: a "COD_NO_RECUP" of 2
        // gives code 2, and one of 7 gives civnr9.
        const TCodIVANoRec codigo = clase == NoRecuperableGeneral
                                        ? civnr4
                                        : CodigoIVANoRecuperable(FDoc.Entero(QStringLiteral("COD_NO_RECUP")));
        TDTEIEC_IVANoRec* n = d->GetIVANoRecByCodIVA(codigo);
        if (!n) {
            n = d->AddTotIVANoRec();
            n->CodIVANoRec = codigo;
        }
        n->MntIVANoRec = imp.IVA;
    } else if (clase == UsoComun) {
        d->IVAUsoComun = imp.IVA;
    }
    if (imp.ActivoFijo) {
        d->MntActivoFijo = imp.NetoActivoFijo;
        d->MntIVAActivoFijo = imp.IVAActivoFijo;
    }

    double retenido = 0;
    TDataSet* ds = FImp.Abierto();
    const TClave clave = ClaveComprobante();
    // The document's tax rows must be contiguous, since the loop stops at the first row of another
    // document. Without an open tax dataset the line simply has no other taxes. A row with an
    // unusable code is still stepped over, or the loop would not end.
    while (ds && !ds->Eof() && ImpuestoDe(clave)) {
        const qint32 codigo = CodigoOtroImpuesto(FImp.Texto(QStringLiteral("COD_SII")));
        if (codigo != -1) {
            TDTEIECV_OtrosImp* o = d->AddTotOtrosImp();
            o->CodImp = codigo;
            o->TasaImp = FImp.Numero(QStringLiteral("PORC_IVA"));
            o->MntImp = FImp.Numero(QStringLiteral("IMPORTE"));
            if (codigo == IVARetenido)
                retenido += o->MntImp;
        }
        ds->Next();
    }
    // With a document total of 1190 and a tax 15 row of 190, the line's total is 1000. Other tax
    // codes are listed but stay inside the total.
    d->MntTotal = FDoc.Numero(QStringLiteral("IMPORTE_TO")) - retenido;
}

// Serves the segment and the period summary alike, since both offer the same find and add methods
// by tax code. The amounts are signed as they are added, and the answer is signed too, so the
// caller subtracts it without multiplying by the sign again.
template <class TResumen>
double TGeneradorLibrosCompras::AcumularOtrosImpuestos(TResumen& Resumen, qint32 Tipo, int Signo)
{
    double retenido = 0;
    TDataSet* ds = FImp.Abierto();
    const TClave clave = ClaveComprobante();
    while (ds && !ds->Eof() && ImpuestoDe(clave) && FImp.Tipo(QStringLiteral("T_DOC_DTE")) == Tipo) {
        const qint32 codigo = CodigoOtroImpuesto(FImp.Texto(QStringLiteral("COD_SII")));
        if (codigo != -1) {
            // One total per tax code: the first row of a code creates it, and later rows and later
            // documents add to it.
            auto* t = Resumen.GetTotOtrosImpByCodImp(codigo);
            if (!t) {
                t = Resumen.AddTotOtrosImp();
                t->CodImp = codigo;
            }
            const double monto = Signo * FImp.Numero(QStringLiteral("IMPORTE"));
            t->TotMntImp += monto;
            if (codigo == IVARetenido)
                retenido += monto;
        }
        ds->Next();
    }
    return retenido;
}

// Adds the current document to the segment summary of its type. The sign applies to the counters
// as well as to the amounts, so a document with sign -1 lowers both.
void TGeneradorLibrosCompras::AcumularSegmento()
{
    const qint32 tipo = FDoc.Tipo(QStringLiteral("T_DOC_DTE"));
    TDTEIEC_ResumenSegmento* s = FLibro->GetResumenSegmentoByTpoDoc(tipo);
    if (!s) {
        s = FLibro->AddResumenSegmento();
        s->TpoDoc = tipo;
        s->TpoImp = 1;
    }
    const int signo = SignoComprobante();
    s->TotDoc += signo;
    const TImportesCompra imp = ObtenerImportesCompra(signo);
    const double exento = FDoc.Numero(QStringLiteral("IMPORTE_EX"));
    if (exento != 0) {
        s->TotOpExe += signo;
        s->TotMntExe += signo * exento;
    }
    s->TotMntNeto += imp.Neto;

    const QString clase = FDoc.Texto(QStringLiteral("IVA_CHILE"));
    if (clase == Recuperable) {
        s->TotOpIVARec += signo;
        s->TotMntIVA += imp.IVA;
    } else if (clase == NoRecuperableGeneral) {
        TDTEIEC_TotIVANoRec* n = s->GetTotIVANoRecByCodIVANoRec(civnr4);
        if (!n) {
            n = s->AddTotIVANoRec();
            n->CodIVANoRec = civnr4;
        }
        n->TotOpIVANoRec += signo;
        n->TotMntIVANoRec += imp.IVA;
    } else if (clase == UsoComun) {
        s->TotOpIVAUsoComun += signo;
        s->TotIVAUsoComun += imp.IVA;
    }
    if (imp.ActivoFijo) {
        s->TotOpActivoFijo += signo;
        s->TotMntActivoFijo += imp.NetoActivoFijo;
        s->TotMntIVAActivoFijo += imp.IVAActivoFijo;
    }

    // Only the document's own rows: the type alone would take the taxes of the documents that follow.
    const double retenido = AcumularOtrosImpuestos(*s, tipo, signo);
    // The retained VAT is already signed. For 1190 with 190 retained, sign 1 adds 1190 - 190 =
    // 1000 and sign -1 adds -1190 + 190 = -1000.
    s->TotMntTotal += signo * FDoc.Numero(QStringLiteral("IMPORTE_TO")) - retenido;
}

// Adds the current document to the period summary of its type. The callers run it for documents
// left out of the detail too, so these totals can be larger than the sum of the detail lines. It
// reads the document's tax rows and leaves the cursor after them.
void TGeneradorLibrosCompras::AcumularPeriodo()
{
    const qint32 tipo = FDoc.Tipo(QStringLiteral("T_DOC_DTE"));
    TDTEIEC_ResumenPeriodo* p = FLibro->GetResumenPeriodoByTpoDoc(tipo);
    if (!p) {
        p = FLibro->AddResumenPeriodo();
        p->TpoDoc = tipo;
        p->TpoImp = 1;
    }
    const int signo = SignoComprobante();
    p->TotDoc += signo;
    const TImportesCompra imp = ObtenerImportesCompra(signo);
    const double exento = FDoc.Numero(QStringLiteral("IMPORTE_EX"));
    if (exento != 0) {
        p->TotOpExe += signo;
        p->TotMntExe += signo * exento;
    }
    p->TotMntNeto += imp.Neto;

    const QString clase = FDoc.Texto(QStringLiteral("IVA_CHILE"));
    if (clase == Recuperable) {
        p->TotOpIVARec += signo;
        p->TotMntIVA += imp.IVA;
    } else if (clase == NoRecuperableGeneral || clase == NoRecuperable) {
        const TCodIVANoRec codigo = clase == NoRecuperableGeneral
                                        ? civnr4
                                        : CodigoIVANoRecuperable(FDoc.Entero(QStringLiteral("COD_NO_RECUP")));
        TDTEIEC_TotIVANoRec* n = p->GetTotIVANoRecByCodIVANoRec(codigo);
        if (!n) {
            n = p->AddTotIVANoRec();
            n->CodIVANoRec = codigo;
        }
        n->TotOpIVANoRec += signo;
        n->TotMntIVANoRec += imp.IVA;
    } else if (clase == UsoComun) {
        p->TotOpIVAUsoComun += signo;
        p->TotIVAUsoComun += imp.IVA;
        // The factor comes from the filter, so it is the same for the whole run. Common-use VAT of
        // 1000 with a factor of 0.6 adds 1000 to the common-use total and 600 to the credit.
        p->FctProp = FiltroCompras().FactorProp;
        p->TotCredIVAUsoComun += imp.IVA * p->FctProp;
    }
    if (imp.ActivoFijo) {
        p->TotOpActivoFijo += signo;
        p->TotMntActivoFijo += imp.NetoActivoFijo;
        p->TotMntIVAActivoFijo += imp.IVAActivoFijo;
    }

    const double retenido = AcumularOtrosImpuestos(*p, tipo, signo);
    p->TotMntTotal += signo * FDoc.Numero(QStringLiteral("IMPORTE_TO")) - retenido;
}

// Adds figures already summed by a query instead of reading single documents; it runs before the
// documents are walked, so AcumularPeriodo() then adds to these figures. ResumenPeriodo must bring
// one row per document type, because the taxes of a type are read whole for each row and a
// repeated type would add them twice.
void TGeneradorLibrosCompras::AcumularPeriodo(TDataSet* ResumenPeriodo)
{
    TColumnasLibro r;
    r.SetDataSet(ResumenPeriodo);
    TDataSet* ds = FImp.Abierto();
    for (ResumenPeriodo->First(); !ResumenPeriodo->Eof(); ResumenPeriodo->Next()) {
        const qint32 tipo = r.Tipo(QStringLiteral("T_DOC_DTE"));
        TDTEIEC_ResumenPeriodo* p = FLibro->GetResumenPeriodoByTpoDoc(tipo);
        if (!p) {
            p = FLibro->AddResumenPeriodo();
            p->TpoDoc = tipo;
            p->TpoImp = 1;
        }
        p->TotDoc += r.Numero(QStringLiteral("Cantidad"));
        p->TotOpExe += r.Numero(QStringLiteral("Exento"));
        p->TotMntExe += r.Numero(QStringLiteral("IMPORTE_EX"));
        p->TotMntNeto += r.Numero(QStringLiteral("IMPORTE_NE"));
        p->TotOpIVARec += r.Numero(QStringLiteral("CantIvaRec"));
        p->TotMntIVA += r.Numero(QStringLiteral("IvaRec"));
        const double opActivoFijo = r.Numero(QStringLiteral("OpActivoFijo"));
        if (opActivoFijo > 0) {
            p->TotOpActivoFijo += static_cast<qint32>(opActivoFijo);
            p->TotMntActivoFijo += r.Numero(QStringLiteral("afecto_af"));
            p->TotMntIVAActivoFijo += r.Numero(QStringLiteral("iva_af"));
        }
        const double cantNoRec = r.Numero(QStringLiteral("CantIvaNoRec"));
        if (cantNoRec != 0) {
            // One non-recoverable figure is read from the row, and it is booked under code 4.
            TDTEIEC_TotIVANoRec* n = p->GetTotIVANoRecByCodIVANoRec(civnr4);
            if (!n) {
                n = p->AddTotIVANoRec();
                n->CodIVANoRec = civnr4;
            }
            n->TotOpIVANoRec += cantNoRec;
            n->TotMntIVANoRec += r.Numero(QStringLiteral("IvaNoRec"));
        }
        p->TotOpIVAUsoComun += r.Entero(QStringLiteral("CantIvaUsoCom"));
        p->TotIVAUsoComun += double(r.Pesos(QStringLiteral("IvaUsoCom")));
        p->FctProp = FiltroCompras().FactorProp;
        p->TotCredIVAUsoComun += r.Numero(QStringLiteral("IvaUsoCom")) * p->FctProp;

        double retenido = 0;
        if (ds) {
            // The search starts again at the first row for each type, so the summary and the tax
            // dataset need not list the types in the same order. The rows of one type must be
            // contiguous, because the second loop stops at the first row of another type.
            ds->First();
            while (!ds->Eof() && FImp.Tipo(QStringLiteral("T_DOC_DTE")) != tipo)
                ds->Next();
            while (!ds->Eof() && FImp.Tipo(QStringLiteral("T_DOC_DTE")) == tipo) {
                const qint32 codigo = CodigoOtroImpuesto(FImp.Texto(QStringLiteral("COD_SII")));
                if (codigo != -1) {
                    TDTEIECVRPC_TotOtrosImp* t = p->GetTotOtrosImpByCodImp(codigo);
                    if (!t) {
                        t = p->AddTotOtrosImp();
                        t->CodImp = codigo;
                    }
                    const double monto = FImp.Numero(QStringLiteral("IMPORTE"));
                    t->TotMntImp += monto;
                    if (codigo == IVARetenido)
                        retenido += monto;
                }
                ds->Next();
            }
        }
        // No sign is applied here: the sums and the taxes are taken as the queries give them.
        p->TotMntTotal += r.Numero(QStringLiteral("IMPORTE_TO")) - retenido;
    }
}

QString TGeneradorLibrosCompras::ObtenerArchivoXML(const QString& IdLibro)
{
    TDTEIELibroCompras_XMLWriter writer(FLibro.get());
    // The writer only borrows the book, which the generator goes on owning. The answer is the path
    // of the written file, which TdmLibro::GuardarXML opens to store the XML.
    return EscribirLibroFirmado(writer, IdLibro, ArchivoMensualTemporal(QString()));
}

// --- Sworn purchase statement ---------------------------------------------------------------------------------------

void TGeneradorLibrosComprasDJ3327::GenerarCaratula()
{
    // The filter must be a TFiltroDJ3327, which carries the resolution date for the declaration's
    // cover. The inherited cover step is replaced, not extended, so no operation type is set here.
    LlenarCaratulaDeclaracion(*FLibro->Caratula(), FiltroComo<TFiltroDJ3327>().FechaResolucion);
}

QString TGeneradorLibrosComprasDJ3327::ObtenerArchivoXML(const QString& IdLibro)
{
    TDTEIELibroComprasDJ3327_XMLWriter writer(FLibro.get());
    return EscribirDeclaracion(writer, IdLibro, FiltroComo<TFiltroDJ3327>().Directorio, QStringLiteral("COMPRAS.xml"));
}
