/*
 * Builds the folio-consumption report as XML text, with one Resumen for each segment summary.
 * LibroVenta wraps SectionEnvioLibro, which writes the cover and then, for each summary, its
 * totals from GetTotalesResumen followed by its folio ranges from GetRangos. The totals come from
 * the stored summary but the ranges come from the detail lines, so the caller must keep the two in
 * agreement. The daily summary replaces only GetTotalesResumen. FAttributes is shared by the cover
 * and the enclosing element and is refilled for each.
 */
#include "books/uDTEIEReporteConsumoFolios_XMLWriter.h"

namespace {

// One run of folios (used or annulled) as the lines go by.
struct TCorrida {
    // -1 marks a run that has not started. Afterwards Inicio and Actual are the first and last
    // folio of the open range, which is not in the list yet.
    double Inicio = -1;
    double Actual = -1;
    bool Visto = false;

    void Agregar(double Folio, QList<TRangoFolios>& Rangos)
    {
        Visto = true;
        if (Inicio == -1) {
            Inicio = Actual = Folio;
            return;
        }
        // Actual moves to the folio expected next. For 5, 6, 9 it matches at 6, then becomes 7 and
        // differs from 9, so the range 5 to 6 is stored and a new one opens at 9. A repeated or
        // lower folio also differs and opens a new range.
        Actual += 1;
        if (Folio != Actual) {
            Rangos.append(TRangoFolios(Inicio, Actual - 1));
            Inicio = Actual = Folio;
        }
    }
    // Agregar stores a range only when the next one begins, so the last is still open when the
    // lines end. Without this call it would be lost; with no folio seen nothing is added.
    void Cerrar(QList<TRangoFolios>& Rangos) const
    {
        if (Visto)
            Rangos.append(TRangoFolios(Inicio, Actual));
    }
};

const QString CrLf = QStringLiteral("\r\n");

QString Rango(const QString& Tag, const TRangoFolios& r)
{
    return XMLElement(Tag, ElementoNum0(QStringLiteral("Inicial"), r.first) + CrLf +
                               ElementoNum0(QStringLiteral("Final"), r.second) + CrLf);
}

}  // namespace

// Used and annulled folios run separately, so an annulled folio splits the used range around it:
// 1, 2, 3 annulled, 4 gives used 1-2 and 4-4, annulled 3-3. Folios should come in ascending order,
// as 2, 1 gives two ranges.
void CalcularRangos(const TDTEIELibroVentas& Libro, qint32 TpoDoc, QList<TRangoFolios>& Utilizados,
                    QList<TRangoFolios>& Anulados)
{
    // Agregar and Cerrar only append, so ranges left from an earlier call would be mixed in.
    Utilizados.clear();
    Anulados.clear();
    TCorrida usados;
    TCorrida anulados;
    for (const TDTEIEV_Detalle* d : Libro.Detalle()) {
        if (d->TpoDoc != TpoDoc)
            continue;
        if (d->EstaAnulado)
            anulados.Agregar(d->NroDoc, Anulados);
        else
            usados.Agregar(d->NroDoc, Utilizados);
    }
    usados.Cerrar(Utilizados);
    anulados.Cerrar(Anulados);
}

TDTEIEReporteConsumoFolios_XMLWriter::TDTEIEReporteConsumoFolios_XMLWriter(TDTEIEReporteConsumoFolios* Reporte)
    : TDTEIELibroVentas_XMLWriter(Reporte), FReporte(Reporte)
{
    // Must be the name of the element that SectionEnvioLibro writes with the ID attribute. That ID
    // stays empty until SetIDEnvioLibro is called, so call it before writing.
    FNodeToSign = QStringLiteral("DocumentoConsumoFolios");
    FIDEnvioLibro.clear();
}

void TDTEIEReporteConsumoFolios_XMLWriter::SetIDEnvioLibro(const QString& Value)
{
    // The prefix goes on the argument, not on the stored text, so a second call replaces the ID:
    // "7" gives "RCOF7".
    FIDEnvioLibro = QStringLiteral("RCOF") + Value;
}

