#pragma once
// The queries the send data module opens to read one document before it becomes a DTE: for a sales document
// (invoices, exempt invoices, receipts, debit and credit notes) the issuer's parameters, the header, the detail
// lines, the instalments, the tax lines, the referenced documents, the references of receipts and the customers'
// article codes; for a dispatch guide its header, lines and referenced documents. The sales adapter
// (TDTEAdapterVentas) and the dispatch adapter (TDTEAdapterDespachos) read these datasets by column name.
//
// The statements are T-SQL for the suite's SQL Server database; document keys go in as quoted literals. The send data
// module (TdmDTEcl) derives from this class, so its datasets and openers are the module's own.

#include "dte/adapters/uConsultaDocumento.h"
#include "platform/dataset/ADODataSet.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace db {
class Connection;
struct Parameter;
struct ProceduralBatch;
}  // namespace db

class TLecturaBloqueVentas;

class TdmDTEclConsultas {
public:
    TdmDTEclConsultas();
    virtual ~TdmDTEclConsultas();
    TdmDTEclConsultas(const TdmDTEclConsultas&) = delete;
    TdmDTEclConsultas& operator=(const TdmDTEclConsultas&) = delete;

    // The connection every dataset runs on (borrowed). Setting it closes the datasets.
    db::Connection* Conexion() const { return FConexion; }
    void SetConexion(db::Connection* AConexion);
    // The restaurant edition (the environment's EsDulan), handed over by the owner: it adds the tip and reads the
    // restaurant's dispatch tables.
    bool EsDulan() const { return FEsDulan; }
    void SetEsDulan(bool v) { FEsDulan = v; }

    // For a reader that reads document after document with one set of queries: the sales datasets keep their
    // fields from one opening to the next (TConsultaDocumento::SetConservarCampos), and Reiniciar closes every
    // dataset and takes its filter away, as a new set has them, before the next document.
    void ConservarCampos();
    void Reiniciar();
    // The block reader's datasets and statements when these queries read a block (LeerVentasEnBloque), kept for the
    // next block: made on first use; Reiniciar closes them.
    TLecturaBloqueVentas& LecturaBloque();

    // --- Datasets (decimal columns are read as floating point) -------------------------------------------------
    TConsultaDocumento ADOQParametros;         // the issuer's parameters (one row); the adapter opens it when closed
    TConsultaDocumento ADOQCabeceraFacturas;   // the sales document's header (one row)
    TConsultaDocumento ADOQDetalle;            // its detail lines
    TConsultaDocumento ADOQPagos;              // its instalments
    TConsultaDocumento ADOQImpuestos;          // its tax lines
    TConsultaDocumento ADOQArticuloCliente;    // the customers' article codes (whole table)
    TConsultaDocumento ADOQCompRelacionados;   // documents it refers to (all types but receipts)
    TConsultaDocumento ADOQReferenciasBoleta;  // references of a receipt
    TCustomADODataSet ADOQCabeceraRemito;      // the dispatch guide's header (one row)
    TCustomADODataSet ADOQDetalleRemitos;      // its lines
    TCustomADODataSet ADOQCompRelacDespacho;   // documents it refers to
    TCustomADODataSet adoConsulta;             // one-value lookups

    // --- Sales documents -----------------------------------------------------------------------------------------
    // Header, detail, instalments, taxes, referenced documents and receipt references, in this order, stopping at
    // the first that answers False; then the customers' article codes. A failure is logged as
    // "abrirTablasFiltradasVentas(<Error>)" with the exception and raised again.
    bool abrirTablasFiltradasVentas(const QString& TComp, const QString& NComp, QString& Error);
    // The same without the customers' article codes: the document's own rows only (a reader that does not hold
    // the article table opens these; the failure is logged the same way).
    bool abrirDocumentoVentas(const QString& TComp, const QString& NComp, QString& Error);
    // Each closes its dataset, sets its statement and opens it: True. A failure sets Error to
    // "Falla en el método TdmDTEcl.<name> (<message>)" followed by the statement, and is raised again.
    bool abrirCabeceraFactura(const QString& TComp, const QString& NComp, QString& Error);
    bool abrirDetalleFactura(const QString& TComp, const QString& NComp, QString& Error);
    bool abrirPagosFactura(const QString& TComp, const QString& NComp, QString& Error);
    bool abrirImpuestosFactura(const QString& TComp, const QString& NComp, QString& Error);
    bool abrirComprobantesRelacionadosFactura(const QString& TComp, const QString& NComp, QString& Error);
    bool abrirReferenciasBoleta(const QString& TComp, const QString& NComp, QString& Error);
    // The document is kept without article detail (one line per VAT rate).
    bool SinDetalleArticulos(const QString& TComp, const QString& NComp);
    // The document has a description of its own (its lines are grouped under it).
    bool TieneDescripcionFactura(const QString& TComp, const QString& NComp);

    // --- Dispatch guides ---------------------------------------------------------------------------------------
    // Header, lines and referenced documents, in this order, stopping at the first that answers False. A failure
    // is logged under "abrirTablasFiltradasDespachos" with the exception and raised again.
    bool abrirTablasFiltradasDespachos(const QString& TComp, const QString& NComp, QString& Error);
    // As the sales openers, but Error does not carry the statement.
    bool abrirCabeceraRemito(const QString& TComp, const QString& NComp, QString& Error);
    bool abrirDetalleRemito(const QString& TComp, const QString& NComp, QString& Error);
    bool abrirComprobantesRelacionadosRemito(const QString& TComp, const QString& NComp, QString& Error);

