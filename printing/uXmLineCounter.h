#pragma once
// Counting the lines of a stored print image by typography, to size a page that fits one copy of the document.

#include <QString>
#include <cstdint>

struct TLineCount {
    int32_t Normal = 0;
    int32_t Compressed = 0;
    int32_t Expanded = 0;

    int TotalLines() const { return Normal + Compressed + Expanded; }
};

class TXmLineCounter {
public:
    // The LINEA elements of the first COPIA of the first PAGINA, classified by the COMP attribute of their first
    // CAMPO, compared exactly: "NOR" normal, "COM" compressed, "EXP" or empty expanded, any other value not counted;
    // a LINEA without CAMPO is not counted. Raises xml::EXmlError when the text is not well-formed XML.
    static TLineCount Count(const QString& Xml);
};