QString TDTEIEReporteConsumoFolios_XMLWriter::SectionCaratulaReporte()
{
    const TDTEReporteConsumoFolios_Caratula& c = *FReporte->Caratula();
    const QString hijos =
        ElementoTexto(QStringLiteral("RutEmisor"), c.RutEmisorLibro, 10) +
        ElementoTexto(QStringLiteral("RutEnvia"), c.RutEnvia, 10) +
        ElementoFecha(QStringLiteral("FchResol"), c.FchResol) + ElementoNum(QStringLiteral("NroResol"), c.NroResol) +
        ElementoFecha(QStringLiteral("FchInicio"), c.FechaInicioResumen) +
        ElementoFecha(QStringLiteral("FchFinal"), c.FechaFinalResumen) +
        ElementoNum(QStringLiteral("SecEnvio"), c.SecuenciaEnvio) + ElementoTmst(QStringLiteral("TmstFirmaEnv"), Now());
    // Cleared first so that attributes left from an earlier use do not reach the cover.
    FAttributes.ClearAll();
    FAttributes.Add(QStringLiteral("version"), QStringLiteral("1.0"));
    return XMLElement(QStringLiteral("Caratula"), hijos, &FAttributes);
}

QString TDTEIEReporteConsumoFolios_XMLWriter::GetTotalesResumen(const TDTEIEV_ResumenSegmento& r)
{
    return ElementoNum(QStringLiteral("TipoDocumento"), r.TpoDoc) +
           ElementoNum(QStringLiteral("MntNeto"), r.TotMntNeto) + ElementoNum(QStringLiteral("MntIva"), r.TotMntIVA) +
           ElementoNum(QStringLiteral("MntExento"), r.TotMntExe) +
           ElementoNum(QStringLiteral("MntTotal"), r.TotMntTotal) +
           ElementoNum(QStringLiteral("FoliosEmitidos"), r.TotEmitidos) +
           ElementoNum(QStringLiteral("FoliosAnulados"), r.TotAnulado) +
           ElementoNum(QStringLiteral("FoliosUtilizados"), r.TotDoc);
}

// Writes the whole list again instead of extending the inherited text, because the rate stands
// between the VAT and the exempt amount. A rate of 0 or less writes no TasaIVA.
QString TDTEIEResumenVentasDiarias_XMLWriter::GetTotalesResumen(const TDTEIEV_ResumenSegmento& r)
{
    QString result = ElementoNum(QStringLiteral("TipoDocumento"), r.TpoDoc) +
                     ElementoNum(QStringLiteral("MntNeto"), r.TotMntNeto) +
                     ElementoNum(QStringLiteral("MntIva"), r.TotMntIVA);
    if (r.TasaIva > 0)
        result += ElementoNum(QStringLiteral("TasaIVA"), r.TasaIva);
    return result + ElementoNum(QStringLiteral("MntExento"), r.TotMntExe) +
           ElementoNum(QStringLiteral("MntTotal"), r.TotMntTotal) +
           ElementoNum(QStringLiteral("FoliosEmitidos"), r.TotEmitidos) +
           ElementoNum(QStringLiteral("FoliosAnulados"), r.TotAnulado) +
           ElementoNum(QStringLiteral("FoliosUtilizados"), r.TotDoc);
}

QString TDTEIEReporteConsumoFolios_XMLWriter::GetRangos(qint32 TpoDoc)
{
    QList<TRangoFolios> utilizados;
    QList<TRangoFolios> anulados;
    CalcularRangos(*FReporte, TpoDoc, utilizados, anulados);
    QString result;
    for (const TRangoFolios& r : utilizados)
        result += Rango(QStringLiteral("RangoUtilizados"), r);
    for (const TRangoFolios& r : anulados)
        result += Rango(QStringLiteral("RangoAnulados"), r);
    return result;
}

QString TDTEIEReporteConsumoFolios_XMLWriter::SectionEnvioLibro()
{
    QString contenido = SectionCaratulaReporte();
    // GetTotalesResumen is virtual, so this same loop serves the daily summary with its own
    // totals.
    for (const TDTEIEV_ResumenSegmento* r : FReporte->ResumenSegmento())
        contenido += XMLElement(QStringLiteral("Resumen"), GetTotalesResumen(*r) + GetRangos(r->TpoDoc));
    // SectionCaratulaReporte left the version attribute here. It must be cleared after the cover
    // is built, or the enclosing element would carry it beside its ID.
    FAttributes.ClearAll();
    FAttributes.Add(QStringLiteral("ID"), FIDEnvioLibro);
    return XMLElement(QStringLiteral("DocumentoConsumoFolios"), contenido, &FAttributes);
}

QString TDTEIEReporteConsumoFolios_XMLWriter::LibroVenta()
{
    return DocumentoLibro(FAttributes, QStringLiteral("ConsumoFolios"), QStringLiteral("ConsumoFolio_v10.xsd"),
                          SectionEnvioLibro());
}
