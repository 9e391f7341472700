#pragma once
// GroupedTableModel: the grid's view of a DatasetTableModel grouped by one or more fields, with summaries.
//
// Rows: for every group (outermost field first) a group row, then its inner groups or its records, then (when any
// summary goes to the group footers) a group-footer row. The records are ordered by the grouping fields, then by
// the sort fields (SetOrden), then in the dataset's order. Groups start expanded; a collapsed group shows its group
// row only. Without grouping fields the rows are the records (in the sort order when one is given) and the model
// still serves the grid footer's summaries and the check columns.
//
// The model is rebuilt lazily: a reset (of the source or of the settings) marks the rows out of date and the first
// reading after it (row count, a row's data or kind, a summary, a mapping) sorts and groups the records as they are
// then.
//
// Columns are the source model's, one for one (the grid hides the grouping columns). A data row maps to one record
// of the dataset (FilaFuente / FilaProxy); group and footer rows map to none, so selecting them never moves the
// dataset's cursor. The model rebuilds when the source resets (open, close, post, delete, filter, sort) and when a
// grouping or sort field of a record changes; another field's change is passed on as dataChanged and refreshes the
// summaries. Expanded and collapsed groups keep their state across rebuilds (by the group's values).
//
// Summaries (TResumenColumna): sum, count, minimum, maximum or average of a field, shown in the grid footer and/or
// the group footers with a FormatFloat mask ("#,###,###,###,##0." shows 1234567.6 as "1,234,568"; "Documentos: ,0"
// shows a count of 1234 as "Documentos: 1,234"). Null values are left out of sums, averages and extremes; a count
// counts the records.

#include "controls/core/DatasetTableModel.h"

#include <QAbstractProxyModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <vector>

enum TTipoResumen { trSuma, trConteo, trMinimo, trMaximo, trPromedio };

// One summary of a field.
struct TResumenColumna {
    TResumenColumna() = default;
    TResumenColumna(const QString& aCampo, TTipoResumen aTipo = trSuma, const QString& aFormato = QString(),
                    const QString& aPrefijo = QString(), bool aEnPie = true, bool aEnPieGrupo = true,
                    bool aEnCabeceraGrupo = false)
        : Campo(aCampo), Tipo(aTipo), Formato(aFormato), Prefijo(aPrefijo), EnPie(aEnPie), EnPieGrupo(aEnPieGrupo),
          EnCabeceraGrupo(aEnCabeceraGrupo)
    {}
    QString Campo;  // the field summarised (the column it shows under)
    TTipoResumen Tipo = trSuma;
    QString Formato;         // FormatFloat mask; empty: the field's display format (numbers) or " ########0" (counts)
    QString Prefijo;         // text written before the value ("Sum ", ...); usually empty
    bool EnPie = true;       // shown in the grid footer
    bool EnPieGrupo = true;  // shown in the group footers
    bool EnCabeceraGrupo = false;  // written after the group row's caption, two blanks before it
};

// One field of the sort order inside the groups.
struct TOrdenCampo {
    TOrdenCampo() = default;
    TOrdenCampo(const QString& aCampo, bool aDescendente = false) : Campo(aCampo), Descendente(aDescendente) {}
    QString Campo;
    bool Descendente = false;
};

// The text of a summary value: the prefix and the value through the mask (FormatFloat; an empty mask gives the
// general format).
QString TextoResumen(const QString& aPrefijo, const QString& aFormato, double aValor);
// A group row's caption: "Estado: Pendiente", with the count when asked (aCuenta >= 0): "Estado: Pendiente (3)".
QString TituloGrupo(const QString& aTitulo, const QString& aValor, int aCuenta = -1);

// A text folded for comparisons without regard to case: QString::toCaseFolded's result, made without the
// general tables for plain ASCII (shared, not copied, when it has no capital letter).
QString TextoPlegado(const QString& aTexto);

class GroupedTableModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    enum TClaseFila { cfDato, cfGrupo, cfPieGrupo };
    // Extra roles: ClaseFilaRole (TClaseFila), NivelRole (the group level, from 0; data rows: the number of
    // grouping fields), ExpandidoRole (a group row's state), FilaFuenteRole (a data row's source row, else -1).
    enum { ClaseFilaRole = Qt::UserRole + 40, NivelRole, ExpandidoRole, FilaFuenteRole };

    explicit GroupedTableModel(QObject* parent = nullptr);
    ~GroupedTableModel() override;

    // The source must be a DatasetTableModel (other models are refused with nullptr).
    void setSourceModel(QAbstractItemModel* aFuente) override;
    DatasetTableModel* Fuente() const { return FFuente; }
    TField* FieldOfColumn(int aColumna) const { return FFuente ? FFuente->FieldOfColumn(aColumna) : nullptr; }
    // The column of a field (by name, any case), -1 when the grid does not show it.
    int ColumnaDeCampo(const QString& aCampo) const;

    // --- Grouping ---
    // Groups by these fields, outermost first (empty: no groups). Every group starts expanded.
    void SetGrupos(const QStringList& aCampos);
    QStringList Grupos() const { return FGrupos; }
    bool Agrupado() const { return !FGrupos.isEmpty(); }
    // Whether a column is a grouping column (the grid hides it).
    bool EsColumnaAgrupadora(int aColumna) const;
    // The group rows show their record count: "Estado: Pendiente (3)".
    void SetCuentaEnTitulo(bool v);
    bool CuentaEnTitulo() const { return FCuentaEnTitulo; }
    // The order of the records inside their groups.
    void SetOrden(const QList<TOrdenCampo>& aOrden);
    QList<TOrdenCampo> Orden() const { return FOrden; }

    // --- Rows ---
    TClaseFila ClaseFila(int aFila) const;
    int NivelFila(int aFila) const;
    // The source row of a data row (-1 for group and footer rows); the row of a source row (-1 inside a collapsed
    // group or out of range).
    int FilaFuente(int aFila) const;
    int FilaProxy(int aFilaFuente) const;
    // The records under a group row (or 1 for a data row, 0 for a footer row).
    int CuentaFila(int aFila) const;
    bool Expandido(int aFila) const;
    // Expands or collapses the group of a group row (other rows: nothing). Collapsing an outer group hides its
    // inner groups too; they keep their own state.
    void SetExpandido(int aFila, bool v);
    void ExpandirTodo();
    void ContraerTodo();

    // --- Summaries ---
    void SetResumenes(const QList<TResumenColumna>& v);
    void AgregarResumen(const TResumenColumna& v);
    // Removes the summaries of a field at the footer, the group footers, the group rows (a summary left with no
    // place goes).
    void QuitarResumen(const QString& aCampo, bool aPie, bool aPieGrupo, bool aCabeceraGrupo = false);
    QList<TResumenColumna> Resumenes() const { return FResumenes; }
    bool HayResumenesPie() const;
    bool HayResumenesPieGrupo() const;
    // The grid footer's text of a column ("" without a summary there; several summaries of one column are joined
    // with a blank).
    QString TextoPie(int aColumna) const;
    // The value of a summary over all records, or over the records of a group row's group (aFila >= 0).
    double ValorResumen(const TResumenColumna& aResumen, int aFila = -1) const;

    // --- Check columns ---
    // Boolean fields shown as a check box: the cell gives Qt::CheckStateRole and no text, and a click toggles the
    // field (the cursor moves to the record, which is posted unless it was already being edited).
    void SetColumnaMarca(const QString& aCampo, bool v = true);
    bool EsColumnaMarca(int aColumna) const;

    // --- QAbstractProxyModel ---
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    // Group rows: DisplayRole of column 0 is the caption (the grid spans it over the row); footer rows: the group
    // summaries' texts under their columns.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The summaries' values changed (the footer repaints).
    void ResumenesCambiados();

