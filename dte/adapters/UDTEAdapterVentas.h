#pragma once
// The sales-document adapter: turns the rows the send data module reads for sales documents of the suite
// (invoices 33, exempt invoices 34, receipts 39, exempt receipts 41, debit notes 56, credit notes 61) into documents
// of the model: identification, issuer, receiver, transport, instalments, global discounts and surcharges, tax rate
// and additional taxes, references and the detail lines.
//
// Columns are looked up by name without regard to case. Monetary columns of the header carry the suite's sign
// convention (credit documents may be negative): the model always receives absolute amounts.
//
// A document that cannot be read whole (more than 30 instalments, more than 60 lines, a value that does not
// convert) leaves the list with the error, which names it: nothing half-filled is ever written or sent. Documents
// filled before it stay in the list.

#include <QString>
#include <QStringList>

class TDataSet;
class TDocumento;
class TDocumentos;
struct TDetalle;

class TDTEAdapterVentas {
public:
    TDTEAdapterVentas();
    virtual ~TDTEAdapterVentas();
    TDTEAdapterVentas(const TDTEAdapterVentas&) = delete;
    TDTEAdapterVentas& operator=(const TDTEAdapterVentas&) = delete;

    // True while documents are built for the authority's certification test set: the test-set reference, the
    // test-set discount rules and (through the list) the writer's certification behaviour.
    bool ambienteCertificacion() const { return FambienteCertificacion; }
    void SetAmbienteCertificacion(bool v) { FambienteCertificacion = v; }

    // One document per header row, appended to Docs. True; failures are raised (the failing document is taken out
    // of the list first).
    bool Fill(TDocumentos& Docs, TDataSet& ParametrosGenerales, TDataSet& Cabecera, TDataSet& Detalle,
              TDataSet& ArticuloCliente, TDataSet& Pagos, TDataSet& Impuestos, TDataSet& InformacionReferencia);

protected:
    // --- Virtual operations, in slot order ---------------------------------------------------------------------
    // tipoDTE from the header's t_doc_dte.
    virtual void AsignarTipoDTE(TDataSet& Cabecera, TDocumento& Documento);
    // Identification, issuer, receiver, transport, totals and the test-set reference.
    virtual void AsignarDatosCabecera(TDataSet& ParametrosGenerales, TDataSet& Cabecera, TDocumento& Documento);
    // The detail lines of the document NComp of class TComp.
    virtual void AsignarDatosDetalle(TDataSet& Detalle, TDataSet& ArticuloCliente, const QString& NComp,
                                     const QString& TComp, TDocumento& Documento);

    // --- Steps ---------------------------------------------------------------------------------------------
    void AsignarDatosEmisor(TDataSet& ParametrosGenerales, TDocumento& Documento);
    void AsignarDatosReceptor(TDataSet& Cabecera, TDocumento& Documento);
    void AsignarDatosTransporte(TDataSet& Cabecera, TDocumento& Documento);
    // Raises ELimiteExcedido "La factura <N_COMP> tiene más de 30 cuotas. No es posible enviar este documento al
    // SII." beyond 30 instalments.
    void AsignarDatosPagos(TDataSet& Pagos, const QString& NComp, const QString& TComp, TDocumento& Documento);
    void AsignarDescuentosRecargos(TDataSet& Cabecera, TDocumento& Documento);
    void AsignarImpuestos(TDataSet& Impuestos, const QString& NComp, const QString& TComp, TDocumento& Documento);
    void AsignarInformacionReferencia(TDataSet& InformacionReferencia, TDocumento& Documento);
    void AsignarCodigosItem(TDetalle& Linea, TDataSet& ArticuloCliente, TDataSet& Detalle);
    void AsignarInfoTicket(TDetalle& Linea, TDataSet& Detalle);

    // A global discount or surcharge line (numbered by the list); exempt when AExento.
    static void AgregarDescuentoRecargo(TDocumento& Documento, const QString& ATipoMov, const QString& AGlosa,
                                        double AValor, const QString& ATpoValor, bool AExento);
    // The authority's test-set reference of a document of the certification set.
    void AgregarReferenciaSetPrueba(TDocumento& Documento, const QString& ASetPrueba);

    // The list being filled (not owned).
    TDocumentos* FDocs = nullptr;

private:
    bool FambienteCertificacion = false;
};

// --- Reading the rows: every value through the dataset layer's conversions ------------------------------------

namespace adaptador {
// Text of a column (Null reads "").
QString Texto(const TDataSet& D, const QString& Campo);
// Integer value of a column; a text column is read trimmed and must hold an integer (EConvertError otherwise).
int Entero(const TDataSet& D, const QString& Campo);
// An amount in whole pesos, rounded as Entero rounds, kept whole up to 64 bits: the columns hold amounts of up to
// 13 digits before the decimals, far past a 32-bit integer. A text column is read trimmed.
qint64 Importe(const TDataSet& D, const QString& Campo);
// Floating-point value of a column; a text column is read trimmed.
double Flotante(const TDataSet& D, const QString& Campo);
// Date and time of a column (Null reads 0).
double Fecha(const TDataSet& D, const QString& Campo);
bool EsNulo(const TDataSet& D, const QString& Campo);
// A quoted literal for a client filter: single quotes around, each quote inside doubled.
QString Literal(const QString& Valor);
// A folio as the references carry it: trimmed and, when it is a decimal integer, written without leading zeros
// ("000123 " gives "123"; "12-A" stays "12-A"). Ok tells whether it was an integer.
QString FolioNormalizado(const QString& Folio, bool* Ok = nullptr);
}  // namespace adaptador
