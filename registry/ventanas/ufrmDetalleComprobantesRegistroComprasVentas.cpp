/*
 * Lets the user mark rows of a list, writing the marks straight into the dataset behind the data
 * source it is given. Showing the window takes a snapshot of ids and marks; accepting posts the
 * edit in progress and closes, while CancelarDatos writes the snapshot back by row position.
 * SetDataSource has to come before the window is shown, because FormShow takes both the snapshot
 * and the available columns from that dataset. A click on a folio leads through AbrirFicha to
 * EjecutarFichaComprobante, which adds the session's data.
 */
#include "registry/ventanas/ufrmDetalleComprobantesRegistroComprasVentas.h"

#include "registry/ventanas/uAjustesVentanasRegistro.h"

#include "registry/uVorpExecuter.h"

#include "controls/UCWDBGridJw.h"
#include "controls/core/DatasetTableModel.h"
#include "environment/uInicializacion.h"
#include "foundation/uLogueoJW.h"
#include "gui/uAplicacion.h"
#include "platform/dataset/DataSet.h"
#include "platform/services/LogOnService.h"
#include "printing/ventanas/UCWPrntDestDlgJw.h"

#include <QAction>
#include <QCloseEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A mark or an id as the row holds it (a null counts as unmarked, or as no id).
bool Marcado(const Variant& v) { return !v.IsClear() && v.ToBool(); }
int Entero(const Variant& v) { return v.IsClear() ? 0 : v.ToInt(); }

// Runs a step started by an action or a grid callback and passes a std::exception to the
// application's handler, since an exception must not escape from a slot into Qt's event loop.
// Anything not derived from std::exception still passes through.
template <class F> void Proteger(QObject* aEmisor, F&& aPaso)
{
    try {
        aPaso();
    } catch (const std::exception& e) {
        Aplicacion().HandleException(aEmisor, e);
    }
}

}  // namespace

// Missing session data does not stop the call: with no logon service, company or user, the company
// stays 0 and the texts stay empty. A company id that is not a number also gives 0, as toInt does
// on failure.
void EjecutarFichaComprobante(services::ILogOn* aLogOn, int aModulo, const QString& aTipo, const QString& aNumero,
                              const QString& aCodProveedor, const QString& aCodBarra)
{
    int empresa = 0;
    QString usuario, instalacion;
    if (aLogOn) {
        if (auto e = aLogOn->ActiveCompany())
            empresa = e->Id().trimmed().toInt();
        if (auto u = aLogOn->ActiveUser())
            usuario = u->Name();
        instalacion = aLogOn->InstallationNumber();
    }
    TVorpExecute::Ficha().Comprobante(instalacion, usuario, empresa, aModulo, aTipo, aNumero, aCodProveedor, aCodBarra);
}

TfrmDetalleComprobantesRegistroComprasVentas::TfrmDetalleComprobantesRegistroComprasVentas(QWidget* aOwner)
    : TfrmAncestroImpresionERP(aOwner)
{
    setObjectName(QStringLiteral("frmDetalleComprobantesRegistroComprasVentas"));
    auto* panel = new QWidget(this);
    auto* capa = new QVBoxLayout(panel);
    grdComprobantes = new TDBGridJw(panel);
    grdComprobantes->setObjectName(QStringLiteral("grdComprobantes"));
    grdComprobantes->CanInsert = false;
    grdComprobantes->CanDelete = false;
    capa->addWidget(grdComprobantes);
    setCentralWidget(panel);

    actSelectAll = new QAction(QStringLiteral("Marcar todos"), this);
    actSelectAll->setObjectName(QStringLiteral("actSelectAll"));
    actSelectAll->setToolTip(QStringLiteral("Marcar todos"));
    actUnselectAll = new QAction(QStringLiteral("Desmarcar todos"), this);
    actUnselectAll->setObjectName(QStringLiteral("actUnselectAll"));
    actUnselectAll->setToolTip(QStringLiteral("Desmarcar todos"));
    connect(actSelectAll, &QAction::triggered, this, [this] { Proteger(this, [this] { MarcarComprobantes(true); }); });
    connect(actUnselectAll, &QAction::triggered, this,
            [this] { Proteger(this, [this] { MarcarComprobantes(false); }); });
    grdComprobantes->OnClickEnlace = [this](const TRegistroGrilla& r, const QString&) {
        Proteger(this, [this, r] { AbrirFicha(r.Fila); });
    };
    resize(900, 500);
}

// The data source is not owned but is still used here, by the post and by the grid, so it and its
// dataset must outlive the window.
TfrmDetalleComprobantesRegistroComprasVentas::~TfrmDetalleComprobantesRegistroComprasVentas()
{
    GrabarPendiente();
    if (grdComprobantes)
        grdComprobantes->SetDataSource(nullptr);
}

void TfrmDetalleComprobantesRegistroComprasVentas::FormCreate()
{
    TfrmAncestroImpresionERP::FormCreate();
    OcultarNavegacion();
    OcultarAccionesRegistro();
    actActualizar->setVisible(false);
    actEliminar->setVisible(false);
    actNuevo->setVisible(false);
    actBuscar->setVisible(false);
    // A list to choose from, without help of its own.
    actAyuda->setVisible(false);
    if (QToolBar* barra = BarraUtiles()) {
        barra->addAction(actSelectAll);
        barra->addAction(actUnselectAll);
    }
}

