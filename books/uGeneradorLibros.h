#pragma once
// The book generators: the rows of one run become a book in memory (cover, summaries, detail lines) and then a
// named file, signed for the books sent to the authority and unsigned for the sworn statements. The data modules
// own the SQL; a generator only reads the current row of the datasets it is handed, by column name.
//
// The calling order the data modules follow (the generators rely on it):
//   1. Create the generator; set Impuestos (sales and purchase families), CertificadoActivo and DatosEmisor.
//   2. Per book: set Filtro, CompAGenerar and NroSegmento, then call GenerarCaratula.
//   3. An adjustment book first calls AcumularPeriodo(ResumenPeriodo) with the totals of the books already sent.
//   4. For each document row of CompAGenerar: GenerarDetalle when the document belongs in the detail,
//      AcumularSegmento where the book kind has segment summaries, then AcumularPeriodo().
//      Before each of these three calls the tax dataset stands on the document's first tax row (or on any row of
//      another document when it has none): the data module reads the tax rows in document order (T_COMP, N_COMP;
//      TCOMP_IN_C, NCOMP_IN_C on purchases) and goes back to that row before each call. Every per-document tax
//      loop reads the rows of that document and stops at the first row of another one.
//   5. ObtenerArchivoXML with the book row's key as text; the answer is the full name of the written file.
//   6. Free the generator, which frees its book.
// The day reports (consumption report, daily summary) call AcumularSegmento and GenerarDetalle per document and
// LiberarDetalles after each day's file.
//
// Amounts: exempt "IMPORTE_EX"; net "IMPORTE_NETO" when "T_DTO_COMP" is "A", else "IMPORTE_GR"; rate "TASAIMP" in
// percent. Rounding is TEdicion::Redondear to 0 decimals (halves away from zero): the detail line rounds every
// amount, the segment summary leaves exempt and net as they are, the period summary rounds.
//
// A missing column raises the dataset's "Campo '...' no encontrado."; a number part that is not a number raises
// EConvertError; a refusing signer's text reaches the caller. Signer and writer are freed on every path.

#include "books/uContextoLibros.h"
#include "books/uDTEIECV.h"
#include "dte/xml/uDTE_XMLHelpers.h"
#include "foundation/uArchivoNuevo.h"

#include "platform/rtl/DateTime.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TCertificadoActivo;
class TDataSet;
class TDTESign;
class TField;
class TParamsGestion;

// The company values a cover carries, taken from the sales parameters (TParamsGestion) by the data module.
struct TDatosEmisor {
    QString CUIT;                        // the company's RUT as stored
    TDateTime FecInsDE = 0;              // date of the electronic-invoicing resolution
    double ResSII = 0;                   // its number (covers take the integer part)
    TDateTime FechaInclusionBoleta = 0;  // date of the receipts resolution
    qint32 NroResolucionBoleta = 0;
};
TDatosEmisor DatosEmisorDe(const TParamsGestion& Params);

// Reads the current row of a dataset by column name (without regard to case). Each name's position is remembered
// and checked against the field's name at every read, so a dataset closed and opened again with other columns is
// still read right. A missing column raises EDatabaseError "Campo '<name>' no encontrado.".
class TColumnasLibro {
public:
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    // The dataset when it is open; nullptr otherwise (a tax dataset not opened reads as no tax rows).
    TDataSet* Abierto() const;

    bool Existe(const QString& Nombre) const;
    TField* Campo(const QString& Nombre) const;
    QString Texto(const QString& Nombre) const;
    double Numero(const QString& Nombre) const;
    qint32 Entero(const QString& Nombre) const;
    // An amount in whole pesos, rounded as Entero rounds, kept whole up to 64 bits (never an amount through Entero).
    qint64 Pesos(const QString& Nombre) const;
    bool Logico(const QString& Nombre) const;
    TDateTime Fecha(const QString& Nombre) const;
    // A document type as stored, text or number: CodigoTipoDTE of the text (0 when it is not a number).
    qint32 Tipo(const QString& Nombre) const;

private:
    TField* Buscar(const QString& Nombre) const;

    // Where a name was found and the field's name as the dataset spells it. The generators ask with literals, so
    // the name's characters are first compared by address; the texts are still compared exactly (cheaper than
    // without regard to case), so a name that lives elsewhere is found too.
    struct TPosicion {
        const QChar* Clave;
        QString Nombre;
        int Indice;
        QString Campo;
    };
    TDataSet* FDataSet = nullptr;
    mutable std::vector<TPosicion> FPosiciones;
};

