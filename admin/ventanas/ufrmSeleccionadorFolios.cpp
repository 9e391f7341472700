/*
 * Offers the folio ranges returned by a query in a grid with check boxes and hands the accepted
 * one back through public fields. The caller sets the mode flags first, because Consultar builds
 * its query from them and fills the grid and FFilas side by side, row i of one describing row i of
 * the other. On accept, the check marks are joined to those rows and ElegirFolio decides whether
 * the choice stands. Showing the window clears the chosen range but not the list.
 */
#include "admin/ventanas/ufrmSeleccionadorFolios.h"

#include "gui/uKolvyMessageBox.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/DateTime.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmSeleccionadorFolios::TfrmSeleccionadorFolios(QWidget* aOwner, db::Connection* aConexion)
    : TfrmAncestroProcesoERP(aOwner), FConexion(aConexion)
{
    setObjectName(QStringLiteral("frmSeleccionadorFolios"));
    setWindowTitle(QStringLiteral("Folios a asignar"));
    FGrilla = new QTableWidget(this);
    FGrilla->setObjectName(QStringLiteral("grdFolios"));
    FGrilla->setColumnCount(6);
    FGrilla->setHorizontalHeaderLabels({QStringLiteral("Sel."), QStringLiteral("Tipo de documento"),
                                        QStringLiteral("Descripción"), QStringLiteral("Desde folio"),
                                        QStringLiteral("Hasta folio"), QStringLiteral("Fecha de vencimiento")});
    FGrilla->horizontalHeader()->setStretchLastSection(true);
    FGrilla->verticalHeader()->hide();
    FGrilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCentralWidget(FGrilla);
    resize(640, 320);
    SetModoEdit(true);
}

void TfrmSeleccionadorFolios::Consultar()
{
    FFilas.clear();
    FGrilla->setRowCount(0);
    // The flags are read at this moment, so changing one later has no effect on the rows until the
    // next call.
    const auto rs = FConexion->OpenRecordset(
        SentenciaFoliosDisponibles(EsVentas, AsignaFolioAutomaticamente, FolioModoCentralizado, ModuloRestaurante));
    // False only when both flags are true. Automatic assignment without centralised mode still
    // counts as downloaded, and then CANT_DISPONIBLES is read for each row; otherwise that field
    // is not asked for.
    const bool descargados = !(AsignaFolioAutomaticamente && FolioModoCentralizado);
    // A recordset that did not open is treated like an empty one: no rows, and CantidadFolios ends
    // at 0.
    for (; rs->IsOpen() && !rs->Eof(); rs->MoveNext()) {
        TFilaFolioDisponible f;
        f.FolioDesde = rs->FieldByName(QStringLiteral("FOLIO_DESDE")).Value().ToInt64();
        f.FolioHasta = rs->FieldByName(QStringLiteral("FOLIO_HASTA")).Value().ToInt64();
        f.XmlFolios = rs->FieldByName(QStringLiteral("XML_FOLIOS")).Value().ToString();
        f.IdFolio = rs->FieldByName(QStringLiteral("ID_FOLIO")).Value().ToInt();
        if (descargados)
            f.CantDisponibles = rs->FieldByName(QStringLiteral("CANT_DISPONIBLES")).Value().ToInt64();
        const Variant vto = rs->FieldByName(QStringLiteral("FECHA_VTO")).Value();
        const int fila = FGrilla->rowCount();
        FGrilla->insertRow(fila);
        auto* sel = new QTableWidgetItem;
        sel->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // The explicit state is what makes the box appear: a checkable item with no check state
        // draws none.
        sel->setCheckState(Qt::Unchecked);
        FGrilla->setItem(fila, 0, sel);
        FGrilla->setItem(
            fila, 1, new QTableWidgetItem(rs->FieldByName(QStringLiteral("T_DOC_DTE")).Value().ToString().trimmed()));
        FGrilla->setItem(
            fila, 2, new QTableWidgetItem(rs->FieldByName(QStringLiteral("DESC_DTE")).Value().ToString().trimmed()));
        FGrilla->setItem(fila, 3, new QTableWidgetItem(QString::number(f.FolioDesde)));
        FGrilla->setItem(fila, 4, new QTableWidgetItem(QString::number(f.FolioHasta)));
        FGrilla->setItem(fila, 5,
                         new QTableWidgetItem(vto.IsClear()
                                                  ? QString()
                                                  : FormatDateTime(QStringLiteral("dd/mm/yyyy"), vto.ToDateTime())));
        FFilas.push_back(f);
    }
    CantidadFolios = int(FFilas.size());
}

void TfrmSeleccionadorFolios::FormShow()
{
    TfrmAncestroProcesoERP::FormShow();
    // Cancelling leaves these fields alone, so after a cancelled showing the caller finds zeros
    // and an empty XmlFolio, not an earlier choice.
    FolioDesde = FolioHasta = 0;
    XmlFolio.clear();
    IdFolio = 0;
    for (QAction* a : {actImprimir, actActualizar, actSalir})
        a->setVisible(false);
    if (actConfigurarTeclas)
        actConfigurarTeclas->setVisible(false);
}

void TfrmSeleccionadorFolios::AceptarDatos()
{
    // The marks go on a copy, so a refused choice leaves FFilas as it was and the next attempt
    // reads the boxes afresh.
    std::vector<TFilaFolioDisponible> filas = FFilas;
    for (int i = 0; i < int(filas.size()) && i < FGrilla->rowCount(); ++i)
        filas[size_t(i)].Seleccionado = FGrilla->item(i, 0)->checkState() == Qt::Checked;
    const TFolioElegido elegido = ElegirFolio(filas, AsignaFolioAutomaticamente && FolioModoCentralizado);
    // A message means the choice was refused: the window stays open in edit mode and no result
    // field has been touched.
    if (!elegido.Mensaje.isEmpty()) {
        KolvyMessageBoxActiveForm(elegido.Mensaje, QStringLiteral("Atención"), 0x30);
        return;
    }
    FolioDesde = elegido.FolioDesde;
    FolioHasta = elegido.FolioHasta;
    XmlFolio = elegido.XmlFolio;
    IdFolio = elegido.IdFolio;
    SetModoEdit(false);
    SetModalResult(1);
    close();
}

void TfrmSeleccionadorFolios::CancelarDatos()
{
    SetModoEdit(false);
    SetModalResult(2);
    close();
}
