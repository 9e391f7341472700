#pragma once
// "Selección de sucursales": the modal branch picker of the consumption report, the consolidated books and the
// sales registry. The branches come from the caller: a book data module (`TdmLibro::CargarSucursales`, when given,
// at creation) and/or a query dataset of the caller (`DstConsultas`, listed with the whole SUCURSAL table when the
// window shows). The preselected numbers are ticked (all rows when none is given). OK (F10) takes the ticked numbers,
// trimmed and in grid order, into `SucursalesSeleccionadas` and closes with modal result 1; with none ticked it
// says "Debe seleccionar al menos 1 sucursal" and stays. Cancel (Escape) closes with modal result 2 and changes
// nothing.
//
//     auto* w = TfrmAncestroInicialERP::Crear<TfrmSeleccionadorSucursales>(padre, nullptr, "3,7", false);
//     std::unique_ptr<TfrmSeleccionadorSucursales> picker(w);
//     picker->DstConsultas = &miConsulta;  // a TCustomADODataSet on the company connection (it is closed first)
//     if (picker->showModal() == 1) texto = picker->SucursalesSeleccionadas().join(u',');

#include "books/ventanas/uSeleccionadorSucursalesReglas.h"
#include "forms/uFrmAncestroProcesoERP.h"

#include <QStringList>

#include <vector>

class QAction;
class QTableWidget;
class TCustomADODataSet;
class TdmLibro;

class TfrmSeleccionadorSucursales : public TfrmAncestroProcesoERP {
    Q_OBJECT
public:
    // dmLibro may be nullptr (the caller then sets DstConsultas); both are borrowed.
    TfrmSeleccionadorSucursales(QWidget* Owner, TdmLibro* dmLibro, const QString& SucursalesSeleccionadas,
                                bool AFiltraSucursalesSinRutOFecha);

    // The caller's query dataset; when set, the window lists the branches with it as it shows.
    TCustomADODataSet* DstConsultas = nullptr;

    // Before OK: the preselection; after OK: the chosen branch numbers, trimmed, in grid order.
    const QStringList& SucursalesSeleccionadas() const { return FSucursalesSeleccionadas; }

    // The grid's rows with their ticks as they stand.
    std::vector<TFilaSucursal> Filas() const;
    QTableWidget* Grilla() const { return cxSucursales; }

    QAction* actSeleccionarTodos = nullptr;
    QAction* actDeseleccionarTodos = nullptr;

    void ActAceptarExecute(QObject* Sender) override;
    bool UsarIconosGrandes() override { return false; }
    // Escape cancels.
    bool PuedeCerrarConEscape() override;

protected:
    QString SufijoConfigForm() const override { return QStringLiteral("_1"); }
    void FormCreate() override;
    void FormShow() override;
    void CancelarDatos() override;
    bool AceptarHabilitado() override { return true; }
    bool CancelarHabilitado() override { return true; }

private:
    void AgregarFilas(const std::vector<TFilaSucursal>& Filas);
    void MarcarTodas(bool Marcar);
    TdmLibro* FdmLibro;
    bool FFiltraSucursalesSinRutOFecha;
    QStringList FSucursalesSeleccionadas;
    QTableWidget* cxSucursales;
};
