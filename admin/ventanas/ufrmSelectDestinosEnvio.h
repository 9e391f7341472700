#pragma once
// "Enviar a: Selección de destinos": what to do with the selected accepted documents or receipts (print them, mail
// them, as each customer says, as each book says) and the print destination of each document book on the way. The
// books are the main data module's memory list, refreshed when the window shows; the edited destinations stay
// there for the run.

#include "admin/uDTEComprobantesCLI.h"
#include "printing/ventanas/ufrmAncestroImpresionERP.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;
class QTableView;
class DatasetTableModel;
class TdmOvln;

// The chosen item's destination: the first tdeImpresion, then tdeMail, tdeCliente, tdeTalonario.
TDestinoEnvio DestinoEnvioDeOpcion(int Indice);

class TfrmSelectDestinosEnvio : public TfrmAncestroImpresionERP {
    Q_OBJECT
public:
    TfrmSelectDestinosEnvio(QWidget* aOwner, TdmOvln& dm);

    TDestinoEnvio GetDestinoEnvio() const;
    QRadioButton* Opcion(int Indice) const { return FOpciones[Indice]; }
    QTableView* Grilla() const { return FGrilla; }
    DatasetTableModel* Modelo() const { return FModelo; }

protected:
    void FormShow() override;
    bool AceptarHabilitado() override { return true; }
    bool CancelarHabilitado() override { return true; }
    void AceptarDatos() override;
    void CancelarDatos() override;

private:
    TdmOvln& FDm;
    QButtonGroup* FGrupo;
    QRadioButton* FOpciones[4];
    QTableView* FGrilla;
    DatasetTableModel* FModelo;
};
