/*
 * Shows the rows of a DatasetTableModel sorted and grouped, with group titles, group footers and
 * summary texts, while the dataset keeps its own order. Source resets and changes of grouping or
 * order just mark the rows as due; the first reading builds them through AlDia. Building reads
 * typed keys, sorts the source rows into FOrdenados, cuts that order into nested ranges in
 * FListaGrupos and lays out the visible rows in FFilas, with FDeFuente leading back from source
 * rows. Collapsing repeats the last step alone. Cached numbers and texts must be emptied whenever
 * values or summaries change.
 */
#include "controls/core/GroupedTableModel.h"

#include "platform/dataset/Fields.h"
#include "platform/rtl/FloatFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

QString TextoResumen(const QString& aPrefijo, const QString& aFormato, double aValor)
{
    return aPrefijo + (aFormato.isEmpty() ? FloatToStr(aValor) : FormatFloat(aFormato, aValor));
}

// A negative count leaves the count out; zero is shown. "Zona", "Norte" and 3 give "Zona: Norte
// (3)".
QString TituloGrupo(const QString& aTitulo, const QString& aValor, int aCuenta)
{
    QString t = aTitulo + QStringLiteral(": ") + aValor;
    if (aCuenta >= 0)
        t += QStringLiteral(" (%1)").arg(aCuenta);
    return t;
}

// Case folding for sort keys with a short way for plain ASCII: one scan finds the first capital
// and whether full Unicode folding is needed.
QString TextoPlegado(const QString& aTexto)
{
    const char16_t* c = reinterpret_cast<const char16_t*>(aTexto.constData());
    const qsizetype n = aTexto.size();
    qsizetype primera = -1;  // the first capital letter
    for (qsizetype i = 0; i < n; ++i) {
        // One character outside ASCII sends the whole text to Qt's folding, since adding 32 is
        // right for A to Z alone.
        if (c[i] >= 0x80)
            return aTexto.toCaseFolded();
        if (primera < 0 && c[i] >= u'A' && c[i] <= u'Z')
            primera = i;
    }
    // Nothing to fold: the returned string shares the caller's buffer and costs no copy.
    if (primera < 0)
        return aTexto;
    QString plegado = aTexto;
    // The non-const data() detaches the copy, so the caller's text stays as it was.
    char16_t* d = reinterpret_cast<char16_t*>(plegado.data());
    for (qsizetype i = primera; i < n; ++i)
        if (d[i] >= u'A' && d[i] <= u'Z')
            d[i] = char16_t(d[i] + (u'a' - u'A'));
    return plegado;
}

namespace {

// Names a collapsed group by its level and its path of values, so it is found again after a
// rebuild has numbered the groups anew.
QString ClaveContraido(int aNivel, const QString& aClave) { return QString::number(aNivel) + u'\x1e' + aClave; }

// A summed value as the grid reads it (a Boolean counts 1, a text its number in the C locale, a date nothing); NaN
// for null.
double NumeroDe(const Variant& v)
{
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
        // NaN lets sums and averages skip a null; a 0 would lower the average.
        return std::numeric_limits<double>::quiet_NaN();
    case VarType::Boolean:
        return v.ToBool() ? 1.0 : 0.0;
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Decimal:
        return v.ToDouble();
    case VarType::String:
        // A text that is not a number gives 0, and so still counts in an average.
        return v.ToString().toDouble();
    default:
        return 0.0;
    }
}

// Uses "less than" alone, and false is less than true: CompararClaves relies on that to put nulls
// first.
template <class T> int Signo(const T& a, const T& b) { return a < b ? -1 : b < a ? 1 : 0; }

}  // namespace

// --- Keys -------------------------------------------------------------------------------------------------------

Variant GroupedTableModel::ValorFuente(int aFila, const TField* aCampo) const
{
    // The source model's reading of a row (DatasetTableModel::data, EditRole), without the conversion to QVariant.
    TDataSet* ds = aCampo ? aCampo->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return Variant::Null();
    const int nueva = FFuente->FilaInsertada();
    // The inserted row shifts those after it: with the new record at 2, source rows 0, 1, 2, 3
    // read view positions 0, 1, -1, 2.
    const int vista = nueva < 0 || aFila < nueva ? aFila : aFila == nueva ? -1 : aFila - 1;
    // The record being inserted or edited is read from the field, so the keys and summaries see
    // its pending value.
    if (vista < 0 || (ds->State() == dsEdit && vista == ds->CurrentViewIndex()))
        return aCampo->AsVariant();
    return ds->ValueAt(vista, aCampo);
}

