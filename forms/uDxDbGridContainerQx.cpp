#include "forms/uDxDbGridContainerQx.h"

#include "controls/UdxDBGRidJW.h"
#include "controls/uPieGrillaJw.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

// --- Rules ------------------------------------------------------------------------------------------------------

bool EsCampoNumericoResumen(TFieldType aTipo)
{
    switch (aTipo) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
        return true;
    default:
        return false;
    }
}

bool EsCampoFechaResumen(TFieldType aTipo) { return aTipo == ftDate || aTipo == ftTime || aTipo == ftDateTime; }

bool ResumenHabilitado(TLugarResumen aLugar, TClaseResumen aClase, TFieldType aTipo, bool aRequerido, bool aHayDatos)
{
    switch (aClase) {
    case crSuma:
    case crPromedio:
        return EsCampoNumericoResumen(aTipo);
    case crMinimo:
    case crMaximo:
        return EsCampoNumericoResumen(aTipo) || (EsCampoFechaResumen(aTipo) && (aLugar == lrPieGrilla || aRequerido));
    case crConteo:
        return aHayDatos;
    case crNinguno:
        return true;
    }
    return false;
}

bool SubmenuResumenHabilitado(TLugarResumen aLugar, bool aAgrupada, bool aColumnaAgrupadora)
{
    if (aLugar != lrPieGrilla && !aAgrupada)
        return false;
    return aLugar == lrCabeceraGrupo || !aColumnaAgrupadora;
}

QString TextoPieResumen(TClaseResumen aClase, double aValor, const QString& aFormatoCampo, const QString& aTextoFecha)
{
    static const char* const prefijos[] = {"Sum ", "Mín ", "Máx ", "Prom ", "Cant "};
    if (aClase == crNinguno || int(aClase) > 4)
        return QString();
    const QString prefijo = QString::fromUtf8(prefijos[aClase]);
    if (aClase == crConteo)
        return prefijo + FormatFloat(QStringLiteral(" ########0"), aValor);
    if (!aTextoFecha.isEmpty())
        return prefijo + aTextoFecha;
    const QString formato = aFormatoCampo.isEmpty() ? QStringLiteral("#########.##;-#########.##") : aFormatoCampo;
    return prefijo + FormatFloat(formato, aValor);
}

// --- The container with summaries -------------------------------------------------------------------------------

TDxDbGridContainerQx::TDxDbGridContainerQx(QWidget* parent) : QFrame(parent), ColorInterlineado(Qt::white)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    auto caja = new QVBoxLayout(this);
    caja->setContentsMargins(1, 1, 1, 1);
    caja->setSpacing(0);
    caja->addStretch();

    FPMnuSummary = new QMenu(this);
    FPMnuSummary->setObjectName(QStringLiteral("PMnuSummary"));
    FPMnuGrilla = new QMenu(this);
    FPMnuGrilla->setObjectName(QStringLiteral("PMnuGrilla"));
    const char* const lugares[] = {"Cabecera Grupo", "Pie Grupo", "Pie Grilla"};
    const char* const clases[] = {"Suma", "Mínimo", "Máximo", "Promedio", "Conteo"};
    for (int l = 0; l < 3; ++l) {
        QMenu* sub = FPMnuSummary->addMenu(QString::fromUtf8(lugares[l]));
        auto grupo = new QActionGroup(sub);
        for (int k = 0; k < 5; ++k) {
            QAction* a = sub->addAction(QString::fromUtf8(clases[k]));
            a->setCheckable(true);
            grupo->addAction(a);
            connect(a, &QAction::triggered, this, [this, l, k] { ElegirResumen(TLugarResumen(l), TClaseResumen(k)); });
        }
        sub->addSeparator();
        QAction* ninguno = sub->addAction(QStringLiteral("Ninguno"));
        ninguno->setCheckable(true);
        grupo->addAction(ninguno);
        connect(ninguno, &QAction::triggered, this, [this, l] { ElegirResumen(TLugarResumen(l), crNinguno); });
        FSubmenus[l] = sub;
    }
}

TDxDbGridContainerQx::~TDxDbGridContainerQx()
{
    // No footer work while the grid goes with the panel.
    if (TDxDbgridJW* g = Grid())
        disconnect(g->Modelo(), nullptr, this, nullptr);
}

