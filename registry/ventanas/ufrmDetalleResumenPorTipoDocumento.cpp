#include "registry/ventanas/ufrmDetalleResumenPorTipoDocumento.h"

#include "registry/ventanas/uAjustesVentanasRegistro.h"

#include "registry/uReglasConciliacion.h"
#include "registry/ventanas/ufrmDetalleComprobantesRegistroComprasVentas.h"

#include "controls/UCWDBGridJw.h"
#include "controls/core/DatasetTableModel.h"
#include "environment/uInicializacion.h"
#include "foundation/uLogueoJW.h"
#include "gui/uAplicacion.h"
#include "gui/uHtmlHelp.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/SystemFolders.h"
#include "printing/ventanas/UCWPrntDestDlgJw.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QString DescripcionTipoDocumento(const QString& aTipo)
{
    static const std::pair<const char*, const char*> nombres[] = {
        {"30", "Factura "},
        {"32", "Factura no Afecta o Exenta "},
        {"33", "Factura electrónica "},
        {"34", "Factura no Afecta o Exenta Electrónica "},
        {"35", "Boleta Afecta "},
        {"38", "Boleta no Afecta o Exenta "},
        {"45", "Factura de Compra "},
        {"46", "Factura de Compra Electr "},
        {"39", "Boleta Electrónica "},
        {"41", "Boleta no Afecta o Exenta Electrónica "},
        {"55", "Nota de Débito "},
        {"56", "Nota de Débito Electrónica "},
        {"60", "Nota de Crédito "},
        {"61", "Nota de Crédito Electrónica "},
        {"914", "DIN – Declarac. de Ingreso "},
    };
    for (const auto& [codigo, nombre] : nombres)
        if (aTipo == QLatin1String(codigo))
            return QString::fromUtf8(nombre) + u'(' + aTipo + u')';
    return QString();
}

TfrmDetalleResumenPorTipoDocumento::TfrmDetalleResumenPorTipoDocumento(QWidget* aOwner)
    : TfrmAncestroImpresionERP(aOwner)
{
    setObjectName(QStringLiteral("frmDetalleResumenPorTipoDocumento"));
    auto* panel = new QWidget(this);
    auto* capa = new QVBoxLayout(panel);
    auto* gbTitulo = new QGroupBox(panel);
    gbTitulo->setObjectName(QStringLiteral("gbTitulo"));
    auto* capaTitulo = new QHBoxLayout(gbTitulo);
    QFont negrita = font();
    negrita.setBold(true);
    lblTipoDocumento = new QLabel(gbTitulo);
    lblTipoDocumento->setObjectName(QStringLiteral("lblTipoDocumento"));
    lblTipoDocumento->setFont(negrita);
    lblCantidadDocumentos = new QLabel(gbTitulo);
    lblCantidadDocumentos->setObjectName(QStringLiteral("lblCantidadDocumentos"));
    lblCantidadDocumentos->setFont(negrita);
    capaTitulo->addWidget(lblTipoDocumento);
    capaTitulo->addStretch();
    capaTitulo->addWidget(lblCantidadDocumentos);
    capa->addWidget(gbTitulo);
    auto* gbGrilla = new QGroupBox(panel);
    gbGrilla->setObjectName(QStringLiteral("gbGrilla"));
    auto* capaGrilla = new QVBoxLayout(gbGrilla);
    grdComprobantes = new TDBGridJw(gbGrilla);
    grdComprobantes->setObjectName(QStringLiteral("grdComprobantes"));
    grdComprobantes->SetReadOnly(true);
    grdComprobantes->CanInsert = false;
    grdComprobantes->CanDelete = false;
    capaGrilla->addWidget(grdComprobantes);
    capa->addWidget(gbGrilla, 1);
    setCentralWidget(panel);
    grdComprobantes->OnClickEnlace = [this](const TRegistroGrilla& r, const QString&) {
        try {
            AbrirFicha(r.Fila);
        } catch (const std::exception& e) {
            Aplicacion().HandleException(this, e);
        }
    };
    resize(1000, 500);
}

TfrmDetalleResumenPorTipoDocumento::~TfrmDetalleResumenPorTipoDocumento()
{
    if (grdComprobantes)
        grdComprobantes->SetDataSource(nullptr);
}

void TfrmDetalleResumenPorTipoDocumento::FormCreate()
{
    TfrmAncestroImpresionERP::FormCreate();
    setWindowTitle(QStringLiteral("Detalle de documentos"));
    OcultarNavegacion();
    OcultarAccionesRegistro();
    actActualizar->setVisible(false);
}