// Reduces a value to a null, integer, real or text key, so that the sort compares plain members
// instead of converting variants at each comparison.
GroupedTableModel::TClave GroupedTableModel::ClaveDe(const Variant& v)
{
    TClave k;
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
        break;
    case VarType::Boolean:
        // As integers 0 and 1, false sorts before true.
        k.Clase = TClave::Entero;
        k.ValorEntero = v.ToBool() ? 1 : 0;
        break;
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
        k.Clase = TClave::Entero;
        k.ValorEntero = v.ToInt64();
        break;
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
    case VarType::Decimal:  // exact decimals (NUMERIC columns) order by value, not as their text
        k.Clase = TClave::Real;
        k.ValorReal = v.ToDouble();
        break;
    default:
        k.Clase = TClave::Texto;
        // Both forms are kept: the folded one orders without regard to case, the original one
        // tells ArmarGrupos whether two records hold the same text.
        k.Original = v.IsArray() ? v.DebugText() : v.ToString();
        k.Plegado = TextoPlegado(k.Original);
        break;
    }
    return k;
}

int GroupedTableModel::CompararClaves(const TClave& a, const TClave& b)
{
    // A null sorts before any value, and two nulls tie.
    if (a.Clase == TClave::Nula || b.Clase == TClave::Nula)
        return Signo(a.Clase != TClave::Nula, b.Clase != TClave::Nula);
    if (a.Clase == TClave::Texto || b.Clase == TClave::Texto) {
        if (a.Clase != b.Clase)  // numbers before texts (a column holds one kind)
            return a.Clase == TClave::Texto ? 1 : -1;
        return Signo(a.Plegado.compare(b.Plegado), 0);
    }
    // Integers are compared as such: a double cannot tell apart all whole numbers beyond 2^53.
    if (a.Clase == TClave::Entero && b.Clase == TClave::Entero)
        return Signo(a.ValorEntero, b.ValorEntero);
    const double x = a.Clase == TClave::Entero ? double(a.ValorEntero) : a.ValorReal;
    const double y = b.Clase == TClave::Entero ? double(b.ValorEntero) : b.ValorReal;
    return Signo(x, y);
}

// The result is indexed by source row, not by sorted position, so it stays usable under any order
// of the same records.
GroupedTableModel::TClaves GroupedTableModel::LeerClaves(int aColumna) const
{
    const int n = FFuente->rowCount();
    TClaves claves;
    claves.reserve(size_t(n));
    const TField* campo = FFuente->FieldOfColumn(aColumna);
    for (int i = 0; i < n; ++i)
        claves.push_back(ClaveDe(ValorFuente(i, campo)));
    return claves;
}

GroupedTableModel::GroupedTableModel(QObject* parent) : QAbstractProxyModel(parent) {}

GroupedTableModel::~GroupedTableModel() = default;

void GroupedTableModel::setSourceModel(QAbstractItemModel* aFuente)
{
    for (const auto& c : FConexiones)
        disconnect(c);
    FConexiones.clear();
    // A source of another class becomes null here and leaves this model empty.
    QAbstractProxyModel::setSourceModel(qobject_cast<DatasetTableModel*>(aFuente));
    beginResetModel();
    FFuente = qobject_cast<DatasetTableModel*>(aFuente);
    // The kept keys refer to fields of the former source.
    FClavesGuardadas = TClavesGuardadas();
    if (FFuente) {
        // A source reset is passed on in two halves, so the views let go of their indexes before
        // the source changes its rows.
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
    // This marks the rows as due; they are built when a view first asks, after the reset has
    // ended.
    Reconstruir();
    endResetModel();
}

// Compares without regard to case and returns the first match, or -1 when the source is missing or
// does not show the field.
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
    // Collapsed groups are stored by level and path, which mean something else under other
    // grouping fields.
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
    // The count is part of the title's text alone, so a repaint of column 0 is enough and no row
    // is rebuilt.
    FCuentaEnTitulo = v;
    // Rows still to be rebuilt have not been read since the last reset: there is nothing to refresh.
    if (!FPorReconstruir && !FFilas.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
}

// Collapsed groups survive a new order, as their paths do not depend on it. The records of a group
// stay the same too, so no summary change is announced.
void GroupedTableModel::SetOrden(const QList<TOrdenCampo>& aOrden)
{
    beginResetModel();
    FOrden = aOrden;
    Reconstruir();
    endResetModel();
}

// Tells FuenteCambio whether an edit of this column can move a record to another place or group.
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
    // Marks without building, so several changes in a row cost one rebuild. Callers put this
    // between beginResetModel and endResetModel, because the row count may differ afterwards.
    LimpiarCaches();
    FPorReconstruir = true;
}