    // --- Statements ("%1" and "%2" stand for the quoted T_COMP and N_COMP) ------------------------------------
    static QString SQLParametros();
    static QString SQLArticuloCliente();
    QString SQLCabeceraFactura() const;
    // The three forms of the detail: without article detail, grouped under the document's description, and the
    // article lines with the free-text lines.
    static QString SQLDetalleSinArticulos();
    QString SQLDetalleConDescripcion() const;
    QString SQLDetalleArticulos() const;
    static QString SQLPagos();
    static QString SQLImpuestos();
    static QString SQLReferenciasBoleta();
    QString SQLComprobantesRelacionadosFactura() const;
    // The guide's header: customers for 'REM' and 'DES', suppliers for any other type.
    static QString SQLCabeceraRemito(const QString& TComp);
    static QString SQLCabeceraDespachoRestaurante();
    QString SQLDetalleRemito() const;
    QString SQLComprobantesRelacionadosRemito() const;

    // A statement with the document's keys in place, each quoted.
    static QString ConClaves(const QString& ASql, const QString& TComp, const QString& NComp);
    // One statement given the keys of document after document: the text ConClaves gives, from the statement
    // split once where its keys go (rather than searched again for each document).
    class TConClaves {
    public:
        explicit TConClaves(const QString& ASql);
        QString operator()(const QString& TComp, const QString& NComp) const;

    private:
        QString FSql;
        bool FPartida = false;
        QStringList FTramos;       // the text between the keys
        std::vector<int> FClaves;  // after each piece but the last: 0 the T_COMP, 1 the N_COMP
    };

    // --- Statements of a block of sales documents of one T_COMP ("%1" the quoted T_COMP, "%2" the quoted N_COMPs
    // separated by commas). Each gives the rows of every document of the block, with the document's key in its
    // T_COMP and N_COMP columns (or, where the document's own statement has none, in two last columns CLAVE_T_COMP
    // and CLAVE_N_COMP), in the order the document's own statement gives its rows where that order is fixed by
    // the data: the detail by its ORDER BY, the instalments, taxes and receipt references by their identifiers.
    // Every header row (a document's own statement takes one), without the date format the document's own
    // statement sets first: SQLFormatoFechaCabecera, run on its own before it.
    QString SQLCabeceraFacturaBloque() const;
    static QString SQLFormatoFechaCabecera();
    // What a reader's connection runs before a block's statements, in one statement: the header's date format
    // (SQLFormatoFechaCabecera) and, on PostgreSQL, plans made once for the connection for the statements it keeps
    // prepared, rather than a plan for each block's values (planning the referenced documents' statement for a
    // block's values cost the server more than running it).
    static db::ProceduralBatch SQLAntesDelBloque();
    // What undoes SQLAntesDelBloque on PostgreSQL, in one statement: the date order and the plans back to the
    // session's defaults (the date's output form as the driver left it), so that a reader's connection goes back to
    // the process's pool as clean as a new one.
    static db::ProceduralBatch SQLDespuesDeLaLectura();
    static QString SQLSinDetalleArticulosBloque();
    static QString SQLDescripcionFacturaBloque();
    QString SQLDetalleArticulosBloque() const;
    static QString SQLPagosBloque();
    static QString SQLImpuestosBloque();
    static QString SQLReferenciasBoletaBloque();
    QString SQLComprobantesRelacionadosFacturaBloque() const;
    // A block statement with the keys in place, each quoted.
    static QString ConClavesBloque(const QString& ASql, const QString& TComp, const QStringList& NComps);
    // A block statement with its N_COMPs as "?" markers, for blocks of up to Claves documents of one T_COMP: the
    // T_COMP in place, quoted, and Claves markers for each list of N_COMPs. Its text is the same for every block of
    // a T_COMP, so that a connection keeps it prepared and the server plans it once rather than once per block
    // (the T_COMP written in it lets the server plan for that type). Valores gives the markers' values, the list of
    // N_COMPs filled up to Claves with its last one (the same rows).
    class TConMarcadoresBloque {
    public:
        TConMarcadoresBloque(const QString& ASql, int AClaves);
        // False when the statement could not be split where its keys go (ConClavesBloque serves it then).
        bool Partida() const { return FPartida; }
        int Claves() const { return FNumeros; }
        QString Sql(const QString& TComp) const;
        // NComps: 1 to Claves keys.
        QList<db::Parameter> Valores(const QStringList& NComps) const;

    private:
        int FNumeros = 0;
        bool FPartida = false;
        QStringList FTramos;       // the text between the keys
        std::vector<int> FClaves;  // after each piece but the last: 0 the T_COMP, 1 a list of N_COMPs
        QString FLista;            // the markers of a list
    };
    // The documents a block statement takes as markers at most.
    static constexpr int ClavesPorBloque = 64;

private:
    QString ComprobantesRelacionadosFactura(bool AConClaves) const;
    bool AbrirVentas(const QString& TComp, const QString& NComp, bool AConArticulos, QString& Error);
    // Closes the dataset, sets the statement and opens it; a failure sets Error as the openers say (with the
    // statement when AConSentencia) and is raised again.
    bool Abrir(TCustomADODataSet& ADataSet, const QString& ANombre, const QString& ASql, bool AConSentencia,
               QString& Error);
    void Preparar(TCustomADODataSet& ADataSet, const QString& ANombre);

    db::Connection* FConexion = nullptr;
    bool FEsDulan = false;
    std::unique_ptr<TLecturaBloqueVentas> FLecturaBloque;
};
