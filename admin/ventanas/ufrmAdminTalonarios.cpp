#include "admin/ventanas/ufrmAdminTalonarios.h"

#include "admin/udmAdminFolios.h"
#include "admin/ventanas/ufrmAdminFolios.h"
#include "admin/ventanas/ufrmTipoDocumentoASolicitar.h"
#include "controls/UCWDBGridJw.h"
#include "controls/core/DatasetTableModel.h"
#include "controls/core/GroupedTableModel.h"
#include "foundation/UDulanException.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uHtmlHelp.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/rtl/Exceptions.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProcess>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int Si = 6;

// The grid's columns, in order, with their captions.
const std::pair<const char*, const char*> ColumnasLista[] = {
    {"Comprobante", "Documento"},          {"TalonarioCalc", "Talonario"},
    {"nro_desde", "Primer nro."},          {"nro_hasta", "Último nro."},
    {"proximo", "Próximo nro."},           {"FoliosObtenidos", "Folios obtenidos"},
    {"FECHA_VTO", "Fecha vencimiento"},    {"FECHA_AUT", "Fecha de autorización"},
    {"Modificar", "Consulta / Modificar"}, {"Eliminar", "Eliminar"},
};

}  // namespace

TfrmAdminTalonarios::TfrmAdminTalonarios(QWidget* aOwner, db::Connection* aConexion, const TConfigAdminFolios& aConfig)
    : TfrmAncestroImpresionERP(aOwner), FConexion(aConexion), FConfig(aConfig)
{
    setObjectName(QStringLiteral("frmAdminTalonarios"));
    EjecutarModal = [](TfrmAncestroInicialERP& f) { return f.showModal(); };
    IniciarPrograma = [](const QString& programa, const QStringList& argumentos) {
        return QProcess::startDetached(programa, argumentos);
    };
    FdmAdminTalonarios = std::make_unique<TdmAdminTalonarios>(aConexion);
    FdmAdminTalonarios->dstTalonarios.SetEnableBCD(false);
    FdsTalonarios = std::make_unique<TDataSource>(&FdmAdminTalonarios->dstTalonarios);

    auto* panel = new QWidget(this);
    auto* capa = new QVBoxLayout(panel);
    FGrupo = new QGroupBox(QStringLiteral("Visualizar folios"), panel);
    auto* capaGrupo = new QHBoxLayout(FGrupo);
    chkVigentes = new QCheckBox(QStringLiteral("Vigentes"), FGrupo);
    chkVigentes->setObjectName(QStringLiteral("chkVigentes"));
    chkTerminados = new QCheckBox(QStringLiteral("Terminados / vencidos"), FGrupo);
    chkTerminados->setObjectName(QStringLiteral("chkTerminados"));
    chkVigentes->setChecked(true);
    chkTerminados->setChecked(true);
    capaGrupo->addWidget(chkVigentes);
    capaGrupo->addWidget(chkTerminados);
    capaGrupo->addStretch();
    capa->addWidget(FGrupo);
    grdTalonarios = new TDBGridJw(panel);
    grdTalonarios->setObjectName(QStringLiteral("grdTalonarios"));
    grdTalonarios->SetReadOnly(true);
    grdTalonarios->CanInsert = false;
    grdTalonarios->CanDelete = false;
    grdTalonarios->SetDataSource(FdsTalonarios.get());
    capa->addWidget(grdTalonarios);
    setCentralWidget(panel);
    SetComponenteAImpremir(grdTalonarios);

    const auto accion = [this](const char* nombre, const QString& texto) {
        auto* a = new QAction(texto, this);
        a->setObjectName(QString::fromLatin1(nombre));
        BarraUtiles()->insertAction(actSalir, a);
        RegistrarAccion(a);
        return a;
    };
    actAgregarVentas = accion("actAgregarVentas", QStringLiteral("Agregar talonario ventas"));
    actAgregarCompras = accion("actAgregarCompras", QStringLiteral("Agregar talonario compras"));
    actSolicitarFolios = accion("actSolicitarFolios", QStringLiteral("Solicitar folios a Central"));
    actImportarXmls = accion("actImportarXmls", QStringLiteral("Importar xmls"));
    connect(actAgregarVentas, &QAction::triggered, this, [this] { AgregarTalonario(true); });
    connect(actAgregarCompras, &QAction::triggered, this, [this] { AgregarTalonario(false); });
    connect(actSolicitarFolios, &QAction::triggered, this, [this] { SolicitarFolios(); });
    connect(actImportarXmls, &QAction::triggered, this, [this] { ImportarXmls(); });
    connect(chkVigentes, &QCheckBox::toggled, this, [this] { AplicarFiltro(); });
    connect(chkTerminados, &QCheckBox::toggled, this, [this] { AplicarFiltro(); });
    connect(grdTalonarios, &QTableView::clicked, this, [this](const QModelIndex& i) { ClickCelda(i); });
    resize(1200, 520);
}

