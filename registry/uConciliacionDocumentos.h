#pragma once
// The reconciliation run without its window: the registry files are read, checked against the columns of their
// kind and loaded as the authority's documents; their documents and RUTs become the filters with which the registry
// data module selects the company's own documents; the file documents take the books' customer or supplier code;
// the comparer then gives the result rows. The reconciliation window owns one and calls Conciliar.
//
// Rows of a file whose type, folio, date or amount cannot be read are logged and kept (with what was read before
// the failure): their documents still take part, and ComprobantesInvalidos() counts them; a row whose type or folio
// cannot be read adds nothing to the filters. A continuation row's other tax is added to its document's.

#include "registry/Qx.DTE.Classes.ComparadorComprobantesChile.h"
#include "registry/Qx.DTE.Classes.ParamConciliadorDocumentos.h"

#include "platform/db/Recordset.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class TdmRegistroDeComprasYVentas;

// The registry files of a reconciliation hold no document: the caller that downloaded them (nothing was selected)
// tells it in its own words.
OVLN_DECLARE_EXCEPTION(ERegistroSinDocumentos, Exception)

// A registry file of a run: its name as the user wrote it, and its kind (the state its documents take).
struct TArchivoRegistro {
    QString Nombre;
    TEnumEstados Tipo = eResumenVenta;
};

// The columns every purchase file has, the four that tell the purchase kinds apart, and the sales file's columns.
const QStringList& ColumnasCompras();
const QStringList& ColumnasDistintivasCompras();
const QStringList& ColumnasVentas();

// A date of a registry file or of the books: "dd/mm/yyyy" or "dd-mm-yyyy", optionally followed by " hh:mm" or
// " hh:mm:ss" ("P.M." adds 12 hours below 12). An empty text is 0. Raises EConvertError for anything else.
TDateTime TextoAFecha(const QString& Texto);
// The purchase or sales type of a registry text, compared without regard to case or accents, first match winning:
// "Del Giro" 1; containing "Supermercado" 2, "Adquisición" or "Bienes Raíces" 9, "Activo Fijo" 4, "Uso Común" 5,
// "Crédito" or "IVA no Recuperable" 6, "No Corresponde" or "No Corresp." 7; anything else 1.
int TipoTransaccionDesdeTexto(const QString& Texto);
// The folio of a registry row: 1 to 10 digits (the authority's folios fit in 10); raises EConvertError otherwise.
qint64 FolioRegistro(const QString& Texto);
// An amount of a registry row or of the books: 0 for Null or an empty text, otherwise its value to 4 decimals. Every
// amount the format allows (18 digits) is read whole, past the currency type's 922.337.203.685.477 too.
long double ImporteDeValor(const Variant& AValor);

// What a row of a registry file is. A row that carries another tax (its code or value) but no "Nro" or no folio
// continues the document of the row before it (a document with several other taxes takes one row per tax); any
// other row without "Nro" is a summary line.
enum class TFilaRegistro { Documento, Continuacion, Resumen };
TFilaRegistro ClaseFilaRegistro(const QString& Nro, const QString& Folio, const QString& CodigoOtroImpuesto,
                                const QString& ValorOtroImpuesto, bool HayDocumentoAnterior);
// The state of a purchase document of the books.
TEnumEstados EstadoCompra(const QString& Estado, const QString& Registrado, int TipoTransaccion);
// The state of a sales document of the books by its stored send state.
TEnumEstados EstadoVenta(const QString& Estado);

class TConciliacionDocumentos {
public:
    // AModulo is borrowed: the window's registry data module, which selects the company's documents.
    explicit TConciliacionDocumentos(TdmRegistroDeComprasYVentas& AModulo);
    ~TConciliacionDocumentos();
    TConciliacionDocumentos(const TConciliacionDocumentos&) = delete;
    TConciliacionDocumentos& operator=(const TConciliacionDocumentos&) = delete;

    bool EsCompras() const { return FEsCompras; }
    void SetEsCompras(bool v) { FEsCompras = v; }
    TComparadorComprobantesChile& Comparador() { return *FComparador; }

    // One run: the files read, checked, loaded and added to the filters, in the order given; the codes; the
    // company's documents of the month of APeriodo; the comparison. Raises on a file that cannot be read or does
    // not fit its kind, when no file holds a document, and on query errors.
    TComprobanteChileResultadoComparacionList& Conciliar(const QList<TArchivoRegistro>& AArchivos, TDateTime APeriodo);
    // The documents of the books that took part in the last run.
    int CantidadDocumentosProcesados() const { return FComparador->ListaComprobantesKolvy().Count(); }
    // The rows logged as unreadable in the last run.
    int ComprobantesInvalidos() const { return FComprobantesInvalidos; }

    // --- The steps ------------------------------------------------------------------------------------------------
    // Empties the filters and both document lists.
    void Vaciar();
    // True when Rs has every column its kind requires and none it forbids; otherwise raises
    // "El archivo <ANombre> es inválido".
    bool ValidarArchivo(TEnumEstados ATipo, db::Recordset* Rs, const QString& ANombre) const;
    // One document per row into the authority's list (EsSII; continuation rows added to their document, summary
    // rows skipped) or the books' list.
    void CargarComprobantes(db::Recordset* Rs, TEnumEstados Estado, bool EsSII);
    // The file's documents added to the document filter and their RUTs to the RUT list (continuation rows and rows
    // whose type or folio cannot be read left out).
    void ArmarFiltros(db::Recordset* Rs);
    // The books' documents selected with the filters and loaded.
    void CargarComprobantesKolvy(TDateTime APeriodo, const QList<TArchivoRegistro>& AArchivos);
    // The file documents take the books' code (and, for purchases, name) of their RUT when exactly one matches.
    void CompletarCodigos();
    // The same with the lookup's rows (columns RUT, CODIGO and, for purchases, RAZON_SOCIAL). RUTs are compared
    // without regard to case: a check digit "k" finds "K".
    void CompletarCodigosDesde(db::Recordset* Rs);

    const QString& FiltroComprobantes() const { return FFiltroComprobantes; }
    const QString& FiltroRuts() const { return FFiltroRuts; }
    const QList<TDocumentoRegistro>& DocumentosRegistro() const { return FDocumentosRegistro; }
    const QStringList& ListaRuts() const { return FListaRuts; }

    // An amount column: 0 for an empty text, otherwise its currency value (4 decimals).
    static long double ImporteDeCampo(db::Recordset* Rs, const QString& ACampo);

private:
    TdmRegistroDeComprasYVentas& FModulo;
    std::unique_ptr<TComparadorComprobantesChile> FComparador;
    bool FEsCompras = false;
    QString FFiltroComprobantes;
    QString FFiltroRuts;
    QList<TDocumentoRegistro> FDocumentosRegistro;
    QStringList FListaRuts;
    QSet<QString> FRutsVistos;
    int FComprobantesInvalidos = 0;
};
