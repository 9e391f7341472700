// The process form: the base form with the menu bar, the toolbar "Utiles", the status bar, the standard actions and
// their sequences (Aceptar, Cancelar, Nuevo, Editar, Eliminar, navigation, Salir), enabled by
// `HabilitacionAcciones`, and the bars' layout kept in Toolbar.ini. A failed write of that layout is shown and logged
// and the window closes all the same.
#pragma once

#include "forms/uFrmAncestroInicialERP.h"
#include "forms/uFrmAncestroProcesoReglas.h"
#include "forms/uQxKeyboard.h"

#include <functional>

class QAction;
class QLabel;
class QToolBar;

class TfrmAncestroProcesoERP : public TfrmAncestroInicialERP {
    Q_OBJECT
public:
    explicit TfrmAncestroProcesoERP(QWidget* aOwner = nullptr);

    QAction *actAceptar, *actCancelar, *actNuevo, *actEditar, *actEliminar, *actBuscar, *actFirst, *actPrior, *actNext,
        *actLast, *actImprimir, *actActualizar, *actSalir;
    QToolBar* BarraUtiles() const { return FUtiles; }
    QLabel* PanelEstado(int aIndice) const { return FPaneles[aIndice]; }
    // The status bar's panels: the session's user, company and installation and the program's version label, each
    // a sixth of the form's width.
    void MostrarDatosBarraEstado();

    // The bars' layout file (Toolbar.ini of the form's settings folder).
    QString ArchivoBarras;
    TConfigTeclado ConfigTeclado;
    // The user's keyboard setting (the system-information service's "MostrarTeclado"); replaceable in tests.
    std::function<bool()> TecladoConfigurado;
    void GrabarConfiguracionBarras();  // raises on failure
    bool RestaurarEstadoBarras();

    bool EnModoEdicion() const { return ::EnModoEdicion(FModoEdit, Maestro()); }
    bool DatosAplicados() const { return FDatosAplicados; }
    int ProfundidadEspera() const { return FEspera; }
    void SetModoEdit(bool aModo) { FModoEdit = aModo; }

    // The update pass: every standard action's enabled state.
    void ActualizarAcciones() override;
    // Salir: in edit mode asks first; false when the form stays open.
    bool Salir();
    // The sequences as the actions run them (focus check, busy cursor); a failing hook propagates to the caller.
    // The actions themselves show the failure instead, so no exception reaches the event loop.
    void Aceptar();
    void Cancelar();

    bool PuedeCerrarConEscape() override { return Salir(); }
    // Salir, Aceptar, Cancelar, Actualizar, Nuevo, Eliminar, Imprimir and Configurar teclas, those visible.
    QString TextoAccionesBase() override;
    // The dialog, then the status bar again.
    void AbrirConfiguracionTeclas(bool aMostrarRestaurarSistema) override;
    void CerrarConEscape() override {}

protected:
    virtual TEstadoMaestro Maestro() const { return {}; }
    virtual void AntesDeAceptar() {}
    virtual void AceptarDatos() {}
    virtual void DespuesDeAceptar() {}
    virtual void CancelarDatos() {}
    virtual void IrAlPrimero() {}
    virtual void IrAlUltimo() {}
    // The focused control lets the focus go (its text is acceptable).
    virtual bool FocoPuedeSalir();
    void FormShow() override;
    // The base form's theme, then the menu bar as main menu, the toolbar and the status bar.
    void AplicarEstiloAlMostrar() override;
    void closeEvent(QCloseEvent* aEvento) override;

private:
    bool UsaConfigTeclado();
    bool FTecladoLeido = false;
    bool FTecladoActivo = false;
    // Runs a step under the busy cursor when the focused control lets the focus go.
    template <class F> void Ejecutar(F aPaso);
    void EjecutarAccion(const std::function<void()>& aPaso);
    QToolBar* FUtiles = nullptr;
    QLabel* FPaneles[4] = {};
    bool FModoEdit = false;
    bool FDatosAplicados = false;
    int FEspera = 0;
};
