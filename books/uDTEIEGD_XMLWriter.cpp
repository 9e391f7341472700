/*
 * Turns a dispatch-guide book into XML text and passes it to the shared write path. The section
 * methods each return a finished element, which SectionEnvioLibro joins in a fixed order and
 * LibroGuiaDespacho wraps in the root. The book is only read, so its summaries must be filled in
 * beforehand: no total is computed or checked against the detail lines here. The identifier and
 * the node to sign must also be set before writing.
 */
#include "books/uDTEIEGD_XMLWriter.h"

TDTELibroGuiaDespacho_XMLWriter::TDTELibroGuiaDespacho_XMLWriter(TDTELibroGuiaDespacho* Libro) : FLibro(Libro) {}

TDTELibroGuiaDespacho_XMLWriter::~TDTELibroGuiaDespacho_XMLWriter() = default;

QString TDTELibroGuiaDespacho_XMLWriter::SectionCaratula()
{
    const TDTELibroGuiaDespacho_Caratula& c = *FLibro->Caratula();
    QString hijos = ElementoTexto(QStringLiteral("RutEmisorLibro"), c.RutEmisorLibro, 10) +
                    ElementoTexto(QStringLiteral("RutEnvia"), c.RutEnvia, 10) +
                    ElementoMes(QStringLiteral("PeriodoTributario"), c.PeriodoTributario) +
                    ElementoFecha(QStringLiteral("FchResol"), c.FchResol) +
                    ElementoNum(QStringLiteral("NroResol"), c.NroResol) +
                    ElementoTexto(QStringLiteral("TipoLibro"), c.TipoLibro, 9) +
                    ElementoTexto(QStringLiteral("TipoEnvio"), c.TipoEnvio, 7);
    // These comparisons take the raw field, while the element above is written trimmed and cut, so
    // the value must match exactly, case and blanks included.
    if (c.TipoEnvio == QStringLiteral("PARCIAL"))
        hijos += ElementoNum0(QStringLiteral("NroSegmento"), c.NroSegmento);
    if (c.TipoLibro == QStringLiteral("ESPECIAL"))
        hijos += ElementoNum0(QStringLiteral("FolioNotificacion"), c.FolioNotificacion);
    // The rectification code is text, cut to 10 characters, unlike the numeric fields of the two
    // cases above.
    if (c.TipoLibro == QStringLiteral("RECTIFICA"))
        hijos += ElementoTexto(QStringLiteral("CodAutRec"), c.FolioRectificacion, 10);
    return XMLElement(QStringLiteral("Caratula"), hijos);
}

QString TDTELibroGuiaDespacho_XMLWriter::SectionResumen(const QString& Tag, const TDTEIEGD_Resumen& r)
{
    // The sale count and amount are written even when 0, so a summary without guides still yields
    // an element instead of being dropped as empty.
    QString hijos = ElementoNum0(QStringLiteral("TotFolAnulado"), r.TotFolAnulado) +
                    ElementoNum0(QStringLiteral("TotGuiaAnulada"), r.TotGuiaAnulada) +
                    ElementoNum(QStringLiteral("TotGuiaVenta"), r.TotGuiaVenta) +
                    ElementoNum(QStringLiteral("TotMntGuiaVta"), r.TotMntGuiaVta) +
                    ElementoNum0(QStringLiteral("TotMntModificado"), r.TotMntModificado);
    // Totals keep their insertion order, and one whose three values are all 0 leaves no element.
    for (const TDTEIEGD_TotTraslado* t : r.TotTraslado())
        hijos += XMLElement(QStringLiteral("TotTraslado"), ElementoNum0(QStringLiteral("TpoTraslado"), t->TpoTraslado) +
                                                               ElementoNum0(QStringLiteral("CantGuia"), t->CantGuia) +
                                                               ElementoNum0(QStringLiteral("MntGuia"), t->MntGuia));
    return XMLElement(Tag, hijos);
}