// Has to run before FFilas, FOrdenados, FListaGrupos or FDeFuente is read; until then they may
// describe the former records.
void GroupedTableModel::AlDia() const
{
    // The rows are derived state: building them on the first reading changes nothing the model answers.
    if (FPorReconstruir)
        const_cast<GroupedTableModel*>(this)->ReconstruirAhora();
}

void GroupedTableModel::ReconstruirAhora()
{
    // Cleared first, so that a reading made during the building does not start another one.
    FPorReconstruir = false;
    LimpiarCaches();
    FOrdenados.clear();
    FListaGrupos.clear();
    FFilas.clear();
    FDeFuente.clear();
    FColumnasGrupo.clear();
    if (!FFuente)
        return;
    // Grouping fields that are not columns are skipped; levels count the fields found, not the
    // names in FGrupos.
    for (const QString& g : FGrupos)
        if (const int c = ColumnaDeCampo(g); c >= 0)
            FColumnasGrupo.push_back(c);
    // The keys are read once, typed, for the sort and the grouping; they are kept for the next rebuild while the
    // records stay as they are.
    const TClavesGuardadas marca = MarcaClaves();
    std::vector<TClaves> claves;
    std::vector<const TField*> campos;
    Ordenar(claves, campos, marca);
    if (!FColumnasGrupo.empty())
        ArmarGrupos(0, 0, int(FOrdenados.size()), QString(), claves);
    ArmarFilas();
    // Replaced only now: Ordenar takes the reusable keys out of the old store, and ArmarGrupos
    // still needs them in "claves" before they are moved back below.
    FClavesGuardadas = marca;
    if (marca.Tabla)
        for (size_t k = 0; k < claves.size(); ++k)
            if (!claves[k].empty())  // a sort field never needed was not read
                FClavesGuardadas.Columnas.emplace_back(campos[k], std::move(claves[k]));
}

// Identifies the records the keys were read from by dataset, opening, data version and row count.
// The mark stays empty during an edit or insertion, when pending values can change under the same
// version, and with an empty mark no keys are kept.
GroupedTableModel::TClavesGuardadas GroupedTableModel::MarcaClaves() const
{
    TClavesGuardadas marca;
    const TDataSource* fuente = FFuente ? FFuente->DataSource() : nullptr;
    const TDataSet* ds = fuente ? fuente->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->State() != dsBrowse || FFuente->FilaInsertada() >= 0)
        return marca;
    marca.Tabla = ds;
    marca.Apertura = ds->OpenSerial();
    marca.Version = ds->DataVersion();
    marca.Filas = FFuente->rowCount();
    return marca;
}

// Hands over the kept keys when the mark still matches, else reads the column. Changing the sort
// from one field to another under the same grouping thus reads the new sort field and reuses the
// grouping keys.
GroupedTableModel::TClaves GroupedTableModel::ClavesDe(int aColumna, const TClavesGuardadas& aMarca)
{
    const TField* campo = FFuente->FieldOfColumn(aColumna);
    TClavesGuardadas& g = FClavesGuardadas;
    if (aMarca.Tabla && campo && g.Tabla == aMarca.Tabla && g.Apertura == aMarca.Apertura &&
        g.Version == aMarca.Version && g.Filas == aMarca.Filas)
        for (auto& [guardado, claves] : g.Columnas)
            if (guardado == campo && claves.size() == size_t(aMarca.Filas)) {
                guardado = nullptr;  // taken: a column asked twice reads its keys again
                return std::move(claves);
            }
    return LeerClaves(aColumna);
}