TfrmAdminTalonarios::~TfrmAdminTalonarios()
{
    if (grdTalonarios)
        grdTalonarios->SetDataSource(nullptr);
}

void TfrmAdminTalonarios::FormCreate()
{
    TfrmAncestroImpresionERP::FormCreate();
    SetTituloReporte(QStringLiteral("Administrador de folios"));
    SetHelpContext(AyudaTalonarios(ConfigModoVentas, FConfig).Contexto);
}

void TfrmAdminTalonarios::FormShow()
{
    TfrmAncestroImpresionERP::FormShow();
    actAgregarVentas->setVisible(ConfigModoVentas);
    actImportarXmls->setVisible(FConfig.AsignaFolioAutomaticamente && !FConfig.FolioModoCentralizado);
    actSolicitarFolios->setVisible(FConfig.FolioModoCentralizado);
    actSolicitarFolios->setEnabled(FConfig.FolioModoCentralizado);
    for (QAction* a : {actAceptar, actCancelar, actImprimir})
        a->setVisible(false);
    if (!ConfigModoVentas)
        chkTerminados->setText(QStringLiteral("Terminados"));
    Refrescar();
}

void TfrmAdminTalonarios::actAyudaExecute()
{
    const TAyudaTalonarios a = AyudaTalonarios(ConfigModoVentas, FConfig);
    HtmlHelpContext(a.Contexto, a.Archivo, this);
}

// Actualizar of the base form runs this step.
void TfrmAdminTalonarios::RefrescarDatos() { Refrescar(); }

void TfrmAdminTalonarios::Refrescar()
{
    ManagedLog().Write(ltStart, QStringLiteral("TfrmAdminTalonarios.Refrescar"));
    try {
        FdmAdminTalonarios->ConsultarTalonarios(ConfigModoVentas);
    } catch (const std::exception& e) {
        QString texto;
        TranslateExc(e, texto);
        ManagedLog().Write(ltAudit, QStringLiteral("TfrmAdminTalonarios.Refrescar: ") + texto);
        KolvyMessageBoxActiveForm(texto + QStringLiteral(" No se pudo realizar la acción solicitada."),
                                  QStringLiteral("Atención"), 0x30);
        return;
    }
    TDataSet& d = FdmAdminTalonarios->dstTalonarios;
    QStringList columnas;
    for (const auto& [campo, titulo] : ColumnasLista) {
        if (!ConfigModoVentas && QString::fromLatin1(campo) == u"FECHA_VTO")
            continue;
        if (TField* f = d.FindField(QString::fromLatin1(campo))) {
            f->SetDisplayLabel(QString::fromUtf8(titulo));
            columnas << f->FieldName();
        }
    }
    grdTalonarios->Modelo()->SetFieldNames(columnas);
    AplicarFiltro();
}

void TfrmAdminTalonarios::AplicarFiltro()
{
    TDataSet& d = FdmAdminTalonarios->dstTalonarios;
    if (!d.Active())
        return;
    const QString filtro = FiltroTalonarios(chkVigentes->isChecked(), chkTerminados->isChecked());
    d.SetFiltered(false);
    d.SetFilter(filtro);
    d.SetFiltered(!filtro.isEmpty());
    // The books stand grouped by their document type, ordered by book number inside; the first group is open.
    grdTalonarios->AgruparPor({QStringLiteral("Comprobante")});
    if (const TField* t = d.FindField(QStringLiteral("TalonarioCalc")))
        grdTalonarios->OrdenarPor({TOrdenCampo(t->FieldName())});
    grdTalonarios->ContraerGrupos();
    if (grdTalonarios->Agrupacion()->rowCount() > 0)
        grdTalonarios->Agrupacion()->SetExpandido(0, true);
    grdTalonarios->resizeColumnsToContents();
    d.First();
}

void TfrmAdminTalonarios::ClickCelda(const QModelIndex& aIndice)
{
    // A group row (a document type) opens nothing.
    if (grdTalonarios->TieneAgrupacion() && grdTalonarios->Agrupacion()->FilaFuente(aIndice.row()) < 0)
        return;
    const TField* f = grdTalonarios->Modelo()->FieldOfColumn(aIndice.column());
    if (!f)
        return;
    if (f->FieldName() == u"Modificar")
        ModificarTalonario();
    else if (f->FieldName() == u"Eliminar")
        EliminarTalonario();
}

