#pragma once
// The sales and purchase books as the authority's LibroCompraVenta document, and the same content as the unsigned
// sworn-statement files. The text is assembled element by element (uDTE_XMLHelpers.h): no blanks or line breaks
// between elements, an element whose value comes out empty is left out, and so is a container left empty.
//
// Value rules of every book document (the Elemento* functions below): Text n is trimmed, cut to n characters and
// then escaped; Num is rounded half away from zero to an integer; Num0 is Num but leaves the element out for 0; Dec2
// is rounded to 2 decimals without trailing zeros and left out for 0; dates "yyyy-mm-dd", months "yyyy-mm" and time
// stamps "yyyy-mm-ddThh:nn:ss". The time stamp of a document is the clock's time of writing (rtl Now()).
//
// The write path (EscribirLibroXML): without a signer the document alone is saved, as ISO-8859-1 bytes. With one,
// the document goes to a temporary sibling (the file name followed by 1, 2, ...), the signer writes the signed
// document under the file name, and the writer saves it again behind exactly one XML declaration and CR LF. The
// sales family tries that save up to 150 times 10 ms apart; the purchase and dispatch-guide writers once. A failed
// save leaves the signed file as the signer wrote it (the save replaces the file in one step).

#include "books/uDTEIECV.h"
#include "dte/xml/uDTE_XMLHelpers.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The namespaces of the authority's documents.
extern const QString EspacioDTE;  // "http://www.sii.cl/SiiDte"
extern const QString EspacioXsi;  // "http://www.w3.org/2001/XMLSchema-instance"
// The declaration in front of every signed book file, with its CR LF.
extern const QByteArray DeclaracionLibro;

// --- Value rules ----------------------------------------------------------------------------------------------------

QString ElementoTexto(const QString& Tag, const QString& Valor, int Largo);
QString ElementoNum(const QString& Tag, double Valor);
QString ElementoNum0(const QString& Tag, double Valor);
QString ElementoDec2(const QString& Tag, double Valor);
QString ElementoFecha(const QString& Tag, TDateTime Valor);
QString ElementoMes(const QString& Tag, TDateTime Valor);
QString ElementoTmst(const QString& Tag, TDateTime Valor);

// The root element of a book document: Raiz with xmlns, xmlns:xsi, xsi:schemaLocation (the DTE namespace, a blank
// and Esquema) and version "1.0", holding Contenido. Attributes is the writer's reusable list.
QString DocumentoLibro(TXMLAttributes& Attributes, const QString& Raiz, const QString& Esquema,
                       const QString& Contenido);

// --- Write path -----------------------------------------------------------------------------------------------------

// Saves bytes under a name, replacing the file in one step; EInOutError with the reason when it cannot.
using TGrabarArchivo = std::function<void(const QString& aFileName, const QByteArray& Bytes)>;
// Waits the given milliseconds between save attempts.
using TEsperar = std::function<void(int Milisegundos)>;

void GrabarArchivoLibro(const QString& aFileName, const QByteArray& Bytes);
void EsperarMilisegundos(int Milisegundos);

// The signed text with one declaration: a declaration the signer may have written is dropped first.
QByteArray ConDeclaracionLibro(const QByteArray& Firmado);

struct TEscrituraLibro {
    TSignMethod OnSign;
    QString NodeToSign;
    int Intentos = 1;  // save attempts of the signed file
    TEsperar Esperar = EsperarMilisegundos;
    TGrabarArchivo Grabar = GrabarArchivoLibro;
};

// The write path described above. A signer's refusal raises its text (the temporary file stays for inspection);
// when every save attempt fails, the last error is raised; the temporary file is removed after the saves.
void EscribirLibroXML(const QString& Documento, const QString& aFileName, const TEscrituraLibro& Escritura);

// --- Writers --------------------------------------------------------------------------------------------------------

// The parts of the LibroCompraVenta layout that both writers share.
QString CaratulaLibroCV(const TDTELibroCompraVenta_Caratula& Caratula);

class TDTEIELibroVentas_XMLWriter {
public:
    // The book is borrowed and must outlive the writer.
    explicit TDTEIELibroVentas_XMLWriter(TDTEIELibroVentas* LibroVentas);
    virtual ~TDTEIELibroVentas_XMLWriter();
    TDTEIELibroVentas_XMLWriter(const TDTEIELibroVentas_XMLWriter&) = delete;
    TDTEIELibroVentas_XMLWriter& operator=(const TDTEIELibroVentas_XMLWriter&) = delete;

