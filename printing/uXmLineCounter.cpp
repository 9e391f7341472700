/*
 * Parses a stored print image and tallies the lines of its first copy by typography. For example,
 * five LINEA whose COMP values are NOR, NOR, COM, empty and "nor" give 2 normal, 1 compressed and
 * 1 expanded.
 */
#include "printing/uXmLineCounter.h"

#include "platform/xml/Dom.h"

TLineCount TXmLineCounter::Count(const QString& Xml)
{
    TLineCount cuenta;
    xml::ParseOptions opciones;
    opciones.Description = QStringLiteral("la imagen de impresión");
    const xml::Document doc = xml::Document::Parse(Xml.toUtf8(), opciones);
    const xml::Element pagina = doc.Root().FirstChild(QStringLiteral("PAGINA"));
    const xml::Element copia = pagina.FirstChild(QStringLiteral("COPIA"));
    // Without a COPIA the counts stay at zero, so a caller must expect TotalLines() to be 0.
    if (!copia)
        return cuenta;
    for (const xml::Element& linea : copia.Children(QStringLiteral("LINEA"))) {
        const xml::Element campo = linea.FirstChild(QStringLiteral("CAMPO"));
        if (!campo)
            continue;
        const QString comp = campo.Attribute(QStringLiteral("COMP"));
        if (comp == u"NOR")
            ++cuenta.Normal;
        else if (comp == u"COM")
            ++cuenta.Compressed;
        else if (comp == u"EXP" || comp.isEmpty())
            ++cuenta.Expanded;
    }
    return cuenta;
}