void TfrmDetalleResumenPorTipoDocumento::SetDataSource(TDataSource* aFuente)
{
    FFuente = aFuente;
    grdComprobantes->SetDataSource(aFuente);
}

QStringList TfrmDetalleResumenPorTipoDocumento::Columnas() const { return grdComprobantes->Modelo()->FieldNames(); }

void TfrmDetalleResumenPorTipoDocumento::FormShow()
{
    TfrmAncestroImpresionERP::FormShow();
    setWindowTitle(QStringLiteral("Detalle de documentos"));
    SetComponenteAImpremir(grdComprobantes);
    TDataSet* ds = FFuente ? FFuente->DataSet() : nullptr;
    lblTipoDocumento->setText(QStringLiteral("Tipo de documento: ") + DescripcionTipoDocumento(FTipoDocumanto));
    lblCantidadDocumentos->setText(QStringLiteral("Total de documentos: ") +
                                   QString::number(ds && ds->Active() ? ds->RecordCount() : 0));
    QStringList campos;
    if (FEsCentral) {
        campos << QStringLiteral("SUCURSAL")
               << (FEsCompras ? QStringLiteral("TIPO_TRANSACCION_COMPRA") : QStringLiteral("TIPO_TRANSACCION_VENTA"));
        AgregarBotonMinimizar(*this);
    } else {
        campos << QStringLiteral("TIPO_TRANSACCION_VENTA") << QStringLiteral("TIPO_TRANSACCION_COMPRA");
    }
    campos << QStringLiteral("CUIT") << QStringLiteral("FOLIO") << QStringLiteral("FECHA_EMIS")
           << QStringLiteral("IMPORTE_EX") << QStringLiteral("IMPORTE_GR") << QStringLiteral("IMPORTE_IV")
           << QStringLiteral("OTROS_IMPUESTOS") << QStringLiteral("IMPORTE");
    if (ds) {
        const std::pair<const char*, QString> titulos[] = {
            {"SUCURSAL", QStringLiteral("Sucursal")},
            {"TIPO_TRANSACCION_VENTA", TituloTipoTransaccionVenta},
            {"TIPO_TRANSACCION_COMPRA", QStringLiteral("Tipo transacción compra")},
            {"CUIT", TituloRut},
            {"FOLIO", QStringLiteral("Folio")},
            {"FECHA_EMIS", QStringLiteral("Fecha")},
            {"IMPORTE_EX", QStringLiteral("Monto exento")},
            {"IMPORTE_GR", QStringLiteral("Monto neto")},
            {"IMPORTE_IV", QStringLiteral("Monto IVA")},
            {"OTROS_IMPUESTOS", QStringLiteral("Total otros impuestos")},
            {"IMPORTE", QStringLiteral("Monto total")},
        };
        for (const auto& [campo, titulo] : titulos)
            if (TField* f = ds->FindField(QLatin1String(campo)))
                f->SetDisplayLabel(titulo);
    }
    grdComprobantes->Modelo()->SetFieldNames(campos);
    grdComprobantes->SetColumnaEnlace(QStringLiteral("FOLIO"), !FEsCentral);
    AjustarColumnasRegistro(*grdComprobantes);
}

void TfrmDetalleResumenPorTipoDocumento::AbrirFicha(int aFila)
{
    TDataSet* ds = FFuente ? FFuente->DataSet() : nullptr;
    if (!ds || aFila < 0 || aFila >= ds->ViewRecordCount())
        return;
    const auto texto = [ds, aFila](const char* aCampo) {
        TField* f = ds->FindField(QLatin1String(aCampo));
        return f ? ds->ValueAt(aFila, f).ToString() : QString();
    };
    EjecutarFichaComprobante(Inicializacion().Logueo().LogOnSvr().get(), FEsCompras ? 10013 : 10023,
                             texto("TIPO_COMPROBANTE"), texto("NRO_COMPROBANTE"), QString(), QString());
}

void TfrmDetalleResumenPorTipoDocumento::Imprimir()
{
    PrntDestDlgJw1->SetDestinations({pmScreen, pmPrinter, pmTxtFile, pmExcel, pmSelection});
    DsGrilla = FFuente;
    TfrmAncestroImpresionERP::Imprimir();
}

void TfrmDetalleResumenPorTipoDocumento::actAyudaExecute()
{
    // By the registry the window belongs to, not by the menu number the program started with.
    const TTemaAyudaRegistro t =
        AyudaRegistro(FEsCompras, FEsCentral, Inicializacion().ExisteSistema(QLatin1Char('P')));
    HtmlHelpContext(t.Tema, IncludeTrailingPathDelimiter(Inicializacion().SystemDir()) + NombreArchivoAyuda(t.Archivo),
                    this);
}
