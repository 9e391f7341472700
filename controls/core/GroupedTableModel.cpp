#include "controls/core/GroupedTableModel.h"

#include "platform/rtl/FloatFormat.h"

QString TextoResumen(const QString& aPrefijo, const QString& aFormato, double aValor)
{
    return aPrefijo + (aFormato.isEmpty() ? FloatToStr(aValor) : FormatFloat(aFormato, aValor));
}

QString TituloGrupo(const QString& aTitulo, const QString& aValor, int aCuenta)
{
    QString t = aTitulo + QStringLiteral(": ") + aValor;
    if (aCuenta >= 0)
        t += QStringLiteral(" (%1)").arg(aCuenta);
    return t;
}

GroupedTableModel::GroupedTableModel(QObject* parent) : QAbstractProxyModel(parent) {}
GroupedTableModel::~GroupedTableModel() = default;
void GroupedTableModel::setSourceModel(QAbstractItemModel* aFuente)
{
    FFuente = qobject_cast<DatasetTableModel*>(aFuente);
    QAbstractProxyModel::setSourceModel(FFuente);
}
int GroupedTableModel::ColumnaDeCampo(const QString&) const { return -1; }
void GroupedTableModel::SetGrupos(const QStringList& aCampos) { FGrupos = aCampos; }
bool GroupedTableModel::EsColumnaAgrupadora(int) const { return false; }
void GroupedTableModel::SetCuentaEnTitulo(bool v) { FCuentaEnTitulo = v; }
void GroupedTableModel::SetOrden(const QList<TOrdenCampo>& aOrden) { FOrden = aOrden; }
GroupedTableModel::TClaseFila GroupedTableModel::ClaseFila(int) const { return cfDato; }
int GroupedTableModel::NivelFila(int) const { return 0; }
int GroupedTableModel::FilaFuente(int aFila) const { return aFila; }
int GroupedTableModel::FilaProxy(int aFilaFuente) const { return aFilaFuente; }
int GroupedTableModel::CuentaFila(int) const { return 1; }
bool GroupedTableModel::Expandido(int) const { return true; }
void GroupedTableModel::SetExpandido(int, bool) {}
void GroupedTableModel::ExpandirTodo() {}
void GroupedTableModel::ContraerTodo() {}
void GroupedTableModel::SetResumenes(const QList<TResumenColumna>& v) { FResumenes = v; }
void GroupedTableModel::AgregarResumen(const TResumenColumna& v) { FResumenes << v; }
void GroupedTableModel::QuitarResumen(const QString&, bool, bool) {}
bool GroupedTableModel::HayResumenesPie() const { return false; }
bool GroupedTableModel::HayResumenesPieGrupo() const { return false; }
QString GroupedTableModel::TextoPie(int) const { return QString(); }
double GroupedTableModel::ValorResumen(const TResumenColumna&, int) const { return 0; }
void GroupedTableModel::SetColumnaMarca(const QString&, bool) {}
bool GroupedTableModel::EsColumnaMarca(int) const { return false; }
QModelIndex GroupedTableModel::index(int row, int column, const QModelIndex& parent) const
{
    return parent.isValid() ? QModelIndex() : createIndex(row, column);
}
QModelIndex GroupedTableModel::parent(const QModelIndex&) const { return QModelIndex(); }
int GroupedTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FFuente ? 0 : FFuente->rowCount();
}
int GroupedTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FFuente ? 0 : FFuente->columnCount();
}
QModelIndex GroupedTableModel::mapToSource(const QModelIndex& i) const
{
    return FFuente && i.isValid() ? FFuente->index(i.row(), i.column()) : QModelIndex();
}
QModelIndex GroupedTableModel::mapFromSource(const QModelIndex& i) const
{
    return i.isValid() ? index(i.row(), i.column()) : QModelIndex();
}
QVariant GroupedTableModel::data(const QModelIndex& index, int role) const
{
    return QAbstractProxyModel::data(index, role);
}
bool GroupedTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    return QAbstractProxyModel::setData(index, value, role);
}
Qt::ItemFlags GroupedTableModel::flags(const QModelIndex& index) const { return QAbstractProxyModel::flags(index); }
QVariant GroupedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return FFuente ? FFuente->headerData(section, orientation, role) : QVariant();
}
