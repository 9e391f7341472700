/*
 * Pairs the documents of two lists, the tax authority's and the books', and builds one result list
 * from both. The caller chooses the mode and fills both lists. GetListaResultados then compares
 * each authority document with its counterpart, or reports it as unknown to the books, and
 * afterwards adds the books' documents the authority does not list. All findings go through
 * AgregarResultado, which gathers the lines about one document in one row. The mode flag decides
 * both the search key and the depth of the comparison, so it must be set before the results are
 * requested.
 */
#include "registry/Qx.DTE.Classes.ComparadorComprobantesChile.h"

#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"

#include <cmath>

namespace {

// A TDateTime counts days in its whole part and the time of day in its fraction, so 45000.25 and
// 45000.75 are the same day.
bool MismoDia(TDateTime a, TDateTime b) { return std::trunc(a) == std::trunc(b); }

QString TextoFecha(TDateTime AFecha) { return DateToStr(AFecha); }

}  // namespace

bool TipoConRecepcionSII(int ATipo)
{
    switch (ATipo) {
    case 33:
    case 34:
    case 46:
    case 56:
    case 61:
        return true;
    default:
        return false;
    }
}

// The opening must already contain "(SII: ", since only the closing parenthesis is added here: "El
// monto neto no coincide. (SII: " with 1000 and 1200 ends in "(SII: 1000 vs Vandrel: 1200)".
QString LineaDiferencia(const QString& AApertura, const QString& ASII, const QString& AKolvy)
{
    return AApertura + ASII + QStringLiteral(" vs Vandrel: ") + AKolvy + u')';
}

QString TextoImporte(long double AImporte)
{
    // A whole amount with all its digits (a double would say 1E15 past its 15).
    if (AImporte == std::truncl(AImporte) && std::fabs(AImporte) < 1e18L)
        return QString::number(static_cast<qint64>(AImporte));
    // Works on a copy of the settings, so forcing the point leaves the application's own separator
    // alone; 1500.5 reads "1500.5" under any regional setting. Amounts with a fraction, or of 1e18
    // and more, arrive here, because the bound above keeps the cast within 64 bits.
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = u'.';
    return FloatToStr(double(AImporte), fs);
}

TComparadorComprobantesChile::TComparadorComprobantesChile()
    : FListaComprobantesSII(std::make_unique<TComprobanteChileList>()),
      FListaComprobantesKolvy(std::make_unique<TComprobanteChileList>()),
      FComprobanteChileResultadoComparacionList(std::make_unique<TComprobanteChileResultadoComparacionList>())
{}

TComparadorComprobantesChile::~TComparadorComprobantesChile() = default;

// Purchases need the RUT in the key because different suppliers can issue the same type and folio;
// in sales the company itself is the issuer. With several matches the first in list order is
// taken.
TComprobanteChileItem* TComparadorComprobantesChile::BuscarEnListaKolvy(const TComprobanteChileItem& ASII) const
{
    const int i = FEsCompras ? FListaComprobantesKolvy->BuscarPorTipoFolioYRut(ASII.TDocDTE(), ASII.Folio(), ASII.Rut())
                             : FListaComprobantesKolvy->BuscarPorTipoYFolio(ASII.TDocDTE(), ASII.Folio());
    // A failed search gives -1, which the list turns into nullptr, and the caller reads that as a
    // document the books lack.
    return FListaComprobantesKolvy->GetComprobanteChileItem(i);
}

// Must use the same key per mode as BuscarEnListaKolvy; otherwise a document could be paired in
// one direction and reported as missing in the other.
bool TComparadorComprobantesChile::ExisteEnListaSII(const TComprobanteChileItem& AKolvy) const
{
    const int i = FEsCompras
                      ? FListaComprobantesSII->BuscarPorTipoFolioYRut(AKolvy.TDocDTE(), AKolvy.Folio(), AKolvy.Rut())
                      : FListaComprobantesSII->BuscarPorTipoYFolio(AKolvy.TDocDTE(), AKolvy.Folio());
    return i >= 0;
}

