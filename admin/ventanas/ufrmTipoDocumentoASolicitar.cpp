#include "admin/ventanas/ufrmTipoDocumentoASolicitar.h"

#include "admin/ventanas/uAdminFoliosReglas.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

TfrmTipoDocumentoASolicitar::TfrmTipoDocumentoASolicitar(QWidget* aOwner, db::Connection* aConexion, bool aEmiteBoleta,
                                                         bool aModuloRestaurante)
    : TfrmAncestroProcesoERP(aOwner), FConexion(aConexion), FEmiteBoleta(aEmiteBoleta),
      FModuloRestaurante(aModuloRestaurante)
{
    setObjectName(QStringLiteral("frmTipoDocumentoASolicitar"));
    setWindowTitle(QStringLiteral("Solicitar folios a Central"));
    auto* panel = new QWidget(this);
    auto* forma = new QFormLayout(panel);
    FTipos = new QComboBox(panel);
    FTipos->setObjectName(QStringLiteral("cmbTipoDocumento"));
    FDescripcion = new QLabel(panel);
    forma->addRow(QStringLiteral("Tipo de documento:"), FTipos);
    forma->addRow(QString(), FDescripcion);
    setCentralWidget(panel);
    connect(FTipos, &QComboBox::currentIndexChanged, this, [this] {
        FDescripcion->setText(FTipos->currentData(Qt::UserRole + 1).toString());
        ActualizarAcciones();
    });
    SetModoEdit(true);
}

void TfrmTipoDocumentoASolicitar::FormShow()
{
    TfrmAncestroProcesoERP::FormShow();
    FTipos->clear();
    const auto rs = FConexion->OpenRecordset(SentenciaTiposASolicitar(FEmiteBoleta, FModuloRestaurante));
    for (; rs->IsOpen() && !rs->Eof(); rs->MoveNext()) {
        const QString codigo = rs->FieldByName(QStringLiteral("T_DOC_DTE")).Value().ToString().trimmed();
        const QString descripcion = rs->FieldByName(QStringLiteral("DESC_DTE")).Value().ToString().trimmed();
        FTipos->addItem(codigo + QStringLiteral(" - ") + descripcion, codigo);
        FTipos->setItemData(FTipos->count() - 1, descripcion, Qt::UserRole + 1);
    }
    if (FTipos->count() > 0)
        FTipos->setCurrentIndex(0);
    ActualizarAcciones();
}

void TfrmTipoDocumentoASolicitar::ActualizarAcciones()
{
    TfrmAncestroProcesoERP::ActualizarAcciones();
    if (FTipos)
        actAceptar->setEnabled(FTipos->currentIndex() >= 0);
}

void TfrmTipoDocumentoASolicitar::AceptarDatos()
{
    if (FTipos->currentIndex() < 0)
        return;
    CodTipoDte = FTipos->currentData().toString();
    SetModoEdit(false);
    SetModalResult(1);
    close();
}

void TfrmTipoDocumentoASolicitar::CancelarDatos()
{
    SetModoEdit(false);
    SetModalResult(2);
    close();
}
