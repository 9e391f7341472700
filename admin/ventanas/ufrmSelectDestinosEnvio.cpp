/*
 * Asks what to do with the selected documents and lets the print destination of each book be
 * edited in a grid. The radio button's id becomes a TDestinoEnvio through DestinoEnvioDeOpcion,
 * while the grid works directly on the data module's list through FModelo and a proxy that
 * restricts editing. Grid changes therefore live outside the window, and closing only settles the
 * row still being edited.
 */
#include "admin/ventanas/ufrmSelectDestinosEnvio.h"

#include "admin/udmOvln.h"
#include "controls/core/DatasetTableModel.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

// Index 2 has no case of its own and falls to the default, as does the -1 that checkedId gives
// when no button is checked; both yield tdeCliente.
TDestinoEnvio DestinoEnvioDeOpcion(int Indice)
{
    switch (Indice) {
    case 0:
        return tdeImpresion;
    case 1:
        return tdeMail;
    case 3:
        return tdeTalonario;
    default:
        return tdeCliente;
    }
}

namespace {

// Only the Destino column can be edited.
class SoloDestino : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = QIdentityProxyModel::flags(i);
        // The cast is unchecked, so the source must be a DatasetTableModel. An identity proxy
        // keeps column positions, which is why i.column() can be looked up in the source: columns
        // 0 and 1 lose the editable flag, and 2 keeps what the source grants.
        const auto* m = static_cast<const DatasetTableModel*>(sourceModel());
        const TField* campo = m->FieldOfColumn(i.column());
        if (!campo || campo->FieldName().compare(QLatin1String("Destino"), Qt::CaseInsensitive) != 0)
            f &= ~Qt::ItemIsEditable;
        return f;
    }
};

}  // namespace

TfrmSelectDestinosEnvio::TfrmSelectDestinosEnvio(QWidget* aOwner, TdmOvln& dm)
    : TfrmAncestroImpresionERP(aOwner), FDm(dm)
{
    setObjectName(QStringLiteral("frmSelectDestinosEnvio"));
    setWindowTitle(QStringLiteral("Enviar a: Selección de destinos"));
    auto central = new QWidget(this);
    auto layout = new QVBoxLayout(central);
    auto grupo = new QGroupBox(QStringLiteral(" ¿Qué desea hacer con los documentos seleccionados? "), central);
    grupo->setObjectName(QStringLiteral("rgDestino"));
    auto lg = new QVBoxLayout(grupo);
    FGrupo = new QButtonGroup(this);
    // The position of each text becomes its button id, so this order must match the cases of
    // DestinoEnvioDeOpcion: the fourth text has id 3 and gives tdeTalonario.
    const char* textos[] = {"&Imprimirlos", "&Enviarlos por correo electrónico", "Según lo indicado para cada c&liente",
                            "Según lo indicado para &talonario"};
    for (int i = 0; i < 4; ++i) {
        FOpciones[i] = new QRadioButton(QString::fromUtf8(textos[i]), grupo);
        FGrupo->addButton(FOpciones[i], i);
        lg->addWidget(FOpciones[i]);
    }
    FOpciones[2]->setChecked(true);
    layout->addWidget(grupo);
    auto destinos = new QGroupBox(QStringLiteral(" Destinos de impresión "), central);
    auto ld = new QVBoxLayout(destinos);
    FModelo = new DatasetTableModel(this);
    // Needed along with the proxy, which can only take the editable flag away, not add it.
    FModelo->Editable = true;
    FModelo->SetFieldNames({QStringLiteral("Talonario"), QStringLiteral("Descrip"), QStringLiteral("Destino")});
    FModelo->SetDataSource(&FDm.dsmTalonario);
    auto proxy = new SoloDestino(this);
    proxy->setSourceModel(FModelo);
    FGrilla = new QTableView(destinos);
    FGrilla->setObjectName(QStringLiteral("grdDestinos"));
    FGrilla->setModel(proxy);
    FGrilla->verticalHeader()->hide();
    FGrilla->horizontalHeader()->setStretchLastSection(true);
    ld->addWidget(FGrilla);
    layout->addWidget(destinos, 1);
    setCentralWidget(central);
    resize(520, 420);
    SetModoEdit(true);
}

TDestinoEnvio TfrmSelectDestinosEnvio::GetDestinoEnvio() const { return DestinoEnvioDeOpcion(FGrupo->checkedId()); }

void TfrmSelectDestinosEnvio::FormShow()
{
    TfrmAncestroImpresionERP::FormShow();
    OcultarAccionesABM();
    OcultarNavegacion();
    OcultarAccionesTeclado();
    OcultarPopUp();
    // Done after the hiding calls, so these two end up visible whatever those calls hid.
    actAceptar->setVisible(true);
    actCancelar->setVisible(true);
    // Runs on every showing, before the user can edit a row.
    FDm.CargarDestinosImpresionTalonarios();
    FModelo->setHeaderData(0, Qt::Horizontal, QStringLiteral("Talonario"));
    FModelo->setHeaderData(1, Qt::Horizontal, QStringLiteral("Tipo comp."));
    FModelo->setHeaderData(2, Qt::Horizontal, QStringLiteral("Destino"));
}

void TfrmSelectDestinosEnvio::AceptarDatos()
{
    // An edit still open reaches the data module's list.
    if (FDm.mdstTalonario.State() == dsEdit)
        FDm.mdstTalonario.Post();
    SetModoEdit(false);
    SetModalResult(1);
    close();
}

void TfrmSelectDestinosEnvio::CancelarDatos()
{
    // Drops only the edit in progress; rows already posted keep their new destination even though
    // the window is cancelled.
    if (FDm.mdstTalonario.State() == dsEdit)
        FDm.mdstTalonario.Cancel();
    SetModoEdit(false);
    SetModalResult(2);
    close();
}