// --- Rules ----------------------------------------------------------------------------------------------------------

// The number part of a full document number (characters 7 to 14) read as a number; EConvertError when it is not
// one.
double NumeroComprobante(const QString& NComp);
// The same without the leading zeros of the number part; a part left empty is not a number.
double NumeroFolio(const QString& NComp);
// The number of a purchase document: characters 5 to 14 read as a number.
double NumeroComprobanteCompra(const QString& NComp);
// A RUT as covers and detail lines carry it: trimmed, without leading zeros, "00000000-0" when nothing is left.
QString RutLibro(const QString& Rut);
// -1 for a document an adjustment book removes ("Ajuste" and "Eliminar"), else 1.
int SignoSegunCorreccion(const QString& TipoEnvio, const QString& Correccion);
// The adjustment operation of a detail line: 1 "Agregar", 2 "Eliminar", 0 otherwise.
qint32 OperacionAjuste(const QString& Correccion);

// The amounts one document declares to the authority, in pesos, as its DTE states them. An annulled document
// declares none. A receipt (39, 41) holds its VAT inside its total: its net is what the total holds beyond the
// exempt amount and the other taxes, divided by 1 + rate (rounded), and its VAT the rest, so the three add up to the
// total the customer paid. Any other document declares its net and exempt amounts rounded, the rate on its net as
// VAT (rounded) and their sum with its other taxes as total. Total is only read for a receipt.
struct TImportesDeclarados {
    double Exento = 0;
    double Neto = 0;
    double IVA = 0;
    double Otros = 0;
    double Total = 0;
};
TImportesDeclarados ImportesDeclarados(qint32 TpoDoc, bool Anulado, double Exento, double Neto, double Tasa,
                                       double OtrosImp, double Total);
// Removes a declaration the signer left in front of the root of a sales or purchase book: when the second line
// holds "<LibroCompraVenta" (any case) after its first character, that line keeps only what follows its first ">"
// and every line is written back followed by CR LF. Any other file is left untouched; answers whether it changed.
bool UpdateXml(const QString& aFileName);

// --- Generators -----------------------------------------------------------------------------------------------------

class TGeneradorLibros {
public:
    TGeneradorLibros();
    virtual ~TGeneradorLibros();
    TGeneradorLibros(const TGeneradorLibros&) = delete;
    TGeneradorLibros& operator=(const TGeneradorLibros&) = delete;

    // Borrowed; they must outlive the calls that use them.
    const TCertificadoActivo* CertificadoActivo = nullptr;
    TFiltro* Filtro = nullptr;
    TDatosEmisor DatosEmisor;
    qint32 NroSegmento = 0;  // the segment of a partial sending

    TDataSet* CompAGenerar() const { return FDoc.DataSet(); }
    void SetCompAGenerar(TDataSet* Value) { FDoc.SetDataSet(Value); }

    // Virtual operations, in the order of the calling protocol above.
    virtual QString TipoOperacion() const { return QString(); }
    virtual void GenerarCaratula() {}
    virtual void AcumularSegmento() = 0;
    virtual void GenerarDetalle() = 0;
    virtual void AcumularPeriodo() = 0;
    // The totals of the books already sent (adjustment books).
    virtual void AcumularPeriodo(TDataSet* ResumenPeriodo) = 0;
    // Writes the book; answers the full file name. IdLibro is the book row's key.
    virtual QString ObtenerArchivoXML(const QString& IdLibro) = 0;

    // The kind of the files this generator writes pending (TArchivoPendiente), until ConservarArchivos: a report's
    // file stays only once its row is stored. Empty: written as they are (GuardarEnCarpeta).
    QString TipoPendiente;
    // What holds the pending files was stored: they stay. A generator that goes without it removes them.
    void ConservarArchivos();