void GroupedTableModel::Ordenar(std::vector<TClaves>& aClaves, std::vector<const TField*>& aCampos,
                                const TClavesGuardadas& aMarca)
{
    const int n = FFuente->rowCount();
    // Starts as the source order, which the stable sort keeps among records that tie on all keys.
    FOrdenados.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        FOrdenados[size_t(i)] = i;
    // The keys: the grouping fields (read now: the groups are made of them), then the sort fields (descending ones
    // marked), each read the first time two records tie on every key before it: a sort by a unique field never
    // reads the fields after it.
    std::vector<bool> descendente;
    std::vector<int> columnas;
    for (int c : FColumnasGrupo) {
        aClaves.push_back(ClavesDe(c, aMarca));
        aCampos.push_back(FFuente->FieldOfColumn(c));
        descendente.push_back(false);
        columnas.push_back(c);
    }
    for (const TOrdenCampo& o : FOrden)
        if (const int c = ColumnaDeCampo(o.Campo); c >= 0) {
            // An empty place for now; the comparison below fills it if it is ever needed.
            aClaves.emplace_back();
            aCampos.push_back(FFuente->FieldOfColumn(c));
            descendente.push_back(o.Descendente);
            columnas.push_back(c);
        }
    // With fewer than two records nothing is compared, so the sort fields stay unread; the
    // grouping keys are already there for ArmarGrupos.
    if (aClaves.empty() || n < 2)
        return;
    std::vector<bool> leidas(aClaves.size(), false);
    for (size_t k = 0; k < FColumnasGrupo.size(); ++k)
        leidas[k] = true;
    // Compares key by key and stops at the first difference.
    std::stable_sort(FOrdenados.begin(), FOrdenados.end(), [&](int a, int b) {
        for (size_t k = 0; k < aClaves.size(); ++k) {
            if (!leidas[k]) {
                // Replaces the contents of one entry; the outer vector keeps its size, so the
                // other keys stay where they are during the sort.
                aClaves[k] = ClavesDe(columnas[k], aMarca);
                leidas[k] = true;
            }
            const int r = CompararClaves(aClaves[k][size_t(a)], aClaves[k][size_t(b)]);
            if (r != 0)
                return descendente[k] ? r > 0 : r < 0;
        }
        return false;
    });
}

// Cuts the sorted positions from aDesde up to, but not including, aHasta into runs that show the
// same text and splits each run again by the next field. A group is stored before its inner ones.
// With Norte holding two cities and Sur one, the list is Norte 0, its cities 1 and 2, Sur 3, its
// city 4; Fin is 3 for Norte and 5 for Sur.
void GroupedTableModel::ArmarGrupos(int aNivel, int aDesde, int aHasta, const QString& aClave,
                                    const std::vector<TClaves>& aClaves)
{
    const int columna = FColumnasGrupo[size_t(aNivel)];
    const TClaves& claves = aClaves[size_t(aNivel)];
    // Groups are made of the displayed text, so neighbouring values that differ but look alike,
    // such as two times of a day shown as a date, share a group.
    const auto texto = [&](int i) {
        return FFuente->data(FFuente->index(FOrdenados[size_t(i)], columna), Qt::DisplayRole).toString();
    };
    // The same value shows the same text: a record's text is read only where the value changes.
    const auto igual = [&](int i, int j) {
        const TClave& a = claves[size_t(FOrdenados[size_t(i)])];
        const TClave& b = claves[size_t(FOrdenados[size_t(j)])];
        if (a.Clase != b.Clase)
            return false;
        switch (a.Clase) {
        case TClave::Nula:
            return true;
        case TClave::Entero:
            return a.ValorEntero == b.ValorEntero;
        case TClave::Real:
            return a.ValorReal == b.ValorReal;
        default:
            // Compares the original texts: two that fold alike may still show differently.
            return a.Original == b.Original;
        }
    };
    int i = aDesde;
    while (i < aHasta) {
        const QString valor = texto(i);
        int j = i + 1;
        // The cheap key comparison comes first; the text is read only when the keys differ.
        while (j < aHasta && (igual(j - 1, j) || texto(j) == valor))
            ++j;
        TGrupo g;
        g.Nivel = aNivel;
        g.Desde = i;
        g.Hasta = j;
        // The path includes the outer values, so the same city under two zones gives two separate
        // keys.
        g.Clave = aClave + u'\x1f' + valor;
        g.Valor = valor;
        // A position and not a reference: the inner call adds to the vector, which may move its
        // elements.
        const size_t posicion = FListaGrupos.size();
        FListaGrupos.push_back(g);
        if (aNivel + 1 < int(FColumnasGrupo.size()))
            ArmarGrupos(aNivel + 1, i, j, g.Clave, aClaves);
        // One past the last inner group: where a walk continues when it skips this one.
        FListaGrupos[posicion].Fin = int(FListaGrupos.size());
        i = j;
    }
}