private:
    struct TFila {
        TClaseFila Clase;
        int Nivel;
        int Dato;  // data row: source row; group/footer row: the group's index
    };
    struct TGrupo {
        int Nivel;
        int Desde, Hasta;  // the group's records: positions [Desde, Hasta) of FOrdenados
        QString Clave;     // the values of the group's fields, outermost first
        QString Valor;     // the group field's display text
        int Fin = 0;       // the index past its inner groups in FListaGrupos
    };
    // A sort or grouping value of one record, typed once per rebuild: nulls first, then numbers (dates and exact
    // decimals among them) by value, then texts without regard to case (Plegado: the case-folded text).
    struct TClave {
        enum TClase : unsigned char { Nula, Entero, Real, Texto } Clase = Nula;
        qint64 ValorEntero = 0;
        double ValorReal = 0;
        QString Plegado;
        QString Original;
    };
    // The keys of one column, by source row.
    using TClaves = std::vector<TClave>;
    // The numbers of a summed column, by source row (NaN: null), read once until the data change.
    using TNumeros = std::vector<double>;

    // The keys of the last rebuild, kept for the next one while the records stay as they were (the same dataset
    // and opening, the same DataVersion and rows, browsing, no field change since): a listing sorted and grouped
    // again reads its keys once.
    struct TClavesGuardadas {
        const TDataSet* Tabla = nullptr;
        quint64 Apertura = 0;
        quint64 Version = 0;
        int Filas = -1;
        std::vector<std::pair<const TField*, TClaves>> Columnas;
    };

    // The rows are rebuilt when next read: a source reset followed by new settings (order, groups, summaries)
    // sorts and groups once, at the first read after them.
    void Reconstruir();
    // Rebuilds now when a rebuild is due; every reading of the rows goes through it.
    void AlDia() const;
    void ReconstruirAhora();
    // The records' mark for kept keys; Tabla null when keys must not be kept (no dataset, a record being edited or
    // inserted).
    TClavesGuardadas MarcaClaves() const;
    // The keys of a column: the kept ones when they still hold, else read.
    TClaves ClavesDe(int aColumna, const TClavesGuardadas& aMarca);
    void Ordenar(std::vector<TClaves>& aClaves, std::vector<const TField*>& aCampos, const TClavesGuardadas& aMarca);
    void ArmarFilas();
    void ArmarGrupos(int aNivel, int aDesde, int aHasta, const QString& aClave, const std::vector<TClaves>& aClaves);
    // The value of a source row's field as the source model gives it (the record being edited or inserted shows
    // its pending value), read from the dataset without going through QVariant.
    Variant ValorFuente(int aFila, const TField* aCampo) const;
    static TClave ClaveDe(const Variant& v);
    // -1, 0 or 1.
    static int CompararClaves(const TClave& a, const TClave& b);
    TClaves LeerClaves(int aColumna) const;
    const TNumeros& Numeros(int aColumna) const;
    void LimpiarCaches();
    void FuenteCambio(const QModelIndex& aDesde, const QModelIndex& aHasta);
    bool ColumnaClave(int aColumna) const;
    QString TextoPieGrupo(int aGrupo, int aColumna) const;
    double Valor(const TResumenColumna& r, int aDesde, int aHasta, QString* aTextoExtremo = nullptr) const;
    QString TextoDeResumen(const TResumenColumna& r, int aDesde, int aHasta) const;

    DatasetTableModel* FFuente = nullptr;
    QStringList FGrupos;
    QList<TOrdenCampo> FOrden;
    QList<TResumenColumna> FResumenes;
    QStringList FMarcas;
    bool FCuentaEnTitulo = false;
    std::vector<int> FOrdenados;       // source rows in display order
    std::vector<TGrupo> FListaGrupos;  // in display order
    std::vector<TFila> FFilas;
    std::vector<int> FDeFuente;             // source row -> proxy row (-1: hidden)
    QHash<QString, bool> FContraidos;       // group keys (level + key) that are collapsed
    std::vector<int> FColumnasGrupo;        // the grouping fields' columns (fields the grid shows)
    mutable QHash<qint64, QString> FCache;  // summary texts by group and column
    mutable QHash<int, TNumeros> FNumeros;  // summed columns' numbers by column
    TClavesGuardadas FClavesGuardadas;
    bool FPorReconstruir = false;  // the rows above are out of date: the next reading rebuilds them
    QList<QMetaObject::Connection> FConexiones;
};