int TfrmAdminTalonarios::AbrirEditor(bool aVentas, int aId)
{
    std::unique_ptr<TfrmAdminFolios> editor;
    try {
        if (aVentas)
            editor.reset(TfrmAncestroInicialERP::Crear<TfrmAdminFoliosVtas>(this, FConexion, FConfig, aId));
        else
            editor.reset(TfrmAncestroInicialERP::Crear<TfrmAdminFoliosCompras>(this, FConexion, FConfig, aId));
    } catch (const std::exception& e) {
        QString texto;
        TranslateExc(e, texto);
        ManagedLog().Write(ltAudit, QStringLiteral("TfrmAdminTalonarios.AbrirEditor: ") + texto);
        KolvyMessageBoxActiveForm(texto, QStringLiteral("Atención"), 0x30);
        return 2;
    }
    if (AlCrearEditor)
        AlCrearEditor(*editor);
    const int resultado = EjecutarModal(*editor);
    if (resultado == 1)
        Refrescar();
    return resultado;
}

void TfrmAdminTalonarios::ModificarTalonario()
{
    const TDataSet& d = FdmAdminTalonarios->dstTalonarios;
    if (!d.Active() || d.IsEmpty())
        return;
    AbrirEditor(d.FieldByName(QStringLiteral("Ventas"))->AsBoolean(), d.FieldByName(QStringLiteral("id"))->AsInteger());
}

void TfrmAdminTalonarios::AgregarTalonario(bool aVentas) { AbrirEditor(aVentas, 0); }

void TfrmAdminTalonarios::EliminarTalonario()
{
    const TDataSet& d = FdmAdminTalonarios->dstTalonarios;
    if (!d.Active() || d.IsEmpty())
        return;
    if (KolvyMessageBoxActiveForm(QStringLiteral("¿Está seguro que quiere eliminar el registro?"),
                                  QStringLiteral("Confirmar"), 0x24) != Si)
        return;
    const bool ventas = d.FieldByName(QStringLiteral("Ventas"))->AsBoolean();
    const int id = d.FieldByName(QStringLiteral("id"))->AsInteger();
    try {
        std::unique_ptr<TdmAdminFolios> dm;
        if (ventas)
            dm = std::make_unique<TdmAdminFoliosVtas>(FConexion);
        else
            dm = std::make_unique<TdmAdminFoliosCompras>(FConexion);
        dm->ModuloRestaurante = FConfig.ModuloRestaurante;
        dm->EliminarTalonario(id);
    } catch (const std::exception& e) {
        QString texto;
        TranslateExc(e, texto);
        KolvyMessageBoxActiveForm(texto, QStringLiteral("Atención"), 0x30);
    }
    Refrescar();
}

void TfrmAdminTalonarios::SolicitarFolios()
{
    QString tipo, origen;
    if (ConfigModoVentas) {
        std::unique_ptr<TfrmTipoDocumentoASolicitar> tipos(TfrmAncestroInicialERP::Crear<TfrmTipoDocumentoASolicitar>(
            this, FConexion, FConfig.EmiteBoleta, FConfig.ModuloRestaurante));
        if (EjecutarModal(*tipos) != 1 || tipos->CodTipoDte.isEmpty())
            return;
        tipo = tipos->CodTipoDte;
        origen = QStringLiteral("V");
    } else {
        if (KolvyMessageBoxActiveForm(
                QStringLiteral("Confirma el pedido de folios para guias de despacho a Casa central?."),
                QStringLiteral("Confirmar"), 0x24) != Si)
            return;
        tipo = QStringLiteral("52");
        origen = QStringLiteral("C");
    }
    try {
        SolicitarFoliosACentral(*FConexion, tipo, origen);
    } catch (const Exception& e) {
        KolvyMessageBoxActiveForm(e.Message(), QStringLiteral("Atención"), 0x30);
        return;
    }
    KolvyMessageBoxActiveForm(QStringLiteral("Solicitud realizada exitosamente."), QStringLiteral("Información"), 0x40);
}

void TfrmAdminTalonarios::ImportarXmls()
{
    const QString programa = FConfig.ProgramaImportacion;
    if (programa.isEmpty() || !QFileInfo(programa).isExecutable()) {
        KolvyMessageBoxActiveForm(
            QStringLiteral("La instalación no tiene el programa de importación de folios (%1): no es posible importar "
                           "los archivos de folios.")
                .arg(RegValueProgramaImportacionFolios),
            QStringLiteral("Atención"), 0x30);
        return;
    }
    const QStringList argumentos = ArgumentosImportacion(FConfig.Usuario, FConfig.Empresa);
    ManagedLog().Write(ltAudit, QStringLiteral("TfrmAdminTalonarios.ImportarXmls: ") + programa);
    if (!IniciarPrograma(programa, argumentos))
        KolvyMessageBoxActiveForm(
            QStringLiteral("No se pudo iniciar el programa de importación de folios %1.").arg(programa),
            QStringLiteral("Atención"), 0x30);
}