void TfrmDetalleComprobantesRegistroComprasVentas::SetDataSource(TDataSource* aFuente)
{
    FFuente = aFuente;
    grdComprobantes->SetDataSource(aFuente);
}

// Null until a source is set, so callers test the result before using it.
TDataSet* TfrmDetalleComprobantesRegistroComprasVentas::DataSet() const
{
    return FFuente ? FFuente->DataSet() : nullptr;
}

QStringList TfrmDetalleComprobantesRegistroComprasVentas::Columnas() const
{
    return grdComprobantes->Modelo()->FieldNames();
}

void TfrmDetalleComprobantesRegistroComprasVentas::FormShow()
{
    TfrmAncestroImpresionERP::FormShow();
    // Taken before the grid becomes editable below, so it holds the marks as they were on showing.
    // Each new showing replaces it.
    GuardarSeleccionInicial();
    actAceptar->setVisible(true);
    actCancelar->setVisible(true);
    SetComponenteAImpremir(grdComprobantes);
    QStringList campos{QStringLiteral("SELECCIONADO")};
    // Consolidated mode shows the branch and the one transaction type that matches FEsCompras;
    // otherwise both type columns are listed, and the check further down drops whichever the
    // dataset lacks.
    if (FEsCentral) {
        campos << QStringLiteral("SUCURSAL");
        campos << (FEsCompras ? QStringLiteral("TIPO_TRANSACCION_COMPRA") : QStringLiteral("TIPO_TRANSACCION_VENTA"));
    } else {
        campos << QStringLiteral("TIPO_TRANSACCION_VENTA") << QStringLiteral("TIPO_TRANSACCION_COMPRA");
    }
    campos << QStringLiteral("T_DOC_DTE");
    if (MostrarTalonario && !FEsCentral)
        campos << QStringLiteral("TALONARIO");
    campos << QStringLiteral("N_COMP") << QStringLiteral("FECHA_EMIS") << QStringLiteral("CODIGO")
           << QStringLiteral("N_CUIT") << QStringLiteral("RAZON_SOCI") << QStringLiteral("IMPORTE_TO");
    if (TDataSet* ds = DataSet()) {
        const std::pair<const char*, const char*> titulos[] = {
            {"SELECCIONADO", "Sel."},
            {"SUCURSAL", "Sucursal"},
            {"TIPO_TRANSACCION_VENTA", "Tipo transacción venta"},
            {"TIPO_TRANSACCION_COMPRA", "Tipo transacción compra"},
            {"T_DOC_DTE", "Documento"},
            {"TALONARIO", "Talonario"},
            {"N_COMP", "Folio"},
            {"FECHA_EMIS", "Fecha"},
            {"N_CUIT", "RUT"},
            {"RAZON_SOCI", "Razón Social"},
            {"IMPORTE_TO", "Importe"},
        };
        // The captions are set on the dataset's own fields, so they hold for whatever else shows
        // those fields. fromUtf8 is needed for the accented titles, while the field names are
        // plain ASCII.
        for (const auto& [campo, titulo] : titulos)
            if (TField* f = ds->FindField(QLatin1String(campo)))
                f->SetDisplayLabel(QString::fromUtf8(titulo));
        if (TField* f = ds->FindField(QStringLiteral("CODIGO")))
            f->SetDisplayLabel(TituloCodigo);
        // Only fields the dataset really has reach the grid, in the order built above. Without a
        // dataset this step is skipped and the full list is used.
        QStringList existentes;
        for (const QString& c : campos)
            if (ds->FindField(c))
                existentes << c;
        campos = existentes;
    }
    grdComprobantes->Modelo()->SetFieldNames(campos);
    grdComprobantes->Modelo()->Editable = true;
    grdComprobantes->SetColumnaMarca(QStringLiteral("SELECCIONADO"));
    // The consolidated list has no card link: its folio is plain text.
    grdComprobantes->SetColumnaEnlace(QStringLiteral("N_COMP"), !FEsCentral);
    if (FEsCentral)
        AgregarBotonMinimizar(*this);
    AjustarColumnasRegistro(*grdComprobantes);
}

// Entry i stands for view row i, and a row without an id is stored as 0 rather than left out,
// because CancelarDatos matches by position. The list is cleared first, so an inactive dataset or
// one without SELECCIONADO leaves it empty and cancelling then restores nothing.
void TfrmDetalleComprobantesRegistroComprasVentas::GuardarSeleccionInicial()
{
    FcmdDetalleComprobantes.clear();
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    TField* id = ds->FindField(QStringLiteral("ID_COMP"));
    TField* sel = ds->FindField(QStringLiteral("SELECCIONADO"));
    if (!sel)
        return;
    for (int i = 0; i < ds->ViewRecordCount(); ++i)
        FcmdDetalleComprobantes.append({id ? Entero(ds->ValueAt(i, id)) : 0, Marcado(ds->ValueAt(i, sel))});
}