TComprobanteChileResultadoComparacionList& TComparadorComprobantesChile::GetListaResultados()
{
    TComprobanteChileResultadoComparacionList& resultados = *FComprobanteChileResultadoComparacionList;
    // Rows left from an earlier call would be found again by AgregarResultado and would collect
    // the new lines on top of the old ones.
    resultados.Clear();
    // Two authority documents with the same key are both compared with the same books document.
    for (int i = 0; i < FListaComprobantesSII->Count(); ++i) {
        const TComprobanteChileItem& sii = *FListaComprobantesSII->GetComprobanteChileItem(i);
        if (const TComprobanteChileItem* kolvy = BuscarEnListaKolvy(sii))
            CompararComprobantes(sii, *kolvy);
        else
            AgregarResultado(&sii, nullptr, true, QStringLiteral("Documento inexistente en Vandrel."));
    }
    // Only documents without an authority counterpart are added here; the first loop has already
    // dealt with every key the authority lists.
    for (int i = 0; i < FListaComprobantesKolvy->Count(); ++i) {
        const TComprobanteChileItem& kolvy = *FListaComprobantesKolvy->GetComprobanteChileItem(i);
        if (!ExisteEnListaSII(kolvy))
            AgregarResultado(nullptr, &kolvy, true,
                             QStringLiteral("Documento inexistente en el SII, para el período seleccionado."));
    }
    return resultados;
}

// Finds or creates the row of a document and appends one line to it. At least one of the two
// documents must be given; the authority's is read only when the books' one is null.
void TComparadorComprobantesChile::AgregarResultado(const TComprobanteChileItem* pSII,
                                                    const TComprobanteChileItem* pKolvy, bool pDif,
                                                    const QString& pTexto)
{
    const TComprobanteChileItem& origen = pKolvy ? *pKolvy : *pSII;
    TComprobanteChileResultadoComparacionList& resultados = *FComprobanteChileResultadoComparacionList;
    // In purchases the code is part of the row's key too, so documents equal in type, folio and
    // RUT but with different codes get separate rows. The code comes from the books' document
    // whenever there is one.
    const int i = FEsCompras ? resultados.BuscarPorTipoFolioRutYCodigo(origen.TDocDTE(), origen.Folio(), origen.Rut(),
                                                                       origen.Codigo())
                             : resultados.BuscarPorTipoYFolio(origen.TDocDTE(), origen.Folio());
    TComprobanteChileResultadoComparacionItem* fila = resultados.GetComprobanteChileResultadoComparacionItem(i);
    if (!fila) {
        // The document's data is copied only when the row is created; later lines for the same row
        // leave these values as they are.
        fila = resultados.AddComprobanteChileResultadoComparacion();
        fila->SetTDocDTE(origen.TDocDTE());
        fila->SetFolio(origen.Folio());
        fila->SetCodigo(origen.Codigo());
        fila->SetRazonSocial(origen.RazonSocial());
        fila->SetRut(origen.Rut());
        fila->SetFechaDocto(origen.FechaDocto());
        fila->SetMontoExento(origen.MontoExento());
        fila->SetMontoNeto(origen.MontoNeto());
        fila->SetIvaRecuperable(origen.IVARecuperable());
        fila->SetIvaUsoComun(origen.IVAUsoComun());
        fila->SetIvaNoRecuperable(origen.IVANoRecuperable());
        fila->SetMontoTotal(origen.MontoTotal());
        fila->SetTipoTransaccion(origen.TipoTransaccion());
        fila->SetTComp(origen.TComp());
        fila->SetNComp(origen.NComp());
        fila->SetValorOtrosImpuestos(origen.ValorOtrosImpuestos());
        fila->SetSucursal(origen.Sucursal());
    }
    fila->Diferencias().append(pTexto);
    // Once a line of the row differed, the row stays a difference.
    fila->SetDif(fila->Dif() || pDif);
}