    // The whole document.
    virtual QString LibroVenta();
    // The EnvioLibro element.
    virtual QString SectionEnvioLibro();
    // Stores "LV" + Value.
    virtual void SetIDEnvioLibro(const QString& Value);
    virtual void WriteXMLToFile(const QString& aFileName);
    virtual QString GetDetalle(const TDTEIEV_Detalle& Detalle);
    virtual QString GetTotalesPeriodo(const TDTEIEV_ResumenPeriodo& Resumen);

    TDTEIELibroVentas* LibroVentas() const { return FLibroVentas; }
    const QString& NodeToSign() const { return FNodeToSign; }
    void SetNodeToSign(const QString& Value) { FNodeToSign = Value; }
    const QString& IDEnvioLibro() const { return FIDEnvioLibro; }

    // Signs the written file when assigned.
    TSignMethod OnSign;
    // Seams of the write path: the wait between save attempts and the save itself.
    TEsperar Esperar = EsperarMilisegundos;
    TGrabarArchivo Grabar = GrabarArchivoLibro;

protected:
    // The sales segment summary (TotalesSegmento).
    QString GetTotalesSegmento(const TDTEIEV_ResumenSegmento& Resumen);
    // Cover, segment summaries, period summaries, detail lines and time stamp, side by side.
    QString ContenidoEnvioLibro();
    QString ElementoEnvioLibro(const QString& Contenido);

    TDTEIELibroVentas* FLibroVentas;
    TXMLAttributes FAttributes;
    QString FNodeToSign = QStringLiteral("EnvioLibro");
    QString FIDEnvioLibro = QStringLiteral("FELV");
};

class TDTEIELibroCompras_XMLWriter {
public:
    explicit TDTEIELibroCompras_XMLWriter(TDTEIELibroCompras* LibroCompras);
    virtual ~TDTEIELibroCompras_XMLWriter();
    TDTEIELibroCompras_XMLWriter(const TDTEIELibroCompras_XMLWriter&) = delete;
    TDTEIELibroCompras_XMLWriter& operator=(const TDTEIELibroCompras_XMLWriter&) = delete;

    virtual QString LibroCompra();
    virtual QString SectionEnvioLibro();
    // Stores "LC" + Value.
    void SetIDEnvioLibro(const QString& Value);
    void WriteXMLToFile(const QString& aFileName);

    TDTEIELibroCompras* LibroCompras() const { return FLibroCompras; }
    const QString& NodeToSign() const { return FNodeToSign; }
    void SetNodeToSign(const QString& Value) { FNodeToSign = Value; }
    const QString& IDEnvioLibro() const { return FIDEnvioLibro; }

    TSignMethod OnSign;
    TGrabarArchivo Grabar = GrabarArchivoLibro;

protected:
    QString GetTotalesSegmento(const TDTEIEC_ResumenSegmento& Resumen);
    QString GetTotalesPeriodo(const TDTEIEC_ResumenPeriodo& Resumen);
    QString GetDetalle(const TDTEIEC_Detalle& Detalle);
    QString ContenidoEnvioLibro();
    QString ElementoEnvioLibro(const QString& Contenido);

    TDTEIELibroCompras* FLibroCompras;
    TXMLAttributes FAttributes;
    QString FNodeToSign = QStringLiteral("EnvioLibro");
    QString FIDEnvioLibro = QStringLiteral("FELC");
};

// The sworn sales statement: the same content under the unsigned LibroCVS schema.
class TDTEIELibroVentasDJ3328_XMLWriter : public TDTEIELibroVentas_XMLWriter {
public:
    using TDTEIELibroVentas_XMLWriter::TDTEIELibroVentas_XMLWriter;
    QString LibroVenta() override;
    // The plain content, without the EnvioLibro element (LibroVenta wraps it).
    QString SectionEnvioLibro() override;
};

// The sworn purchase statement.
class TDTEIELibroComprasDJ3327_XMLWriter : public TDTEIELibroCompras_XMLWriter {
public:
    using TDTEIELibroCompras_XMLWriter::TDTEIELibroCompras_XMLWriter;
    QString LibroCompra() override;
    QString SectionEnvioLibro() override;
};