QWidget* TDxDbGridContainerQx::Pie() const { return Grid() ? Grid()->Pie() : nullptr; }

QVBoxLayout* TDxDbGridContainerQx::Caja() const { return static_cast<QVBoxLayout*>(layout()); }

QString TDxDbGridContainerQx::TextoGrillaAjena() const
{
    return QStringLiteral("Lo siento, el componente TDxDbGridContainerQx sólo funciona con grillas TDxDBGrid");
}

TDxDbgridJW* TDxDbGridContainerQx::Grid() const
{
    for (QObject* o : children())
        if (auto g = qobject_cast<TDxDbgridJW*>(o))
            return g;
    return nullptr;
}

void TDxDbGridContainerQx::InsertarGrilla(QWidget* aControl)
{
    auto grid = qobject_cast<TDxDbgridJW*>(aControl);
    if (Grid() && (!grid || Grid() != grid) && qobject_cast<QAbstractItemView*>(aControl))
        throw Exception(QStringLiteral("No puede haber más de una grilla en un ") +
                        QString::fromLatin1(metaObject()->className()));
    if (!grid)
        throw Exception(TextoGrillaAjena());
    grid->setParent(this);
    SetGridProperties(grid);
}

void TDxDbGridContainerQx::SetGridProperties(TDxDbgridJW* aGrid)
{
    if (!aGrid)
        return;
    if (Caja()->indexOf(aGrid) < 0) {
        delete Caja()->takeAt(0);
        Caja()->insertWidget(0, aGrid, 1);
    }
    aGrid->show();
    // The grid's own footer (under it in this panel) shows the summaries.
    aGrid->Agrupacion();
    aGrid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(aGrid->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this, aGrid](const QPoint& p) {
        const int columna = aGrid->horizontalHeader()->logicalIndexAt(p);
        if (columna < 0)
            return;
        PrepararMenuResumen(columna);
        FPMnuSummary->popup(aGrid->horizontalHeader()->mapToGlobal(p));
    });
    // The rows' menu is the grid's popup: the window's set-up puts its separators in.
    aGrid->SetPopupMenu(FPMnuGrilla);
}

void TDxDbGridContainerQx::PrepararMenuResumen(int aColumna)
{
    FColumnaMenu = aColumna;
    TDxDbgridJW* grid = Grid();
    TField* campo = grid ? grid->Modelo()->FieldOfColumn(aColumna) : nullptr;
    TDataSet* ds = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    const bool hayDatos = ds && ds->Active() && !ds->IsEmpty();
    const bool agrupada = grid && grid->Agrupada();
    const bool agrupadora = agrupada && grid->Agrupacion()->EsColumnaAgrupadora(aColumna);
    for (int l = 0; l < 3; ++l) {
        QMenu* sub = FSubmenus[l];
        const auto lugar = TLugarResumen(l);
        sub->setEnabled(SubmenuResumenHabilitado(lugar, agrupada, agrupadora));
        const TClaseResumen actual = Resumen(lugar, aColumna);
        bool marcado = false;
        for (QAction* a : sub->actions()) {
            if (a->isSeparator())
                continue;
            const int posicion = int(sub->actions().indexOf(a));
            const auto clase = TClaseResumen(posicion);
            a->setData(aColumna);
            a->setChecked(clase == actual);
            a->setEnabled(campo && ResumenHabilitado(lugar, clase, campo->DataType(), campo->Required(), hayDatos));
            marcado = marcado || (a->isChecked() && clase != crNinguno);
        }
        sub->menuAction()->setCheckable(true);
        sub->menuAction()->setChecked(marcado);
    }
}