void TfrmDetalleComprobantesRegistroComprasVentas::ActualizarAcciones()
{
    TfrmAncestroImpresionERP::ActualizarAcciones();
    TDataSet* ds = DataSet();
    const bool hay = ds && ds->Active() && ds->RecordCount() > 0;
    actSelectAll->setEnabled(hay);
    actUnselectAll->setEnabled(hay);
    // Set after the base class has run, so that an empty list can still be accepted or cancelled.
    actAceptar->setEnabled(true);
    actCancelar->setEnabled(true);
}

void TfrmDetalleComprobantesRegistroComprasVentas::MarcarComprobantes(bool aMarcar)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    ds->DisableControls();
    // The destructor enables the controls again even when Edit or Post throws halfway; otherwise
    // the grid would stay frozen.
    struct Reactivar {
        TDataSet* d;
        ~Reactivar() { d->EnableControls(); }
    } reactivar{ds};
    // Writes every row, whatever mark it had, and leaves the cursor at the end of the dataset.
    ds->First();
    while (!ds->Eof()) {
        ds->Edit();
        ds->FieldByName(QStringLiteral("SELECCIONADO"))->SetAsBoolean(aMarcar);
        ds->Post();
        ds->Next();
    }
}

void TfrmDetalleComprobantesRegistroComprasVentas::DespuesDeAceptar()
{
    GrabarPendiente();
    // close() raises closeEvent, which calls GrabarPendiente again; by then nothing is pending and
    // it does nothing.
    close();
}

void TfrmDetalleComprobantesRegistroComprasVentas::CancelarDatos()
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || FcmdDetalleComprobantes.isEmpty())
        return;
    // Posts the edit in progress before the cursor moves, so that the loop below overwrites it
    // like any other mark.
    GrabarPendiente();
    // Row by row: a document with several tax lines has several rows of one ID_COMP, and each gets its own mark
    // back. A row whose document is no longer there is skipped.
    TField* id = ds->FindField(QStringLiteral("ID_COMP"));
    ds->DisableControls();
    struct Reactivar {
        TDataSet* d;
        ~Reactivar() { d->EnableControls(); }
    } reactivar{ds};
    ds->First();
    // A continue still runs ++i and Next, which keeps snapshot and cursor in step. With a snapshot
    // of (5, marked), (5, unmarked), (8, marked) and a third row that now has id 9, the first two
    // rows get their marks back and the third is left as it is. Without an ID_COMP field, position
    // alone decides.
    for (int i = 0; !ds->Eof() && i < FcmdDetalleComprobantes.size(); ++i, ds->Next()) {
        const TFilaGuardada& g = FcmdDetalleComprobantes[i];
        if (id && id->AsInteger() != g.IdComp)
            continue;
        ds->Edit();
        ds->FieldByName(QStringLiteral("SELECCIONADO"))->SetAsBoolean(g.Seleccionado);
        ds->Post();
    }
}

void TfrmDetalleComprobantesRegistroComprasVentas::DespuesDeCancelar() { close(); }

// Closing only posts the edit in progress; putting the old marks back is left to CancelarDatos.
void TfrmDetalleComprobantesRegistroComprasVentas::closeEvent(QCloseEvent* aEvento)
{
    GrabarPendiente();
    TfrmAncestroImpresionERP::closeEvent(aEvento);
}

// Can be called repeatedly and at any moment: without a source, with an inactive dataset or
// outside edit and insert states it does nothing. Accepting, cancelling, closing and the
// destructor all rely on this.
void TfrmDetalleComprobantesRegistroComprasVentas::GrabarPendiente()
{
    TDataSet* ds = DataSet();
    if (ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert))
        ds->Post();
}

// Reads the clicked row by its position, not the dataset's current record. A position outside the
// view is ignored, and a field the dataset lacks gives an empty text.
void TfrmDetalleComprobantesRegistroComprasVentas::AbrirFicha(int aFila)
{
    TDataSet* ds = DataSet();
    if (!ds || aFila < 0 || aFila >= ds->ViewRecordCount())
        return;
    const auto texto = [ds, aFila](const char* aCampo) {
        TField* f = ds->FindField(QLatin1String(aCampo));
        return f ? ds->ValueAt(aFila, f).ToString() : QString();
    };
    // FEsCompras picks the module number, so the flag must match the list being shown. Supplier
    // code and barcode go empty, leaving type and number to identify the document.
    EjecutarFichaComprobante(Inicializacion().Logueo().LogOnSvr().get(), FEsCompras ? 10013 : 10023,
                             texto("TIPO_COMPROBANTE"), texto("NRO_COMPROBANTE"), QString(), QString());
}

// Destinations and data source are set before the base class prints. The grid to print was handed
// over in FormShow, so the window must have been shown first.
void TfrmDetalleComprobantesRegistroComprasVentas::Imprimir()
{
    PrntDestDlgJw1->SetDestinations({pmScreen, pmPrinter, pmTxtFile, pmExcel, pmSelection});
    DsGrilla = FFuente;
    TfrmAncestroImpresionERP::Imprimir();
}
