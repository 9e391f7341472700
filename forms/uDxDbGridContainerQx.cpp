#include "forms/uDxDbGridContainerQx.h"

#include "controls/UdxDBGRidJW.h"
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

// The footer row under the grid: each column's summary text below it, right-aligned.
class TPieGrilla : public QWidget {
public:
    TPieGrilla(QWidget* parent, std::function<QString(int)> aTexto) : QWidget(parent), FTexto(std::move(aTexto))
    {
        setFixedHeight(fontMetrics().height() + 6);
    }
    void SetGrid(QTableView* aGrid)
    {
        FGrid = aGrid;
        connect(aGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
        connect(aGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xF7, 0xF7, 0xF7));
        p.setPen(QColor(128, 128, 128));
        p.drawLine(0, 0, width(), 0);
        if (!FGrid)
            return;
        const QHeaderView* h = FGrid->horizontalHeader();
        // The grid and the footer are siblings in the container.
        const int x0 = FGrid->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        p.setPen(Qt::black);
        for (int c = 0; c < h->count(); ++c) {
            const QString texto = FTexto(c);
            if (texto.isEmpty() || h->isSectionHidden(c))
                continue;
            const QRect celda(x0 + h->sectionViewportPosition(c), 1, h->sectionSize(c) - 3, height() - 1);
            p.drawText(celda, Qt::AlignRight | Qt::AlignVCenter, texto);
        }
    }

private:
    std::function<QString(int)> FTexto;
    QTableView* FGrid = nullptr;
};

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
    FPieGrilla = new TPieGrilla(this, [this](int c) { return TextoPie(c); });
    FPieGrilla->hide();
    caja->addWidget(FPieGrilla);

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

QWidget* TDxDbGridContainerQx::Pie() const { return FPieGrilla; }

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
    FPieGrilla->SetGrid(aGrid);
    aGrid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    aGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(aGrid->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this, aGrid](const QPoint& p) {
        const int columna = aGrid->horizontalHeader()->logicalIndexAt(p);
        if (columna < 0)
            return;
        PrepararMenuResumen(columna);
        FPMnuSummary->popup(aGrid->horizontalHeader()->mapToGlobal(p));
    });
    connect(aGrid, &QWidget::customContextMenuRequested, this, [this, aGrid](const QPoint& p) {
        if (!FPMnuGrilla->isEmpty())
            FPMnuGrilla->popup(aGrid->viewport()->mapToGlobal(p));
    });
    auto* m = aGrid->Modelo();
    connect(m, &QAbstractItemModel::modelReset, this, [this] { RecalcularPie(); });
    connect(m, &QAbstractItemModel::layoutChanged, this, [this] { RecalcularPie(); });
    connect(m, &QAbstractItemModel::dataChanged, this, [this] { RecalcularPie(); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { RecalcularPie(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { RecalcularPie(); });
}

void TDxDbGridContainerQx::PrepararMenuResumen(int aColumna)
{
    FColumnaMenu = aColumna;
    TDxDbgridJW* grid = Grid();
    TField* campo = grid ? grid->Modelo()->FieldOfColumn(aColumna) : nullptr;
    TDataSet* ds = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    const bool hayDatos = ds && ds->Active() && !ds->IsEmpty();
    for (int l = 0; l < 3; ++l) {
        QMenu* sub = FSubmenus[l];
        const auto lugar = TLugarResumen(l);
        // This program's grids are never grouped.
        sub->setEnabled(SubmenuResumenHabilitado(lugar, false, false));
        const TClaseResumen actual = lugar == lrPieGrilla ? ResumenPie(aColumna) : crNinguno;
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
    if (aLugar != lrPieGrilla || FColumnaMenu < 0)
        return;  // the group places need a grouped grid
    if (aClase == crNinguno || FPie.value(FColumnaMenu, crNinguno) == aClase)
        FPie.remove(FColumnaMenu);
    else
        FPie.insert(FColumnaMenu, aClase);
    RecalcularPie();
}

QString TDxDbGridContainerQx::TextoPie(int aColumna) const
{
    const TClaseResumen clase = ResumenPie(aColumna);
    TDxDbgridJW* grid = Grid();
    TField* campo = grid ? grid->Modelo()->FieldOfColumn(aColumna) : nullptr;
    TDataSet* ds = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    if (clase == crNinguno || !campo || !ds || !ds->Active())
        return QString();
    const int n = ds->ViewRecordCount();
    if (clase == crConteo)
        return TextoPieResumen(clase, n, QString());
    double suma = 0;
    int cuenta = 0, extremo = -1;
    double valorExtremo = 0;
    for (int i = 0; i < n; ++i) {
        const Variant v = ds->ValueAt(i, campo);
        if (v.IsClear())
            continue;
        const double x = EsCampoFechaResumen(campo->DataType()) ? double(v.ToDateTime()) : v.ToDouble();
        suma += x;
        ++cuenta;
        if (extremo < 0 || (clase == crMinimo ? x < valorExtremo : x > valorExtremo)) {
            extremo = i;
            valorExtremo = x;
        }
    }
    QString formato;
    if (auto numero = dynamic_cast<TNumericField*>(campo))
        formato = numero->DisplayFormat();
    switch (clase) {
    case crSuma:
        return TextoPieResumen(clase, suma, formato);
    case crPromedio:
        return TextoPieResumen(clase, cuenta ? suma / cuenta : 0.0, formato);
    case crMinimo:
    case crMaximo:
        if (extremo < 0)
            return TextoPieResumen(clase, 0.0, formato);
        return TextoPieResumen(clase, valorExtremo, formato,
                               EsCampoFechaResumen(campo->DataType()) ? ds->DisplayTextAt(extremo, campo) : QString());
    default:
        return QString();
    }
}

void TDxDbGridContainerQx::RecalcularPie()
{
    // Footers are shown while any footer summary exists.
    FPieGrilla->setVisible(!FPie.isEmpty());
    FPieGrilla->update();
}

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
        grid->Modelo()->SetCurrentRow(fila);
        ds->Delete();
    }
}
