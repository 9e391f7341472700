#pragma once
// The panels that host one Enter-driven grid (TDxDbgridJW) each. TDxDbGridContainerQx gives every column title a
// pop-up menu of summaries ("Cabecera Grupo", "Pie Grupo", "Pie Grilla" with "Suma", "Mínimo", "Máximo",
// "Promedio", "Conteo" and "Ninguno"); the grid's summaries are shown in a footer row under it. This program's
// grids are never grouped, so the two group sub-menus stay disabled. TDxDbGridContainerToolbarQx adds the six
// dataset actions and their toolbar (the grid container's, uGridContainerQx.h); its delete removes the selected
// rows from the last one up, and a row the dataset refuses to delete is reported and stops the deletion.

#include "controls/uGridContainerQx.h"
#include "platform/dataset/Fields.h"

#include <QFrame>
#include <QMap>
#include <memory>

class QMenu;
class QVBoxLayout;
class TDxDbgridJW;
class TPieGrilla;

enum TLugarResumen { lrCabeceraGrupo, lrPieGrupo, lrPieGrilla };
// The position of the item in its sub-menu (5 is the separator).
enum TClaseResumen { crSuma = 0, crMinimo = 1, crMaximo = 2, crPromedio = 3, crConteo = 4, crNinguno = 6 };

bool EsCampoNumericoResumen(TFieldType aTipo);
bool EsCampoFechaResumen(TFieldType aTipo);
// Whether a kind of summary is offered for a column's field at a place.
bool ResumenHabilitado(TLugarResumen aLugar, TClaseResumen aClase, TFieldType aTipo, bool aRequerido, bool aHayDatos);
// Whether a sub-menu is enabled: the group ones only on a grouped grid, the footers not for a grouping column.
bool SubmenuResumenHabilitado(TLugarResumen aLugar, bool aAgrupada, bool aColumnaAgrupadora);
// The footer text of a summary: "Sum ", "Mín ", "Máx ", "Prom ", "Cant " and the value, numbers in the field's
// display format or "#########.##;-#########.##", counts in " ########0". aTextoFecha: the text of a date value.
QString TextoPieResumen(TClaseResumen aClase, double aValor, const QString& aFormatoCampo,
                        const QString& aTextoFecha = QString());

class TDxDbGridContainerQx : public QFrame {
    Q_OBJECT
public:
    explicit TDxDbGridContainerQx(QWidget* parent = nullptr);
    ~TDxDbGridContainerQx() override;

    // Places a grid in the container: a second grid, and a grid of another class, are refused (Exception).
    void InsertarGrilla(QWidget* aControl);
    TDxDbgridJW* Grid() const;
    virtual void SetGridProperties(TDxDbgridJW* aGrid);

    QColor ColorInterlineado;
    QMenu* PMnuSummary() const { return FPMnuSummary; }
    QMenu* PMnuGrilla() const { return FPMnuGrilla; }
    QMenu* Submenu(TLugarResumen aLugar) const { return FSubmenus[aLugar]; }
    // Prepares the summary menu for a column (its items carry the column).
    void PrepararMenuResumen(int aColumna);
    // Chooses an item of a sub-menu for the prepared column.
    void ElegirResumen(TLugarResumen aLugar, TClaseResumen aClase);
    // The footer summary of a column (crNinguno when none) and the footer's text of it.
    TClaseResumen ResumenPie(int aColumna) const { return FPie.value(aColumna, crNinguno); }
    QString TextoPie(int aColumna) const;
    QWidget* Pie() const;

protected:
    virtual QString TextoGrillaAjena() const;
    QVBoxLayout* Caja() const;

private:
    void RecalcularPie();
    QMenu* FPMnuSummary;
    QMenu* FPMnuGrilla;
    QMenu* FSubmenus[3];
    TPieGrilla* FPieGrilla;
    int FColumnaMenu = -1;
    QMap<int, TClaseResumen> FPie;
};

class TDxDbGridContainerToolbarQx : public TDxDbGridContainerQx {
    Q_OBJECT
public:
    explicit TDxDbGridContainerToolbarQx(QWidget* parent = nullptr);
    ~TDxDbGridContainerToolbarQx() override;

    TAccionesGrilla& Acciones() const { return *FAcciones; }
    QToolBar* Toolbar() const;
    void SetGridProperties(TDxDbgridJW* aGrid) override;
    TAccionesGrilla::TNotifyEvent& OnDeleteRows() { return FAcciones->OnDeleteRows; }
    // Deletes the selected rows (or the focused one), from the last up.
    void EliminarSeleccionadas();

protected:
    QString TextoGrillaAjena() const override;

private:
    std::unique_ptr<TDataSource> FDatasource;
    std::unique_ptr<TAccionesGrilla> FAcciones;
};
