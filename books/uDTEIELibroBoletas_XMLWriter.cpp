/*
 * Builds the receipts book as XML text from a sales book held in memory. LibroVenta wraps what
 * SectionEnvioLibro returns, and that method joins the cover, the segment and period summaries,
 * the detail lines and a timestamp. The stored summaries supply just the document type and the
 * annulled count; the amounts and counts by service kind are worked out again from the detail
 * lines by CalcularTotalesServicio and CantidadTickets. Those two functions only read the book, so
 * its detail list must be complete before writing starts.
 */
#include "books/uDTEIELibroBoletas_XMLWriter.h"

#include "foundation/UEdicion.h"

#include <cmath>

// Makes one pass over the whole detail list for one pair of kind and type, so each summary written
// costs four passes.
std::optional<TTotalesServicio> CalcularTotalesServicio(const TDTEIELibroVentas& Libro, qint32 Servicio, qint32 TpoDoc)
{
    TTotalesServicio t;
    for (const TDTEIEV_Detalle* d : Libro.Detalle()) {
        if (d->IndServicio != Servicio || d->TpoDoc != TpoDoc)
            continue;
        ++t.Cantidad;
        t.MntExe += d->MntExe;
        t.OtrosImp += d->ImporteOtrosImp;
        t.MntTotal += d->MntTotal;
        // The rate kept here later serves for the whole sum, so the lines of one kind and type are
        // taken to share it. Lines with rate 0 do not fix it.
        if (t.Tasa == 0)
            t.Tasa = d->TasaImp;
        t.Devengo = d->FchDoc;
    }
    if (t.Cantidad == 0)
        return std::nullopt;
    // The total includes VAT, so the net is found by division. With a total of 12900, 1000 of it
    // exempt, and a rate of 19, 11900 / 1.19 gives a net of 10000. The test keeps both figures at
    // 0 when no line had a rate.
    if (t.Tasa != 0) {
        t.Neto = TEdicion::Redondear((t.MntTotal - t.MntExe - t.OtrosImp) / (t.Tasa / 100 + 1), 0);
        // VAT is the remainder, not net times rate, so with whole amounts the parts add up to the
        // total again: 12900 - 1000 - 10000 = 1900.
        t.IVA = TEdicion::Redondear(t.MntTotal - t.OtrosImp - t.MntExe - t.Neto, 0);
    }
    return t;
}

double CantidadTickets(const TDTEIELibroVentas& Libro)
{
    double result = 0;
    // Each line is cut before it is added, so 2.7 and 1.5 give 3, not 4.
    for (const TDTEIEV_Detalle* d : Libro.Detalle())
        if (d->IndServicio == 4)
            result += std::trunc(d->TotTicketBoleta);
    return result;
}

QString TDTEIELibroBoletas_XMLWriter::SectionCaratulaBoletas()
{
    const TDTELibroVenta_Caratula& c = *FLibroVentas->Caratula();
    QString hijos = ElementoTexto(QStringLiteral("RutEmisorLibro"), c.RutEmisorLibro, 10) +
                    ElementoTexto(QStringLiteral("RutEnvia"), c.RutEnvia, 10) +
                    ElementoMes(QStringLiteral("PeriodoTributario"), c.PeriodoTributario) +
                    ElementoFecha(QStringLiteral("FchResol"), c.FchResol) +
                    ElementoNum(QStringLiteral("NroResol"), c.NroResol) +
                    ElementoTexto(QStringLiteral("TipoLibro"), c.TipoLibro, 9) +
                    ElementoTexto(QStringLiteral("TipoEnvio"), c.TipoEnvio, 7);
    // These tests are exact and case-sensitive, and independent of each other: an ESPECIAL book
    // sent as PARCIAL gets NroSegmento and then FolioNotificacion, while a MENSUAL book sent as
    // TOTAL gets no extra element.
    if (c.TipoEnvio == QStringLiteral("PARCIAL"))
        hijos += ElementoNum0(QStringLiteral("NroSegmento"), c.NroSegmento);
    if (c.TipoLibro == QStringLiteral("ESPECIAL"))
        hijos += ElementoNum0(QStringLiteral("FolioNotificacion"), c.FolioNotificacion);
    if (c.TipoLibro == QStringLiteral("RECTIFICA"))
        hijos += ElementoTexto(QStringLiteral("CodAutRec"), c.FolioRectificacion, 10);
    return XMLElement(QStringLiteral("Caratula"), hijos);
}

QString TDTEIELibroBoletas_XMLWriter::GetDetalle(const TDTEIEV_Detalle& d)
{
    QString hijos =
        ElementoNum(QStringLiteral("TpoDoc"), d.TpoDoc) + ElementoNum(QStringLiteral("FolioDoc"), d.NroDoc) +
        ElementoTexto(QStringLiteral("Anulado"), d.Anulado, 1) +
        ElementoNum0(QStringLiteral("TpoServ"), d.IndServicio) + ElementoFecha(QStringLiteral("FchEmiDoc"), d.FchDoc) +
        ElementoNum0(QStringLiteral("CdgSIISucur"), d.CdgSIISucur) +
        ElementoTexto(QStringLiteral("RUTCliente"), d.RutDoc, 10) +
        ElementoTexto(QStringLiteral("CodIntCli"), d.CodIntCli, 80) + ElementoNum0(QStringLiteral("MntExe"), d.MntExe) +
        ElementoNum0(QStringLiteral("MntTotal"), d.MntTotal);
    // The same kind whose lines CantidadTickets adds up for TotTicket, so both tests must change
    // together.
    if (d.IndServicio == 4)
        hijos += ElementoNum0(QStringLiteral("TotTicketBoleta"), d.TotTicketBoleta);
    return XMLElement(QStringLiteral("Detalle"), hijos);
}