QString TDTELibroGuiaDespacho_XMLWriter::SectionDetalle(const TDTEIEGD_Detalle& d)
{
    // The folio appears even when 0, whereas zero amounts vanish; a rate of 19.0 gives "19" and
    // one of 19.5 gives "19.5".
    QString hijos =
        ElementoNum(QStringLiteral("Folio"), d.Folio) + ElementoNum0(QStringLiteral("Anulado"), d.Anulado) +
        ElementoNum0(QStringLiteral("TpoOper"), d.TpoOper) + ElementoFecha(QStringLiteral("FchDoc"), d.FchDoc) +
        ElementoTexto(QStringLiteral("RUTDoc"), d.RUTDoc, 10) + ElementoTexto(QStringLiteral("RznSoc"), d.RznSoc, 50) +
        ElementoNum0(QStringLiteral("MntNeto"), d.MntNeto) + ElementoDec2(QStringLiteral("TasaImp"), d.TasaImp) +
        ElementoNum0(QStringLiteral("IVA"), d.IVA) + ElementoNum0(QStringLiteral("MntTotal"), d.MntTotal) +
        ElementoNum0(QStringLiteral("MntModificado"), d.MntModificado);
    // The type decides for the whole reference: with 0, a folio or date that is filled in is not
    // written either.
    if (d.TpoDocRef != 0)
        hijos += ElementoNum0(QStringLiteral("TpoDocRef"), d.TpoDocRef) +
                 ElementoNum0(QStringLiteral("FolioDocRef"), d.FolioDocRef) +
                 ElementoFecha(QStringLiteral("FchDocRef"), d.FchDocRef);
    return XMLElement(QStringLiteral("Detalle"), hijos);
}

QString TDTELibroGuiaDespacho_XMLWriter::SectionEnvioLibro()
{
    // AJUSTE passes both summary tests and so carries two summaries; a value outside the four
    // kinds gets none, but still its detail lines.
    const QString envio = FLibro->Caratula()->TipoEnvio;
    const bool parcial = envio == QStringLiteral("PARCIAL");
    const bool ajuste = envio == QStringLiteral("AJUSTE");
    const bool final = envio == QStringLiteral("FINAL");
    QString contenido = SectionCaratula();
    if (parcial || ajuste)
        contenido += SectionResumen(QStringLiteral("ResumenSegmento"), *FLibro->ResumenSegmento());
    if (envio == QStringLiteral("TOTAL") || final || ajuste)
        contenido += SectionResumen(QStringLiteral("ResumenPeriodo"), *FLibro->ResumenPeriodo());
    if (!final)
        for (const TDTEIEGD_Detalle* d : FLibro->Detalle())
            contenido += SectionDetalle(*d);
    // The clock is read on each call, so building the document twice can give different texts.
    contenido += ElementoTmst(QStringLiteral("TmstFirma"), Now());
    // The list is shared with the root element, so leftovers from an earlier build must go before
    // the ID is added.
    FAttributes.ClearAll();
    FAttributes.Add(QStringLiteral("ID"), FIDEnvioLibro);
    return XMLElement(QStringLiteral("EnvioLibro"), contenido, &FAttributes);
}

QString TDTELibroGuiaDespacho_XMLWriter::LibroGuiaDespacho()
{
    // SectionEnvioLibro runs before the body of DocumentoLibro, so its text already holds the ID
    // when the root reuses FAttributes.
    return DocumentoLibro(FAttributes, QStringLiteral("LibroGuia"), QStringLiteral("LibroGuia_v10.xsd"),
                          SectionEnvioLibro());
}

void TDTELibroGuiaDespacho_XMLWriter::WriteXMLToFile(const QString& aFileName)
{
    TEscrituraLibro escritura;
    escritura.OnSign = OnSign;
    // This name only tells the signer what to sign; changing it does not rename the EnvioLibro
    // element written above.
    escritura.NodeToSign = FNodeToSign;
    escritura.Intentos = 1;
    escritura.Grabar = Grabar;
    EscribirLibroXML(LibroGuiaDespacho(), aFileName, escritura);
}