void TDxDbGridContainerQx::ElegirResumen(TLugarResumen aLugar, TClaseResumen aClase)
{
    TDxDbgridJW* grid = Grid();
    TField* campo = grid && FColumnaMenu >= 0 ? grid->Modelo()->FieldOfColumn(FColumnaMenu) : nullptr;
    if (!campo)
        return;
    // A ticked item or "Ninguno" removes the column's summary of that place; another item puts its kind there.
    QMap<int, TClaseResumen>& lugar = FResumenes[aLugar];
    const bool quitar = aClase == crNinguno || lugar.value(FColumnaMenu, crNinguno) == aClase;
    grid->QuitarResumen(campo->FieldName(), aLugar == lrPieGrilla, aLugar == lrPieGrupo, aLugar == lrCabeceraGrupo);
    if (quitar) {
        lugar.remove(FColumnaMenu);
        return;
    }
    lugar.insert(FColumnaMenu, aClase);
    static const TTipoResumen tipos[] = {trSuma, trMinimo, trMaximo, trPromedio, trConteo};
    static const char* const titulos[] = {"Suma de ", "Mínimo de ", "Máximo de ", "Promedio de ", "Cantidad de "};
    static const char* const prefijos[] = {"Sum ", "Mín ", "Máx ", "Prom ", "Cant "};
    TResumenColumna r(campo->FieldName(), tipos[aClase]);
    if (aClase == crConteo)
        r.Formato = QStringLiteral(" ########0");
    else if (auto numero = dynamic_cast<TNumericField*>(campo); numero && !numero->DisplayFormat().isEmpty())
        r.Formato = numero->DisplayFormat();
    else
        r.Formato = QStringLiteral("#########.##;-#########.##");
    r.EnPie = aLugar == lrPieGrilla;
    r.EnPieGrupo = aLugar == lrPieGrupo;
    r.EnCabeceraGrupo = aLugar == lrCabeceraGrupo;
    // The footers carry a short prefix; the group rows name the column (the model writes the two blanks).
    r.Prefijo = aLugar == lrCabeceraGrupo
                    ? QString::fromUtf8(titulos[aClase]) + campo->DisplayLabel() + QStringLiteral(": ")
                    : QString::fromUtf8(prefijos[aClase]);
    grid->AgregarResumen(r);
}

QString TDxDbGridContainerQx::TextoPie(int aColumna) const { return Grid() ? Grid()->TextoPie(aColumna) : QString(); }

// --- The toolbar variant ----------------------------------------------------------------------------------------

TDxDbGridContainerToolbarQx::TDxDbGridContainerToolbarQx(QWidget* parent)
    : TDxDbGridContainerQx(parent), FDatasource(std::make_unique<TDataSource>())
{
    FAcciones = std::make_unique<TAccionesGrilla>(this, FDatasource.get());
    FAcciones->setParent(nullptr);
    FAcciones->EliminarFilas = [this] { EliminarSeleccionadas(); };
    FAcciones->PuedeEliminarExtra = [this] { return Grid() && Grid()->currentIndex().isValid(); };
    Caja()->addWidget(FAcciones->Toolbar());
}

TDxDbGridContainerToolbarQx::~TDxDbGridContainerToolbarQx() { FAcciones.reset(); }

QToolBar* TDxDbGridContainerToolbarQx::Toolbar() const { return FAcciones->Toolbar(); }

QString TDxDbGridContainerToolbarQx::TextoGrillaAjena() const
{
    return QStringLiteral("Lo siento, el componente TGridContainerQx sólo funciona con grillas TDxDBGrid");
}

void TDxDbGridContainerToolbarQx::SetGridProperties(TDxDbgridJW* aGrid)
{
    TDxDbGridContainerQx::SetGridProperties(aGrid);
    FAcciones->SetGrid(aGrid);
}

void TDxDbGridContainerToolbarQx::EliminarSeleccionadas()
{
    TDxDbgridJW* grid = Grid();
    TDataSet* ds = FAcciones->DataSet();
    if (!grid || !ds || !ds->Active() || ds->IsEmpty())
        return;
    QList<int> filas;
    for (const QModelIndex& i : grid->selectionModel()->selectedRows())
        filas << i.row();
    if (filas.isEmpty() && grid->currentIndex().isValid())
        filas << grid->currentIndex().row();
    std::sort(filas.begin(), filas.end(), std::greater<int>());
    // From the last row up; a row the dataset refuses ends the deletion (the actions report it).
    for (int fila : filas) {
        if (grid->FilaModelo(fila) < 0)
            continue;  // group and footer rows hold no record
        grid->Modelo()->SetCurrentRow(grid->FilaModelo(fila));
        ds->Delete();
    }
}
