#pragma once
// The chooser window "Enviar a": one line per destination (icon and caption with its letter) above the "&Cancelar"
// button, which Escape presses. Each destination makes the window 40 pixels taller. On showing, the last destination
// saved for the user and window is selected when listed, else the first one; the list takes the focus. A choice is
// saved, then handed to the chooser's procedure.

#include "printing/ventanas/UDestinosExportacionPersistance.h"
#include "printing/ventanas/UMenuDestinosExportacion.h"

#include <QDialog>
#include <memory>

class QPushButton;
class QFrame;

class TFrmDestinosExportacion : public QDialog {
    Q_OBJECT
public:
    // Client area of the window without destinations.
    static constexpr int AnchoBase = 394;
    static constexpr int AltoBase = 112;
    static constexpr int AltoDestino = 40;

    TFrmDestinosExportacion(QWidget* aOwner, TDestinoDeExportacionProcedure aDestinoDeExportacionProcedure);
    ~TFrmDestinosExportacion() override;

    void AddDestino(TDestinoExportacion aTipoDestino);
    void SetWrkDir(const QString& aValue) { FPersistencia.SetWrkDir(aValue); }
    void SetUserName(const QString& aValue) { FPersistencia.SetUserName(aValue); }
    void SetProcessFormName(const QString& aValue) { FPersistencia.SetProcessFormName(aValue); }

    TMenuDestinosExportacion& Menu() const { return *FMenuDestinosExportacion; }
    QPushButton* BtnCancelar() const { return FBtnCancelar; }
    // Selects the saved or the first destination and focuses the list (run when the window is shown).
    void FormShow();

protected:
    void showEvent(QShowEvent* aEvento) override;

private:
    void DoSelectedItemProcedure(TDestinoExportacion aDestino);

    std::unique_ptr<TMenuDestinosExportacion> FMenuDestinosExportacion;
    TDestinosExportacionPersistance FPersistencia;
    TDestinoDeExportacionProcedure FDestinoDeExportacionProcedure;
    QWidget* FPanelListaDestinos = nullptr;
    QPushButton* FBtnCancelar = nullptr;
    bool FMostrada = false;
};