void GroupedTableModel::ArmarFilas()
{
    // -1 stays for records inside collapsed groups, which have no visible row. Callers that lay
    // the rows out again must empty FFilas first, as this method appends to it.
    FDeFuente.assign(FOrdenados.size(), -1);
    const auto datos = [this](int aDesde, int aHasta) {
        for (int i = aDesde; i < aHasta; ++i) {
            FDeFuente[size_t(FOrdenados[size_t(i)])] = int(FFilas.size());
            // Dato is the source row in a record's row, but the position in FListaGrupos in a
            // title or footer; the class must be checked before using it.
            FFilas.push_back({cfDato, int(FColumnasGrupo.size()), FOrdenados[size_t(i)]});
        }
    };
    if (FColumnasGrupo.empty()) {
        FFilas.reserve(FOrdenados.size());
        datos(0, int(FOrdenados.size()));
        return;
    }
    // Group footers take up rows only if some summary is meant for them.
    const bool pies = HayResumenesPieGrupo();
    FFilas.reserve(FOrdenados.size() + FListaGrupos.size() * (pies ? 2 : 1));
    const int ultimo = int(FColumnasGrupo.size()) - 1;
    // Walks the groups in order; a collapsed group skips its inner groups.
    std::vector<int> abiertos;  // the groups whose footer is still due, innermost last
    // Ends the open groups of this level or deeper, innermost first: when Sur follows Norte and
    // its last city, the city's footer comes before that of Norte.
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
        // The jump to Fin passes over the inner groups, and since the group is never opened it
        // gets no footer either.
        if (FContraidos.contains(ClaveContraido(grupo.Nivel, grupo.Clave))) {
            g = grupo.Fin;
            continue;
        }
        abiertos.push_back(g);
        // Records are laid out at the innermost level alone; an outer group covers the same
        // records and would repeat them.
        if (grupo.Nivel == ultimo)
            datos(grupo.Desde, grupo.Hasta);
        ++g;
    }
    // No further title comes to close the last groups, so their footers are added here.
    cerrar(0);
}

// --- Rows -------------------------------------------------------------------------------------------------------

GroupedTableModel::TClaseFila GroupedTableModel::ClaseFila(int aFila) const
{
    AlDia();
    // A row out of range also reads as cfDato, so callers that go on to index FFilas check the
    // range themselves.
    return aFila >= 0 && aFila < int(FFilas.size()) ? FFilas[size_t(aFila)].Clase : cfDato;
}

int GroupedTableModel::NivelFila(int aFila) const
{
    AlDia();
    return aFila >= 0 && aFila < int(FFilas.size()) ? FFilas[size_t(aFila)].Nivel : 0;
}

int GroupedTableModel::FilaFuente(int aFila) const
{
    AlDia();
    // Titles and footers have no source row and give -1, which the mapping and header methods rely
    // on.
    if (aFila < 0 || aFila >= int(FFilas.size()) || FFilas[size_t(aFila)].Clase != cfDato)
        return -1;
    return FFilas[size_t(aFila)].Dato;
}

// Gives -1 both for a row out of range and for a record hidden in a collapsed group.
int GroupedTableModel::FilaProxy(int aFilaFuente) const
{
    AlDia();
    return aFilaFuente >= 0 && aFilaFuente < int(FDeFuente.size()) ? FDeFuente[size_t(aFilaFuente)] : -1;
}

