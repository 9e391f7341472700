#pragma once
// The panels that host one Enter-driven grid (TDxDbgridJW) each. TDxDbGridContainerQx gives every column title a
// pop-up menu of summaries ("Cabecera Grupo", "Pie Grupo", "Pie Grilla" with "Suma", "Mínimo", "Máximo",
// "Promedio", "Conteo" and "Ninguno"); the summaries go to the grid (its footer under it, its group footers, its
// group rows). The two group sub-menus are enabled while the grid is grouped (TDBGridJw::AgruparPor). TDxDbGridContainerToolbarQx adds the six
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
    // The summary of a column at a place (crNinguno when none); the footer's one, and the footer's text of it.
    TClaseResumen Resumen(TLugarResumen aLugar, int aColumna) const
    {
        return FResumenes[aLugar].value(aColumna, crNinguno);
    }
    TClaseResumen ResumenPie(int aColumna) const { return Resumen(lrPieGrilla, aColumna); }
    QString TextoPie(int aColumna) const;
    // The grid's footer (nullptr without a grid).
    QWidget* Pie() const;

protected:
    virtual QString TextoGrillaAjena() const;
    QVBoxLayout* Caja() const;

private:
    QMenu* FPMnuSummary;
    QMenu* FPMnuGrilla;
    QMenu* FSubmenus[3];
    int FColumnaMenu = -1;
    QMap<int, TClaseResumen> FResumenes[3];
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
