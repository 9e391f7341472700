#pragma once
// "Folios a asignar": the chooser of a downloaded range (FOLIO_DESCARGADO) or, with automatic assignment from the
// head office, of a head-office range (FOLIO_A_UTILIZAR), for the book editor's "Asignar folio...". Exactly one
// checked row is taken; OK closes with modal result 1.

#include "admin/ventanas/uAdminFoliosReglas.h"
#include "forms/uFrmAncestroProcesoERP.h"

class QTableWidget;

namespace db {
class Connection;
}

class TfrmSeleccionadorFolios : public TfrmAncestroProcesoERP {
    Q_OBJECT
public:
    // The connection is borrowed.
    TfrmSeleccionadorFolios(QWidget* aOwner, db::Connection* aConexion);

    bool EsVentas = true;
    bool AsignaFolioAutomaticamente = false;
    bool FolioModoCentralizado = false;
    bool ModuloRestaurante = false;

    // Results: the rows listed and the chosen range.
    int CantidadFolios = 0;
    qint64 FolioDesde = 0;
    qint64 FolioHasta = 0;
    QString XmlFolio;
    int IdFolio = 0;

    // Reads the ranges (company connection, closed after reading) into the grid.
    void Consultar();
    QTableWidget* Grilla() const { return FGrilla; }

protected:
    void FormShow() override;
    void AceptarDatos() override;
    void CancelarDatos() override;

private:
    db::Connection* FConexion;
    QTableWidget* FGrilla;
    std::vector<TFilaFolioDisponible> FFilas;
};
