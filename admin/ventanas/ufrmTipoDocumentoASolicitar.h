#pragma once
// "Solicitar folios a Central": the document type of a head-office request of folios. OK (enabled when a type is
// shown) closes with modal result 1 and the type's code in CodTipoDte.

#include "forms/uFrmAncestroProcesoERP.h"

class QComboBox;
class QLabel;

namespace db {
class Connection;
}

class TfrmTipoDocumentoASolicitar : public TfrmAncestroProcesoERP {
    Q_OBJECT
public:
    // The connection is borrowed.
    TfrmTipoDocumentoASolicitar(QWidget* aOwner, db::Connection* aConexion, bool aEmiteBoleta, bool aModuloRestaurante);

    QString CodTipoDte;
    QComboBox* Tipos() const { return FTipos; }

    void ActualizarAcciones() override;

protected:
    void FormShow() override;
    void AceptarDatos() override;
    void CancelarDatos() override;

private:
    db::Connection* FConexion;
    bool FEmiteBoleta;
    bool FModuloRestaurante;
    QComboBox* FTipos;
    QLabel* FDescripcion;
};