int GroupedTableModel::CuentaFila(int aFila) const
{
    AlDia();
    switch (ClaseFila(aFila)) {
    case cfGrupo: {
        // A title counts all records of its range, inner groups included, whether collapsed or
        // not.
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
    AlDia();
    if (ClaseFila(aFila) != cfGrupo || aFila >= int(FFilas.size()))
        return false;
    const TGrupo& g = FListaGrupos[size_t(FFilas[size_t(aFila)].Dato)];
    return !FContraidos.contains(ClaveContraido(g.Nivel, g.Clave));
}

void GroupedTableModel::SetExpandido(int aFila, bool v)
{
    AlDia();
    // Asking for the state a group already has does nothing, which spares the views a reset.
    if (aFila < 0 || aFila >= int(FFilas.size()) || ClaseFila(aFila) != cfGrupo || Expandido(aFila) == v)
        return;
    const TGrupo& g = FListaGrupos[size_t(FFilas[size_t(aFila)].Dato)];
    const QString clave = ClaveContraido(g.Nivel, g.Clave);
    beginResetModel();
    if (v)
        FContraidos.remove(clave);
    else
        FContraidos.insert(clave, true);
    // Order and groups are unchanged, so the visible rows alone are laid out again and the cached
    // summaries stay valid.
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
    // If a rebuild is due, it will find the list of collapsed groups empty and needs no help here.
    if (!FPorReconstruir) {
        FFilas.clear();
        ArmarFilas();
    }
    endResetModel();
}

void GroupedTableModel::ContraerTodo()
{
    // The groups must exist before they can be marked; with a rebuild due, the list would be out
    // of date.
    AlDia();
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
    // Cached footer texts were made from the old summaries.
    LimpiarCaches();
    if (!FPorReconstruir) {
        // Laid out again because group footers may have appeared or gone; sorting and grouping do
        // not depend on the summaries.
        FFilas.clear();
        ArmarFilas();
    }
    endResetModel();
    emit ResumenesCambiados();
}

void GroupedTableModel::AgregarResumen(const TResumenColumna& v)
{
    QList<TResumenColumna> r = FResumenes;
    r << v;
    SetResumenes(r);
}

// Takes the field's summaries, of whatever type, out of the places flagged and drops those left
// with no place. One shown in the footer and in the group footers, removed with aPie alone, stays
// in the group footers.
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

// The range counts sorted positions, which FOrdenados turns into source rows; it covers a group
// or, from 0 to the end, all records.
double GroupedTableModel::Valor(const TResumenColumna& r, int aDesde, int aHasta, QString* aTextoExtremo) const
{
    // Counts records, nulls included: for 10, null and 20 the count is 3, while the average below
    // divides by 2 and gives 15.
    if (r.Tipo == trConteo)
        return aHasta - aDesde;
    const int columna = ColumnaDeCampo(r.Campo);
    if (columna < 0)
        return 0;
    if (r.Tipo == trSuma || r.Tipo == trPromedio) {
        // Nulls are left out; the column's numbers are read once until the data change.
        const TNumeros& numeros = Numeros(columna);
        double suma = 0;
        int cuenta = 0;
        for (int i = aDesde; i < aHasta; ++i)
            if (const double v = numeros[size_t(FOrdenados[size_t(i)])]; !std::isnan(v)) {
                suma += v;
                ++cuenta;
            }
        // With no value to average the result is 0, which avoids a division by zero.
        return r.Tipo == trSuma ? suma : cuenta ? suma / cuenta : 0.0;
    }
    // Minimum and maximum: by the same order as the sort.
    const TField* campo = FFuente->FieldOfColumn(columna);
    Variant extremo;
    TClave claveExtremo;
    int filaExtremo = -1;
    for (int i = aDesde; i < aHasta; ++i) {
        const int fila = FOrdenados[size_t(i)];
        Variant v = ValorFuente(fila, campo);
        if (v.IsClear())
            continue;
        TClave k = ClaveDe(v);
        const int c = filaExtremo < 0 ? 0 : CompararClaves(k, claveExtremo);
        // The first value found is taken as it is; after that a strict comparison keeps the
        // earlier record on a tie.
        if (filaExtremo < 0 || (r.Tipo == trMinimo ? c < 0 : c > 0)) {
            extremo = std::move(v);
            claveExtremo = std::move(k);
            filaExtremo = fila;
        }
    }
    if (filaExtremo < 0)
        return 0.0;
    // Extremes that are not numbers (dates, texts, Booleans) read as the record shows them.
    if (aTextoExtremo && !extremo.IsNumeric())
        *aTextoExtremo = FFuente->data(FFuente->index(filaExtremo, columna), Qt::DisplayRole).toString();
    return NumeroDe(extremo);
}

// Reads a column once for all groups, indexed by source row. The reference points into the cache,
// so use it before another column is read or the caches are emptied.
const GroupedTableModel::TNumeros& GroupedTableModel::Numeros(int aColumna) const
{
    if (auto i = FNumeros.constFind(aColumna); i != FNumeros.constEnd())
        return i.value();
    const int n = FFuente->rowCount();
    TNumeros numeros(static_cast<size_t>(n));
    const TField* campo = FFuente->FieldOfColumn(aColumna);
    for (int i = 0; i < n; ++i)
        numeros[size_t(i)] = NumeroDe(ValorFuente(i, campo));
    return FNumeros.insert(aColumna, std::move(numeros)).value();
}

// Has to follow any change of values, rows or summaries; both caches are filled again on demand.
void GroupedTableModel::LimpiarCaches()
{
    FCache.clear();
    FNumeros.clear();
}

QString GroupedTableModel::TextoDeResumen(const TResumenColumna& r, int aDesde, int aHasta) const
{
    QString extremo;
    const double v = Valor(r, aDesde, aHasta, &extremo);
    // A date or text extreme is shown as its record displays it, without any number format.
    if (!extremo.isEmpty())
        return r.Prefijo + extremo;
    QString formato = r.Formato;
    // Without a format of its own, a count shows as a whole number and other summaries take the
    // display format of a numeric field; failing that, the number is written plainly.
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
    AlDia();
    // A negative row asks for the total over all records, also those in collapsed groups.
    if (aFila < 0)
        return Valor(aResumen, 0, int(FOrdenados.size()));
    if (ClaseFila(aFila) == cfDato || aFila >= int(FFilas.size()))
        return 0;
    // A title and a footer both hold their group's position, so either gives the same value.
    const TGrupo& g = FListaGrupos[size_t(FFilas[size_t(aFila)].Dato)];
    return Valor(aResumen, g.Desde, g.Hasta);
}

// The texts of the summaries of one column over a range, joined with a blank; cached until the data change.
QString GroupedTableModel::TextoPieGrupo(int aGrupo, int aColumna) const
{
    AlDia();
    // Group and column packed into one key: the grand total (-1) takes 0 to 4095, and group 2 with
    // column 5 gives 3 * 4096 + 5 = 12293. Keys stay distinct while there are fewer than 4096
    // columns.
    const qint64 clave = (qint64(aGrupo) + 1) * 4096 + aColumna;
    if (auto i = FCache.constFind(clave); i != FCache.constEnd())
        return i.value();
    TField* f = FieldOfColumn(aColumna);
    QStringList textos;
    if (f) {
        const int desde = aGrupo < 0 ? 0 : FListaGrupos[size_t(aGrupo)].Desde;
        const int hasta = aGrupo < 0 ? int(FOrdenados.size()) : FListaGrupos[size_t(aGrupo)].Hasta;
        // The grand total and the group footers choose their summaries by different flags, so a
        // field may show one and not the other.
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
    // Stored in upper case, as EsColumnaMarca looks names up, and removed first so that a field is
    // not listed twice.
    FMarcas.removeAll(aCampo.toUpper());
    if (v)
        FMarcas << aCampo.toUpper();
    if (!FPorReconstruir && !FFilas.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool GroupedTableModel::EsColumnaMarca(int aColumna) const
{
    if (FMarcas.isEmpty())  // asked for every cell read
        return false;
    TField* f = FieldOfColumn(aColumna);
    return f && FMarcas.contains(f->FieldName().toUpper());
}

// --- The model --------------------------------------------------------------------------------------------------

QModelIndex GroupedTableModel::index(int row, int column, const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children. Asking for the row count also builds rows that
    // are due.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex GroupedTableModel::parent(const QModelIndex&) const { return QModelIndex(); }

int GroupedTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    AlDia();
    return int(FFilas.size());
}

int GroupedTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FFuente ? 0 : FFuente->columnCount();
}

QModelIndex GroupedTableModel::mapToSource(const QModelIndex& i) const
{
    // Titles, footers and indexes of another model map to an invalid index.
    const int fila = i.isValid() && i.model() == this ? FilaFuente(i.row()) : -1;
    return fila < 0 ? QModelIndex() : FFuente->index(fila, i.column());
}

QModelIndex GroupedTableModel::mapFromSource(const QModelIndex& i) const
{
    // A record in a collapsed group maps to an invalid index, so callers must be ready for one.
    const int fila = i.isValid() && i.model() == FFuente ? FilaProxy(i.row()) : -1;
    return fila < 0 ? QModelIndex() : index(fila, i.column());
}

QVariant GroupedTableModel::data(const QModelIndex& index, int role) const
{
    AlDia();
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
        // The title's text sits in column 0; the row's other cells stay empty.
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
            // The source row can be compared with the view position here because in dsEdit no
            // inserted row shifts the others.
            if (ds && ds->State() == dsEdit && fila.Dato == ds->CurrentViewIndex())
                marcado = f->AsBoolean();  // the record being edited shows its pending value
            else
                marcado = FFuente->data(mapToSource(index), Qt::EditRole).toBool();
            return marcado ? Qt::Checked : Qt::Unchecked;
        }
        // A check column shows the box alone, without the value's text beside it.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QVariant();
    }
    return FFuente->data(mapToSource(index), role);
}

bool GroupedTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QModelIndex fuente = mapToSource(index);
    // Titles and footers cannot be written to.
    if (!fuente.isValid())
        return false;
    if (role == Qt::CheckStateRole && EsColumnaMarca(index.column())) {
        TField* f = FieldOfColumn(index.column());
        TDataSet* ds = f ? f->DataSet() : nullptr;
        if (!ds || !ds->Active() || !f->CanModify())
            return false;
        // The field writes to the dataset's current record, so the cursor has to be on this row
        // first.
        FFuente->SetCurrentRow(fuente.row());
        // Taken after the move, and decides who posts: a click while browsing edits and posts at
        // once, while a click during an edit stays pending with the rest of that record.
        const bool editando = ds->State() != dsBrowse;
        if (!editando)
            ds->Edit();
        // Qt::Checked is 2, so a plain true (1) passed as the value writes false.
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
    // Enabled but not selectable or editable, which keeps the selection on records.
    if (ClaseFila(index.row()) != cfDato)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = FFuente->flags(mapToSource(index));
    if (EsColumnaMarca(index.column())) {
        // No cell editor for a check column. The box can be clicked whenever the field can be
        // modified, even if the source's Editable is off.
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
    // The number or "*" comes from the source row, so after sorting the numbers need not run in
    // sequence; titles and footers have none.
    const int fila = FilaFuente(section);
    return fila < 0 ? QVariant() : FFuente->headerData(fila, orientation, role);
}

void GroupedTableModel::FuenteCambio(const QModelIndex& aDesde, const QModelIndex& aHasta)
{
    if (!aDesde.isValid() || !aHasta.isValid())
        return;
    // A value changed in place (an edit, calculated fields computed again): no kept key is trusted.
    FClavesGuardadas = TClavesGuardadas();
    if (FPorReconstruir) {
        // The rows have not been read since the last reset: the rebuild due reads the new value.
        LimpiarCaches();
        emit ResumenesCambiados();
        return;
    }
    // One key column within the changed range is enough to rebuild everything.
    for (int c = aDesde.column(); c <= aHasta.column(); ++c)
        if (ColumnaClave(c)) {
            // A grouping or sort value changed: the record may belong elsewhere.
            beginResetModel();
            Reconstruir();
            endResetModel();
            emit ResumenesCambiados();
            return;
        }
    LimpiarCaches();
    // Records in collapsed groups have no row to repaint and are skipped.
    for (int r = aDesde.row(); r <= aHasta.row(); ++r)
        if (const int fila = FilaProxy(r); fila >= 0)
            emit dataChanged(index(fila, aDesde.column()), index(fila, aHasta.column()));
    // All group footers are repainted, because a record belongs to one group at every level and
    // the changed value may count in several footers.
    if (HayResumenesPieGrupo())
        for (int i = 0; i < int(FFilas.size()); ++i)
            if (FFilas[size_t(i)].Clase == cfPieGrupo)
                emit dataChanged(index(i, 0), index(i, columnCount() - 1), {Qt::DisplayRole});
    emit ResumenesCambiados();
}
