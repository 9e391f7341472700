#include "controls/core/GroupedTableModel.h"

#include "platform/dataset/Fields.h"
#include "platform/rtl/FloatFormat.h"

#include <algorithm>
#include <cmath>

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

namespace {

// Nulls first, then the values' own order (numbers, dates and texts as such).
int Comparar(const QVariant& a, const QVariant& b)
{
    const bool na = a.isNull() || !a.isValid(), nb = b.isNull() || !b.isValid();
    if (na || nb)
        return na == nb ? 0 : na ? -1 : 1;
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    return QString::compare(a.toString(), b.toString());
}

bool EsNumero(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QString ClaveContraido(int aNivel, const QString& aClave) { return QString::number(aNivel) + u'\x1e' + aClave; }

}  // namespace

GroupedTableModel::GroupedTableModel(QObject* parent) : QAbstractProxyModel(parent) {}

GroupedTableModel::~GroupedTableModel() = default;

void GroupedTableModel::setSourceModel(QAbstractItemModel* aFuente)
{
    for (const auto& c : FConexiones)
        disconnect(c);
    FConexiones.clear();
    QAbstractProxyModel::setSourceModel(qobject_cast<DatasetTableModel*>(aFuente));
    beginResetModel();
    FFuente = qobject_cast<DatasetTableModel*>(aFuente);
    if (FFuente) {
        const auto empezar = [this] { beginResetModel(); };
        const auto terminar = [this] {
            Reconstruir();
            endResetModel();
            emit ResumenesCambiados();
        };
        // Rows that come or go (an insert that begins or is cancelled) rebuild the whole view after the fact.
        const auto rehacer = [this] {
            beginResetModel();
            Reconstruir();
            endResetModel();
            emit ResumenesCambiados();
        };
        FConexiones << connect(FFuente, &QAbstractItemModel::modelAboutToBeReset, this, empezar);
        FConexiones << connect(FFuente, &QAbstractItemModel::modelReset, this, terminar);
        FConexiones << connect(FFuente, &QAbstractItemModel::rowsInserted, this, rehacer);
        FConexiones << connect(FFuente, &QAbstractItemModel::rowsRemoved, this, rehacer);
        FConexiones << connect(FFuente, &QAbstractItemModel::layoutChanged, this, rehacer);
        FConexiones << connect(FFuente, &QAbstractItemModel::dataChanged, this,
                               [this](const QModelIndex& a, const QModelIndex& b) { FuenteCambio(a, b); });
        FConexiones << connect(FFuente, &QAbstractItemModel::headerDataChanged, this,
                               &QAbstractItemModel::headerDataChanged);
    }
    Reconstruir();
    endResetModel();
}

int GroupedTableModel::ColumnaDeCampo(const QString& aCampo) const
{
    if (!FFuente)
        return -1;
    for (int c = 0; c < FFuente->columnCount(); ++c)
        if (TField* f = FFuente->FieldOfColumn(c); f && f->FieldName().compare(aCampo, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void GroupedTableModel::SetGrupos(const QStringList& aCampos)
{
    beginResetModel();
    FGrupos = aCampos;
    FContraidos.clear();
    Reconstruir();
    endResetModel();
    emit ResumenesCambiados();
}

bool GroupedTableModel::EsColumnaAgrupadora(int aColumna) const
{
    TField* f = FieldOfColumn(aColumna);
    return f && FGrupos.contains(f->FieldName(), Qt::CaseInsensitive);
}

void GroupedTableModel::SetCuentaEnTitulo(bool v)
{
    FCuentaEnTitulo = v;
    if (!FFilas.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
}

void GroupedTableModel::SetOrden(const QList<TOrdenCampo>& aOrden)
{
    beginResetModel();
    FOrden = aOrden;
    Reconstruir();
    endResetModel();
}

bool GroupedTableModel::ColumnaClave(int aColumna) const
{
    TField* f = FieldOfColumn(aColumna);
    if (!f)
        return false;
    if (FGrupos.contains(f->FieldName(), Qt::CaseInsensitive))
        return true;
    for (const TOrdenCampo& o : FOrden)
        if (o.Campo.compare(f->FieldName(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// --- Building the rows ------------------------------------------------------------------------------------------

void GroupedTableModel::Reconstruir()
{
    FCache.clear();
    FOrdenados.clear();
    FListaGrupos.clear();
    FFilas.clear();
    FDeFuente.clear();
    FColumnasGrupo.clear();
    if (!FFuente)
        return;
    for (const QString& g : FGrupos)
        if (const int c = ColumnaDeCampo(g); c >= 0)
            FColumnasGrupo.push_back(c);
    Ordenar();
    if (!FColumnasGrupo.empty())
        ArmarGrupos(0, 0, int(FOrdenados.size()), QString());
    ArmarFilas();
}

void GroupedTableModel::Ordenar()
{
    const int n = FFuente->rowCount();
    FOrdenados.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        FOrdenados[size_t(i)] = i;
    // The keys: the grouping fields, then the sort fields.
    std::vector<std::pair<int, bool>> claves;
    for (int c : FColumnasGrupo)
        claves.emplace_back(c, false);
    for (const TOrdenCampo& o : FOrden)
        if (const int c = ColumnaDeCampo(o.Campo); c >= 0)
            claves.emplace_back(c, o.Descendente);
    if (claves.empty() || n < 2)
        return;
    std::vector<QVariant> valores(size_t(n) * claves.size());
    for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < claves.size(); ++k)
            valores[size_t(i) * claves.size() + k] = FFuente->data(FFuente->index(i, claves[k].first), Qt::EditRole);
    std::stable_sort(FOrdenados.begin(), FOrdenados.end(), [&](int a, int b) {
        for (size_t k = 0; k < claves.size(); ++k) {
            const int r = Comparar(valores[size_t(a) * claves.size() + k], valores[size_t(b) * claves.size() + k]);
            if (r != 0)
                return claves[k].second ? r > 0 : r < 0;
        }
        return false;
    });
}

void GroupedTableModel::ArmarGrupos(int aNivel, int aDesde, int aHasta, const QString& aClave)
{
    const int columna = FColumnasGrupo[size_t(aNivel)];
    int i = aDesde;
    while (i < aHasta) {
        const QString valor = FFuente->data(FFuente->index(FOrdenados[size_t(i)], columna), Qt::DisplayRole).toString();
        int j = i + 1;
        while (j < aHasta &&
               FFuente->data(FFuente->index(FOrdenados[size_t(j)], columna), Qt::DisplayRole).toString() == valor)
            ++j;
        TGrupo g;
        g.Nivel = aNivel;
        g.Desde = i;
        g.Hasta = j;
        g.Clave = aClave + u'\x1f' + valor;
        g.Valor = valor;
        const size_t posicion = FListaGrupos.size();
        FListaGrupos.push_back(g);
        if (aNivel + 1 < int(FColumnasGrupo.size()))
            ArmarGrupos(aNivel + 1, i, j, g.Clave);
        FListaGrupos[posicion].Fin = int(FListaGrupos.size());
        i = j;
    }
}

void GroupedTableModel::ArmarFilas()
{
    FDeFuente.assign(FOrdenados.size(), -1);
    const auto datos = [this](int aDesde, int aHasta) {
        for (int i = aDesde; i < aHasta; ++i) {
            FDeFuente[size_t(FOrdenados[size_t(i)])] = int(FFilas.size());
            FFilas.push_back({cfDato, int(FColumnasGrupo.size()), FOrdenados[size_t(i)]});
        }
    };
    if (FColumnasGrupo.empty()) {
        FFilas.reserve(FOrdenados.size());
        datos(0, int(FOrdenados.size()));
        return;
    }
    const bool pies = HayResumenesPieGrupo();
    FFilas.reserve(FOrdenados.size() + FListaGrupos.size() * (pies ? 2 : 1));
    const int ultimo = int(FColumnasGrupo.size()) - 1;
    // Walks the groups in order; a collapsed group skips its inner groups.
    std::vector<int> abiertos;  // the groups whose footer is still due, innermost last
    const auto cerrar = [&](int aNivel) {
        while (!abiertos.empty() && FListaGrupos[size_t(abiertos.back())].Nivel >= aNivel) {
            if (pies)
                FFilas.push_back({cfPieGrupo, FListaGrupos[size_t(abiertos.back())].Nivel, abiertos.back()});
            abiertos.pop_back();
        }
    };
    int g = 0;
    while (g < int(FListaGrupos.size())) {
        const TGrupo& grupo = FListaGrupos[size_t(g)];
        cerrar(grupo.Nivel);
        FFilas.push_back({cfGrupo, grupo.Nivel, g});
        if (FContraidos.contains(ClaveContraido(grupo.Nivel, grupo.Clave))) {
            g = grupo.Fin;
            continue;
        }
        abiertos.push_back(g);
        if (grupo.Nivel == ultimo)
            datos(grupo.Desde, grupo.Hasta);
        ++g;
    }
    cerrar(0);
}

// --- Rows -------------------------------------------------------------------------------------------------------

GroupedTableModel::TClaseFila GroupedTableModel::ClaseFila(int aFila) const
{
    return aFila >= 0 && aFila < int(FFilas.size()) ? FFilas[size_t(aFila)].Clase : cfDato;
}

int GroupedTableModel::NivelFila(int aFila) const
{
    return aFila >= 0 && aFila < int(FFilas.size()) ? FFilas[size_t(aFila)].Nivel : 0;
}

int GroupedTableModel::FilaFuente(int aFila) const
{
    if (aFila < 0 || aFila >= int(FFilas.size()) || FFilas[size_t(aFila)].Clase != cfDato)
        return -1;
    return FFilas[size_t(aFila)].Dato;
}

int GroupedTableModel::FilaProxy(int aFilaFuente) const
{
    return aFilaFuente >= 0 && aFilaFuente < int(FDeFuente.size()) ? FDeFuente[size_t(aFilaFuente)] : -1;
}

int GroupedTableModel::CuentaFila(int aFila) const
{
    switch (ClaseFila(aFila)) {
    case cfGrupo: {
        const TGrupo& g = FListaGrupos[size_t(FFilas[size_t(aFila)].Dato)];
        return g.Hasta - g.Desde;
    }
    case cfPieGrupo:
        return 0;
    default:
        return aFila >= 0 && aFila < int(FFilas.size()) ? 1 : 0;
    }
}

bool GroupedTableModel::Expandido(int aFila) const
{
    if (ClaseFila(aFila) != cfGrupo || aFila >= int(FFilas.size()))
        return false;
    const TGrupo& g = FListaGrupos[size_t(FFilas[size_t(aFila)].Dato)];
    return !FContraidos.contains(ClaveContraido(g.Nivel, g.Clave));
}

void GroupedTableModel::SetExpandido(int aFila, bool v)
{
    if (aFila < 0 || aFila >= int(FFilas.size()) || ClaseFila(aFila) != cfGrupo || Expandido(aFila) == v)
        return;
    const TGrupo& g = FListaGrupos[size_t(FFilas[size_t(aFila)].Dato)];
    const QString clave = ClaveContraido(g.Nivel, g.Clave);
    beginResetModel();
    if (v)
        FContraidos.remove(clave);
    else
        FContraidos.insert(clave, true);
    FFilas.clear();
    ArmarFilas();
    endResetModel();
}

void GroupedTableModel::ExpandirTodo()
{
    if (FContraidos.isEmpty())
        return;
    beginResetModel();
    FContraidos.clear();
    FFilas.clear();
    ArmarFilas();
    endResetModel();
}

void GroupedTableModel::ContraerTodo()
{
    beginResetModel();
    for (const TGrupo& g : FListaGrupos)
        FContraidos.insert(ClaveContraido(g.Nivel, g.Clave), true);
    FFilas.clear();
    ArmarFilas();
    endResetModel();
}

// --- Summaries --------------------------------------------------------------------------------------------------

void GroupedTableModel::SetResumenes(const QList<TResumenColumna>& v)
{
    beginResetModel();
    FResumenes = v;
    FCache.clear();
    FFilas.clear();
    ArmarFilas();
    endResetModel();
    emit ResumenesCambiados();
}

void GroupedTableModel::AgregarResumen(const TResumenColumna& v)
{
    QList<TResumenColumna> r = FResumenes;
    r << v;
    SetResumenes(r);
}

void GroupedTableModel::QuitarResumen(const QString& aCampo, bool aPie, bool aPieGrupo, bool aCabeceraGrupo)
{
    QList<TResumenColumna> r;
    for (TResumenColumna x : FResumenes) {
        if (x.Campo.compare(aCampo, Qt::CaseInsensitive) == 0) {
            x.EnPie = x.EnPie && !aPie;
            x.EnPieGrupo = x.EnPieGrupo && !aPieGrupo;
            x.EnCabeceraGrupo = x.EnCabeceraGrupo && !aCabeceraGrupo;
            if (!x.EnPie && !x.EnPieGrupo && !x.EnCabeceraGrupo)
                continue;
        }
        r << x;
    }
    SetResumenes(r);
}

bool GroupedTableModel::HayResumenesPie() const
{
    return std::any_of(FResumenes.begin(), FResumenes.end(), [](const TResumenColumna& r) { return r.EnPie; });
}

bool GroupedTableModel::HayResumenesPieGrupo() const
{
    return std::any_of(FResumenes.begin(), FResumenes.end(), [](const TResumenColumna& r) { return r.EnPieGrupo; });
}

double GroupedTableModel::Valor(const TResumenColumna& r, int aDesde, int aHasta, QString* aTextoExtremo) const
{
    if (r.Tipo == trConteo)
        return aHasta - aDesde;
    const int columna = ColumnaDeCampo(r.Campo);
    if (columna < 0)
        return 0;
    double suma = 0;
    int cuenta = 0;
    QVariant extremo;
    int filaExtremo = -1;
    for (int i = aDesde; i < aHasta; ++i) {
        const int fila = FOrdenados[size_t(i)];
        const QVariant v = FFuente->data(FFuente->index(fila, columna), Qt::EditRole);
        if (v.isNull() || !v.isValid())
            continue;
        if (r.Tipo == trMinimo || r.Tipo == trMaximo) {
            const int c = filaExtremo < 0 ? 0 : Comparar(v, extremo);
            if (filaExtremo < 0 || (r.Tipo == trMinimo ? c < 0 : c > 0)) {
                extremo = v;
                filaExtremo = fila;
            }
            continue;
        }
        suma += v.toDouble();
        ++cuenta;
    }
    switch (r.Tipo) {
    case trSuma:
        return suma;
    case trPromedio:
        return cuenta ? suma / cuenta : 0.0;
    default:
        // Extremes that are not numbers (dates, texts) read as the record shows them.
        if (filaExtremo >= 0 && aTextoExtremo && !EsNumero(extremo))
            *aTextoExtremo = FFuente->data(FFuente->index(filaExtremo, columna), Qt::DisplayRole).toString();
        return filaExtremo < 0 ? 0.0 : extremo.toDouble();
    }
}

QString GroupedTableModel::TextoDeResumen(const TResumenColumna& r, int aDesde, int aHasta) const
{
    QString extremo;
    const double v = Valor(r, aDesde, aHasta, &extremo);
    if (!extremo.isEmpty())
        return r.Prefijo + extremo;
    QString formato = r.Formato;
    if (formato.isEmpty()) {
        if (r.Tipo == trConteo)
            formato = QStringLiteral(" ########0");
        else if (auto numero = dynamic_cast<TNumericField*>(FieldOfColumn(ColumnaDeCampo(r.Campo))))
            formato = numero->DisplayFormat();
    }
    return TextoResumen(r.Prefijo, formato, v);
}

double GroupedTableModel::ValorResumen(const TResumenColumna& aResumen, int aFila) const
{
    if (!FFuente)
        return 0;
    if (aFila < 0)
        return Valor(aResumen, 0, int(FOrdenados.size()));
    if (ClaseFila(aFila) == cfDato || aFila >= int(FFilas.size()))
        return 0;
    const TGrupo& g = FListaGrupos[size_t(FFilas[size_t(aFila)].Dato)];
    return Valor(aResumen, g.Desde, g.Hasta);
}

// The texts of the summaries of one column over a range, joined with a blank; cached until the data change.
QString GroupedTableModel::TextoPieGrupo(int aGrupo, int aColumna) const
{
    const qint64 clave = (qint64(aGrupo) + 1) * 4096 + aColumna;
    if (auto i = FCache.constFind(clave); i != FCache.constEnd())
        return i.value();
    TField* f = FieldOfColumn(aColumna);
    QStringList textos;
    if (f) {
        const int desde = aGrupo < 0 ? 0 : FListaGrupos[size_t(aGrupo)].Desde;
        const int hasta = aGrupo < 0 ? int(FOrdenados.size()) : FListaGrupos[size_t(aGrupo)].Hasta;
        for (const TResumenColumna& r : FResumenes)
            if ((aGrupo < 0 ? r.EnPie : r.EnPieGrupo) && r.Campo.compare(f->FieldName(), Qt::CaseInsensitive) == 0)
                textos << TextoDeResumen(r, desde, hasta);
    }
    const QString texto = textos.join(u' ');
    FCache.insert(clave, texto);
    return texto;
}

QString GroupedTableModel::TextoPie(int aColumna) const { return FFuente ? TextoPieGrupo(-1, aColumna) : QString(); }

// --- Check columns ----------------------------------------------------------------------------------------------

void GroupedTableModel::SetColumnaMarca(const QString& aCampo, bool v)
{
    FMarcas.removeAll(aCampo.toUpper());
    if (v)
        FMarcas << aCampo.toUpper();
    if (!FFilas.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool GroupedTableModel::EsColumnaMarca(int aColumna) const
{
    TField* f = FieldOfColumn(aColumna);
    return f && FMarcas.contains(f->FieldName().toUpper());
}

// --- The model --------------------------------------------------------------------------------------------------

QModelIndex GroupedTableModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex GroupedTableModel::parent(const QModelIndex&) const { return QModelIndex(); }

int GroupedTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FFilas.size()); }

int GroupedTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FFuente ? 0 : FFuente->columnCount();
}

QModelIndex GroupedTableModel::mapToSource(const QModelIndex& i) const
{
    const int fila = i.isValid() && i.model() == this ? FilaFuente(i.row()) : -1;
    return fila < 0 ? QModelIndex() : FFuente->index(fila, i.column());
}

QModelIndex GroupedTableModel::mapFromSource(const QModelIndex& i) const
{
    const int fila = i.isValid() && i.model() == FFuente ? FilaProxy(i.row()) : -1;
    return fila < 0 ? QModelIndex() : index(fila, i.column());
}

QVariant GroupedTableModel::data(const QModelIndex& index, int role) const
{
    if (!FFuente || !index.isValid() || index.row() >= int(FFilas.size()))
        return QVariant();
    const TFila& fila = FFilas[size_t(index.row())];
    switch (role) {
    case ClaseFilaRole:
        return int(fila.Clase);
    case NivelRole:
        return fila.Nivel;
    case ExpandidoRole:
        return Expandido(index.row());
    case FilaFuenteRole:
        return fila.Clase == cfDato ? fila.Dato : -1;
    default:
        break;
    }
    if (fila.Clase == cfGrupo) {
        if (role != Qt::DisplayRole || index.column() != 0)
            return QVariant();
        const TGrupo& g = FListaGrupos[size_t(fila.Dato)];
        const QString titulo =
            FFuente->headerData(FColumnasGrupo[size_t(g.Nivel)], Qt::Horizontal, Qt::DisplayRole).toString();
        QString texto = TituloGrupo(titulo, g.Valor, FCuentaEnTitulo ? g.Hasta - g.Desde : -1);
        for (const TResumenColumna& r : FResumenes)
            if (r.EnCabeceraGrupo)
                texto += QStringLiteral("  ") + TextoDeResumen(r, g.Desde, g.Hasta);
        return texto;
    }
    if (fila.Clase == cfPieGrupo) {
        if (role == Qt::DisplayRole)
            return TextoPieGrupo(fila.Dato, index.column());
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }
    if (EsColumnaMarca(index.column())) {
        if (role == Qt::CheckStateRole) {
            TField* f = FieldOfColumn(index.column());
            TDataSet* ds = f ? f->DataSet() : nullptr;
            bool marcado = false;
            if (ds && ds->State() == dsEdit && fila.Dato == ds->CurrentViewIndex())
                marcado = f->AsBoolean();  // the record being edited shows its pending value
            else
                marcado = FFuente->data(mapToSource(index), Qt::EditRole).toBool();
            return marcado ? Qt::Checked : Qt::Unchecked;
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QVariant();
    }
    return FFuente->data(mapToSource(index), role);
}

bool GroupedTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QModelIndex fuente = mapToSource(index);
    if (!fuente.isValid())
        return false;
    if (role == Qt::CheckStateRole && EsColumnaMarca(index.column())) {
        TField* f = FieldOfColumn(index.column());
        TDataSet* ds = f ? f->DataSet() : nullptr;
        if (!ds || !ds->Active() || !f->CanModify())
            return false;
        FFuente->SetCurrentRow(fuente.row());
        const bool editando = ds->State() != dsBrowse;
        if (!editando)
            ds->Edit();
        f->SetAsBoolean(value.toInt() == Qt::Checked);
        if (!editando)
            ds->Post();
        return true;
    }
    return FFuente->setData(fuente, value, role);
}

Qt::ItemFlags GroupedTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (ClaseFila(index.row()) != cfDato)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = FFuente->flags(mapToSource(index));
    if (EsColumnaMarca(index.column())) {
        f &= ~Qt::ItemIsEditable;
        TField* campo = FieldOfColumn(index.column());
        if (campo && campo->CanModify())
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant GroupedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!FFuente)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return FFuente->headerData(section, orientation, role);
    const int fila = FilaFuente(section);
    return fila < 0 ? QVariant() : FFuente->headerData(fila, orientation, role);
}

void GroupedTableModel::FuenteCambio(const QModelIndex& aDesde, const QModelIndex& aHasta)
{
    if (!aDesde.isValid() || !aHasta.isValid())
        return;
    for (int c = aDesde.column(); c <= aHasta.column(); ++c)
        if (ColumnaClave(c)) {
            // A grouping or sort value changed: the record may belong elsewhere.
            beginResetModel();
            Reconstruir();
            endResetModel();
            emit ResumenesCambiados();
            return;
        }
    FCache.clear();
    for (int r = aDesde.row(); r <= aHasta.row(); ++r)
        if (const int fila = FilaProxy(r); fila >= 0)
            emit dataChanged(index(fila, aDesde.column()), index(fila, aHasta.column()));
    if (HayResumenesPieGrupo())
        for (int i = 0; i < int(FFilas.size()); ++i)
            if (FFilas[size_t(i)].Clase == cfPieGrupo)
                emit dataChanged(index(i, 0), index(i, columnCount() - 1), {Qt::DisplayRole});
    emit ResumenesCambiados();
}