    // A new signer with the certificate's file and password.
    std::unique_ptr<TDTESign> ObtenerDTESign() const;
    // The sign of the current document (SignoSegunCorreccion of the filter's kind of sending and "CORRECCION").
    int SignoComprobante() const;

protected:
    // The company RUT of the covers.
    QString RutEmpresa() const { return RutLibro(DatosEmisor.CUIT); }
    // The certificate's RUT; empty without certificate.
    QString RutCertificado() const;
    // The filter, which must be set.
    TFiltro& ElFiltro() const;
    // The filter as the class a book kind needs; a filter of another class is a programming error.
    template <class T> T& FiltroComo() const
    {
        auto* f = dynamic_cast<T*>(&ElFiltro());
        if (!f)
            FiltroInadecuado();
        return *f;
    }
    [[noreturn]] void FiltroInadecuado() const;
    // The cover values every sent book shares: company and certificate RUTs, month, the electronic-invoicing
    // resolution, the kinds upper-cased, the segment of a partial sending, the notification of a special book and
    // the code of a rectifying one.
    void LlenarCaratula(TDTEIE_Caratula& Caratula) const;
    // Nombre in Carpeta (trailing separators of Carpeta dropped); the folder is created with every missing level.
    static QString ArchivoEnCarpeta(const QString& Carpeta, const QString& Nombre, bool Crear);
    // Nombre in the user's own temporary folder.
    static QString ArchivoTemporal(const QString& Nombre);
    // The filter's FechaDesde formatted.
    QString FechaArchivo(const QString& Formato) const;
    // Runs Escribir with OnSign bound to a new signer (ObtenerDTESign; its Signature element in EspacioFirma when
    // given, else in the XML Signature namespace). The signer is freed and OnSign emptied on every path.
    void EscribirFirmado(TSignMethod& OnSign, const std::function<void()>& Escribir,
                         const QByteArray& EspacioFirma = QByteArray()) const;
    // A book or report signed into Archivo by its writer under the sending's id, with the stray declaration the
    // signer leaves in front of the root removed (UpdateXml); answers Archivo.
    template <class TWriter>
    QString EscribirLibroFirmado(TWriter& Writer, const QString& IdLibro, const QString& Archivo) const
    {
        Writer.SetIDEnvioLibro(IdLibro);
        EscribirFirmado(Writer.OnSign, [&] { Writer.WriteXMLToFile(Archivo); });
        UpdateXml(Archivo);
        return Archivo;
    }
    // Prefijo + the book's kind and sending + the month (yyyymm) + ".xml" in the user's own temporary folder.
    QString ArchivoMensualTemporal(const QString& Prefijo) const;
    // The cover of a sworn statement: the company as issuer and sender, the month, the statement's resolution, the
    // kinds upper-cased and the notification as its folio.
    void LlenarCaratulaDeclaracion(TDTELibroCompraVenta_Caratula& Caratula, TDateTime FechaResolucion) const;
    // A sworn statement written, unsigned, under the sending's id into Carpeta (a folder companies share) as the
    // company's RUT + "_" + the kind + the sending + the month (yyyymm) + Sufijo (GuardarEnCarpeta); answers the file.
    template <class TWriter> QString EscribirDeclaracion(TWriter& Writer, const QString& IdLibro,
                                                         const QString& Carpeta, const QString& Sufijo) const
    {
        Writer.SetIDEnvioLibro(IdLibro);
        const QString rut = RutEnNombreArchivo(RutEmpresa());
        const QString nombre = (rut.isEmpty() ? QString() : rut + u'_') + ElFiltro().TipoLibro() +
                               ElFiltro().TipoEnvio() + FechaArchivo(QStringLiteral("yyyymm")) + Sufijo;
        const QString propio = ArchivoTemporal(nombre);
        Writer.WriteXMLToFile(propio);
        return GuardarEnCarpeta(propio, Carpeta, nombre);
    }
    // A file written into Propio (in the run's own temporary folder, removed here) saved in Carpeta, the folder
    // created, under Nombre or the first free name with "-2", "-3", ... (GrabarArchivoNuevo: another run's or
    // company's file is never replaced nor read back as this one's); answers the path written. Que names the file
    // in a failure's message.
    static QString GuardarEnCarpeta(const QString& Propio, const QString& Carpeta, const QString& Nombre,
                                    const QString& Que = QStringLiteral("archivo del libro"));
    // As GuardarEnCarpeta, the file pending when TipoPendiente is set.
    QString GuardarPendienteEnCarpeta(const QString& Propio, const QString& Carpeta, const QString& Nombre,
                                      const QString& Que);
    std::vector<TArchivoPendiente> FPendientes;

    TColumnasLibro FDoc;
};

// The sales book and its family.
class TGeneradorLibrosVtas : public TGeneradorLibros {
public:
    TGeneradorLibrosVtas();
    ~TGeneradorLibrosVtas() override;

    TDataSet* Impuestos() const { return FImp.DataSet(); }
    void SetImpuestos(TDataSet* Value) { FImp.SetDataSet(Value); }
    TDTEIELibroVentas* Libro() const { return FLibro.get(); }

