#pragma once
// The program's main window as the start-up creates it. This is the minimal window of the class the main-window
// work replaces: a process form (theme, menu and toolbar, status bar with the session's user, company, installation
// and the version label), the application's main form (its hooks, see the form framework), showing the
// application's title, keeping its position, and in the single-process modes opening a stand-in that tells which
// process would run.

#include "forms/uFrmAncestroProcesoERP.h"

#include <QString>

class QLabel;
class TAdministraVentanas;

// What each single-process menu number opens ("" for a number that is not a single-process mode).
QString ProcesoSecundarioDeMenu(const QString& IdMenu);
// The daily summary waits for the receipt stage: stage "P" before 1 January 2021 only shows the notice.
bool ResumenDiarioEnVigencia(const QString& EtapaBoleta, const QString& HoyAAAAMMDD);
inline const QString MensajeResumenSinVigencia =
    QStringLiteral("Este proceso entra en vigencia a partir del 01 de Enero del 2021");

class TfrmOvalin : public TfrmAncestroProcesoERP {
    Q_OBJECT
public:
    explicit TfrmOvalin(QWidget* parent = nullptr);
    ~TfrmOvalin() override;

    // The unattended on-line automation runs in this window (not yet: always False).
    bool PuedoEjecutarAutomatizacionOnLine() const { return false; }
    // Runs the single process of the logon's menu number, modally.
    void EjecutarProcesoSecundario();

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    TAdministraVentanas* FVentanas = nullptr;
    QLabel* FlblTitulo = nullptr;
    bool FUbicada = false;
};

// The main window of the process (nullptr until the start-up creates it).
TfrmOvalin* frmOvalin();
TfrmOvalin& CrearFrmOvalin();
void LiberarFrmOvalin();