// Reads only TpoDoc and TotAnulado from the summary. A type without detail lines of kinds 1 to 4
// still gets its TotalesPeriodo, with those two elements alone.
QString TDTEIELibroBoletas_XMLWriter::GetTotalesPeriodo(const TDTEIEV_ResumenPeriodo& r)
{
    const double tickets = CantidadTickets(*FLibroVentas);
    QString hijos =
        ElementoNum(QStringLiteral("TpoDoc"), r.TpoDoc) + ElementoNum0(QStringLiteral("TotAnulado"), r.TotAnulado);
    // Kinds are written in ascending order, and one without lines is left out instead of being
    // written with zeros. A line of any other kind enters no total.
    for (qint32 k = 1; k <= 4; ++k) {
        const std::optional<TTotalesServicio> t = CalcularTotalesServicio(*FLibroVentas, k, r.TpoDoc);
        if (!t)
            continue;
        QString servicio = ElementoNum0(QStringLiteral("TpoServ"), k);
        // Only kind 2 states a period, taken from the date of the last line in list order, so the
        // order of the detail list matters here.
        if (k == 2)
            servicio += ElementoMes(QStringLiteral("PeriodoDevengado"), t->Devengo);
        servicio += ElementoNum(QStringLiteral("TotDoc"), t->Cantidad) +
                    ElementoNum(QStringLiteral("TotMntExe"), t->MntExe) +
                    ElementoNum(QStringLiteral("TotMntNeto"), t->Neto);
        if (r.TpoDoc == 39)
            servicio += ElementoNum(QStringLiteral("TasaIVA"), 19);
        servicio +=
            ElementoNum(QStringLiteral("TotMntIVA"), t->IVA) + ElementoNum(QStringLiteral("TotMntTotal"), t->MntTotal);
        if (k == 4)
            servicio += ElementoNum(QStringLiteral("TotTicket"), tickets);
        hijos += XMLElement(QStringLiteral("TotalesServicio"), servicio);
    }
    return XMLElement(QStringLiteral("TotalesPeriodo"), hijos);
}

// Works like GetTotalesPeriodo over the same detail lines, but writes no net, rate or VAT; a
// change to how kinds are chosen belongs in both.
QString TDTEIELibroBoletas_XMLWriter::GetTotalesSegmentoBoletas(const TDTEIEV_ResumenSegmento& r)
{
    const double tickets = CantidadTickets(*FLibroVentas);
    QString hijos =
        ElementoNum(QStringLiteral("TpoDoc"), r.TpoDoc) + ElementoNum0(QStringLiteral("TotAnulado"), r.TotAnulado);
    for (qint32 k = 1; k <= 4; ++k) {
        const std::optional<TTotalesServicio> t = CalcularTotalesServicio(*FLibroVentas, k, r.TpoDoc);
        if (!t)
            continue;
        QString servicio = ElementoNum0(QStringLiteral("TpoServ"), k);
        if (k == 2)
            servicio += ElementoMes(QStringLiteral("PeriodoDevengo"), t->Devengo);
        servicio += ElementoNum(QStringLiteral("TotDoc"), t->Cantidad) +
                    ElementoNum(QStringLiteral("TotMntExe"), t->MntExe) +
                    ElementoNum(QStringLiteral("TotMntTotal"), t->MntTotal);
        if (k == 4)
            servicio += ElementoNum(QStringLiteral("TotTicket"), tickets);
        hijos += XMLElement(QStringLiteral("TotalesServicio"), servicio);
    }
    return XMLElement(QStringLiteral("TotalesSegmento"), hijos);
}

QString TDTEIELibroBoletas_XMLWriter::SectionEnvioLibro()
{
    QString segmentos;
    for (const TDTEIEV_ResumenSegmento* r : FLibroVentas->ResumenSegmento())
        segmentos += GetTotalesSegmentoBoletas(*r);
    QString periodos;
    for (const TDTEIEV_ResumenPeriodo* r : FLibroVentas->ResumenPeriodo())
        periodos += GetTotalesPeriodo(*r);
    QString contenido = SectionCaratulaBoletas() + XMLElement(QStringLiteral("ResumenSegmento"), segmentos) +
                        XMLElement(QStringLiteral("ResumenPeriodo"), periodos);
    for (const TDTEIEV_Detalle* d : FLibroVentas->Detalle())
        contenido += GetDetalle(*d);
    // The time is read after the cover, summaries and detail have been built, so it marks the end
    // of assembly.
    contenido += ElementoTmst(QStringLiteral("TmstFirma"), Now());
    return ElementoEnvioLibro(contenido);
}

QString TDTEIELibroBoletas_XMLWriter::LibroVenta()
{
    return DocumentoLibro(FAttributes, QStringLiteral("LibroBoleta"), QStringLiteral("LibroBOLETA_v10.xsd"),
                          SectionEnvioLibro());
}
