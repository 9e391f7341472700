#pragma once
// "Detalle de documentos": the documents behind one row of a registry summary (the module's
// dsDetalleResumenPorTipo), read-only, with the document type and the count above them; a click on a folio opens
// the document's card.

#include "printing/ventanas/ufrmAncestroImpresionERP.h"

class QLabel;
class TDBGridJw;
class TDataSource;

// The name of a tax document type followed by "(" code ")" ("Factura electrónica (33)"); "" for a code outside
// the table.
QString DescripcionTipoDocumento(const QString& aTipo);

class TfrmDetalleResumenPorTipoDocumento : public TfrmAncestroImpresionERP {
    Q_OBJECT
public:
    explicit TfrmDetalleResumenPorTipoDocumento(QWidget* aOwner = nullptr);
    ~TfrmDetalleResumenPorTipoDocumento() override;

    QString TipoDocumanto() const { return FTipoDocumanto; }
    void SetTipoDocumanto(const QString& v) { FTipoDocumanto = v; }
    bool EsCompras() const { return FEsCompras; }
    void SetEsCompras(bool v) { FEsCompras = v; }
    bool EsCentral() const { return FEsCentral; }
    void SetEsCentral(bool v) { FEsCentral = v; }
    void SetDataSource(TDataSource* aFuente);

    QString SufijoConfigForm() const override { return QStringLiteral("_1"); }
    bool UsarIconosGrandes() override { return false; }

    void AbrirFicha(int aFila);
    void Imprimir() override;
    // The help of the registry it belongs to (sales or purchases, local or head office).
    void actAyudaExecute() override;
    QStringList Columnas() const;

    TDBGridJw* grdComprobantes = nullptr;
    QLabel* lblTipoDocumento = nullptr;
    QLabel* lblCantidadDocumentos = nullptr;
    // Captions set by the registry window for purchases.
    QString TituloTipoTransaccionVenta = QStringLiteral("Tipo transacción de venta");
    QString TituloRut = QStringLiteral("Rut cliente");

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    QString FTipoDocumanto;
    bool FEsCompras = false;
    bool FEsCentral = false;
    TDataSource* FFuente = nullptr;
};