    QString TipoOperacion() const override { return QStringLiteral("VENTA"); }
    void GenerarCaratula() override;
    void AcumularSegmento() override;
    void GenerarDetalle() override;
    void AcumularPeriodo() override;
    void AcumularPeriodo(TDataSet* ResumenPeriodo) override;
    QString ObtenerArchivoXML(const QString& IdLibro) override;

protected:
    // The current row's amounts, rounded or not.
    struct TImportes {
        double Exento = 0;
        double Neto = 0;
        double Tasa = 0;
    };
    TImportes ImportesFila(bool Redondeados) const;
    // What the current document declares (ImportesDeclarados of its row), its other taxes being OtrosImp; amounts
    // in absolute value when Absolutos (the day reports' credit notes).
    TImportesDeclarados Declarados(double OtrosImp, bool Absolutos = false) const;
    // The current document's "T_COMP" and "N_COMP"; the tax row belongs to the document that has them.
    struct TClave {
        QString TComp;
        QString NComp;
    };
    TClave ClaveComprobante() const;
    bool ImpuestoDe(const TClave& Clave) const;
    std::unique_ptr<TDTEIELibroVentas> FLibro = std::make_unique<TDTEIELibroVentas>();
    TColumnasLibro FImp;
};

// The sworn sales statement: unsigned, in the filter's folder. The filter is a TFiltroDJ3328.
class TGeneradorLibrosVtasDJ3328 : public TGeneradorLibrosVtas {
public:
    void GenerarCaratula() override;
    QString ObtenerArchivoXML(const QString& IdLibro) override;
};

// The electronic receipts book, signed with its signature in the DTE namespace. The filter is a
// TFiltroLibroBoletas.
class TGeneradorLibrosBoletasElectronicas : public TGeneradorLibrosVtas {
public:
    void GenerarCaratula() override;
    void GenerarDetalle() override;
    QString ObtenerArchivoXML(const QString& IdLibro) override;
};

// The receipt folio-consumption report of one day. The filter is a TFiltroReporteBoletas; the inherited sales book
// stays empty.
class TGeneradorReporteConsumoFolios : public TGeneradorLibrosVtas {
public:
    TGeneradorReporteConsumoFolios();
    ~TGeneradorReporteConsumoFolios() override;

    TDTEIEReporteConsumoFolios* Reporte() const { return FReporte.get(); }

    void GenerarCaratula() override;
    // Raises "Error, falta crear el segmento" for a type without summary. Amounts are absolute values, so a
    // credit note adds positive amounts.
    void AcumularSegmento() override;
    void GenerarDetalle() override;
    QString ObtenerArchivoXML(const QString& IdLibro) override;

    // Summaries of 39, 41 and 61 (created in that order when missing), each set back to zero.
    virtual void InicializarSegmentos();
    void LiberarDetalles();
    // Counts, amounts and rate of the type's summary back to 0 (its other taxes stay).
    void ReiniciarSegmento(qint32 TpoDoc);

protected:
    void AcumularSegmentoReporte();
    // The report's file name: the cover's company RUT as file names carry it (RutEnNombreArchivo), "_", the kind,
    // "_", Fecha, "_", the sequence, ".xml": "76543210-3_Reporte_Consumo_Folios_14-03-2024_1.xml".
    QString NombreArchivo(const QString& Fecha) const;

    std::unique_ptr<TDTEIEReporteConsumoFolios> FReporte = std::make_unique<TDTEIEReporteConsumoFolios>();
};

// The daily sales summary: the report's layout with the summaries 39 and 41 and the VAT rate of 39.
class TGeneradorResumenVentasDiarias : public TGeneradorReporteConsumoFolios {
public:
    void AcumularSegmento() override;
    QString ObtenerArchivoXML(const QString& IdLibro) override;
    void InicializarSegmentos() override;
};

// --- Callbacks of the dispatch-guide generator ----------------------------------------------------------------------

// The document a guide refers to.
class TInfoCompReferencia {
public:
    qint32 TipoDoc = 0;  // tax document type
    QString TipoDocDesc;
    QString Folio;  // full document number
    TDateTime Fecha = 0;
};

// What the reference look-up is asked, bound by name: the guide's "T_COMP" and "N_COMP_ORI", and for a sales guide
// its upper-cased "ORIGEN", "ESTADO" and "TCOMP_IN_S" (empty for a purchase guide).
struct TConsultaDocRef {
    QString TComp;
    QString NComp;
    QString Origen;
    QString Estado;
    QString TCompInS;
};

// True when the guide (its full number) was returned.
using TOnEsDespachoDevuelto = std::function<bool(const QString& aNComp)>;
// The referenced document, or none.
using TOnGetDocRef = std::function<std::unique_ptr<TInfoCompReferencia>(const TConsultaDocRef& Consulta)>;