// Writes one line per differing field of a pair, or a single "Documento Ok." when nothing differs.
// In sales mode no field is checked, so finding the pair is enough for the Ok line.
void TComparadorComprobantesChile::CompararComprobantes(const TComprobanteChileItem& pSII,
                                                        const TComprobanteChileItem& pKolvy)
{
    bool hayDiferencias = false;
    auto diferencia = [&](const QString& AApertura, const QString& ASII, const QString& AKolvy) {
        // Passing the books' document makes the row show the books' values; the authority's appear
        // only inside the line's text.
        AgregarResultado(&pSII, &pKolvy, true, LineaDiferencia(AApertura, ASII, AKolvy));
        hayDiferencias = true;
    };
    auto importe = [&](long double ASII, long double AKolvy, const QString& AApertura) {
        // Exact comparison without tolerance: 1000 against 1000.5 already gives a line.
        if (ASII != AKolvy)
            diferencia(AApertura, TextoImporte(ASII), TextoImporte(AKolvy));
    };
    if (FEsCompras) {
        // The reception date and the state are compared only for types that have them and only
        // when the books hold a received document; with the "X" marker both checks are skipped.
        const bool conRecepcion = TipoConRecepcionSII(pSII.TDocDTE()) && pKolvy.Registrado() != QStringLiteral("X");
        if (!MismoDia(pSII.FechaDocto(), pKolvy.FechaDocto()))
            diferencia(QStringLiteral("La fecha de emisión no coincide. (SII: "), TextoFecha(pSII.FechaDocto()),
                       TextoFecha(pKolvy.FechaDocto()));
        if (conRecepcion && !MismoDia(pSII.FechaRecepcionSII(), pKolvy.FechaRecepcionSII()))
            diferencia(QStringLiteral("La fecha de Recepción SII no coincide. (SII: "),
                       TextoFecha(pSII.FechaRecepcionSII()), TextoFecha(pKolvy.FechaRecepcionSII()));
        importe(pSII.IVANoRecuperable(), pKolvy.IVANoRecuperable(),
                QStringLiteral("El monto de IVA no recuperable no coincide. (SII: "));
        importe(pSII.IVARecuperable(), pKolvy.IVARecuperable(),
                QStringLiteral("El monto de IVA recuperable no coincide. (SII: "));
        importe(pSII.MontoNeto(), pKolvy.MontoNeto(), QStringLiteral("El monto neto no coincide. (SII: "));
        importe(pSII.MontoExento(), pKolvy.MontoExento(), QStringLiteral("El monto exento no coincide. (SII: "));
        importe(pSII.IVAUsoComun(), pKolvy.IVAUsoComun(),
                QStringLiteral("El monto de IVA uso común no coincide. (SII: "));
        importe(pSII.MontoTotal(), pKolvy.MontoTotal(), QStringLiteral("El monto total no coincide. (SII: "));
        if (pSII.TipoTransaccion() != pKolvy.TipoTransaccion())
            diferencia(QStringLiteral("El tipo de compra no coincide. (SII: "), QString::number(pSII.TipoTransaccion()),
                       QString::number(pKolvy.TipoTransaccion()));
        if (conRecepcion && pSII.Estado() != pKolvy.Estado())
            diferencia(QStringLiteral("El estado no coincide. (SII: "), TextoEstado(pSII.Estado()),
                       TextoEstado(pKolvy.Estado()));
        // The pair was matched by type, so for the types with reception exactly one case applies:
        // without the "X" the reception date and state were checked above, with it this line is
        // written. An "X" purchase of such a type therefore never ends as Ok.
        if (TipoConRecepcionSII(pKolvy.TDocDTE()) && pKolvy.Registrado() == QStringLiteral("X")) {
            AgregarResultado(&pKolvy, &pKolvy, true, QStringLiteral("Documento no recibido por e-mail."));
            hayDiferencias = true;
        }
    }
    if (!hayDiferencias)
        AgregarResultado(&pSII, &pKolvy, false, QStringLiteral("Documento Ok."));
}
