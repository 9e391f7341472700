#pragma once
// The selectable lists' rules, free of widgets: the selection of the records (a check mark per record, never
// written to the dataset), the cell colours and heights, the card sizes and the text filter.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

enum TRecordType { rtChecked, rtUnChecked, rtAll };

// A record's check mark: never set (Null), unchecked, checked. A record never set counts as unchecked everywhere.
enum class TMarca : signed char { Nula = -1, No = 0, Si = 1 };

// The selection of one list over its records (by record index, the dataset's order). Single mode keeps at most one
// record checked; multiple mode checks several and remembers their keys, so that they are checked again when the
// records are rebuilt.
class TSeleccionLista {
public:
    // Asked before a selection changes (key, new state, may refuse).
    std::function<void(const QString& KeyValue, bool Selected, bool& Accept)> OnSelectingItem;
    // After an accepted change; never nested: a selection made inside it does not raise it again.
    std::function<void()> OnItemSelected;
    // After OnItemSelected, with the key and the new state.
    std::function<void(const QString& KeyValue, bool Selected)> OnItemSelectedEx;
    // A record selected by its key in single mode gets the focus.
    std::function<void(int Registro)> EnfocarRegistro;

    // The records were rebuilt: one key text per record (aHayClave false: the list has no key field). Every mark
    // becomes Null and no record is selected; the remembered keys are checked again (Revincular).
    void Reconstruir(QStringList aClaves, bool aHayClave);
    // Checks again what the list remembers: the listed keys in multiple mode, KeyValue in single mode.
    void Revincular();

    int Registros() const { return int(FMarcas.size()); }
    bool HayClave() const { return FHayClave; }
    QString Clave(int R) const { return FClaves.value(R); }
    TMarca Marca(int R) const;
    void PonerMarca(int R, TMarca aMarca);
    // Checked (a Null mark is unchecked).
    bool Marcado(int R) const { return Marca(R) == TMarca::Si; }

    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v) { FMultiSelect = v; }

    // Selecting a record (a tap, Space or Enter, the select operations): asks OnSelectingItem, toggles the record
    // and raises the events. Nothing without records, without a key or for a record out of range.
    void Seleccionar(int R);
    // The toggle alone, without events.
    void Invertir(int R);
    // Checks every record of that key; in single mode it becomes the selection and gets the focus. No event; an
    // unknown key changes nothing.
    void SeleccionarPorClave(const QString& K);

    // Multiple mode: the key joins the remembered keys (once) and its records are checked.
    void AddSelectedItem(const QString& K);
    void AddSelectedItems(const QStringList& aClaves);
    // The key leaves the remembered keys; the records keep their marks.
    void DeleteSelectedItem(const QString& K);
    // Multiple mode: checks again the records of every remembered key.
    void Refresh();
    // Multiple mode: every record checked and remembered.
    void SelectAll();
    void DeselectAll();

    QStringList GetSelectedItems() const;
    bool IsSelectedItem(const QString& K) const;
    // The keys of the records that satisfy aCoincide, in record order, by their mark.
    QStringList Collect(const std::function<bool(int)>& aCoincide, TRecordType aTipo) const;

    QString KeyValue() const { return FSelectedItemKeyValue; }
    std::optional<int> SelectedItemRecordIndex() const { return FSelectedItemRecordIndex; }
    std::optional<int> LastSelectedItemRecordIndex() const { return FLastSelectedItemRecordIndex; }
    const QStringList& SelectedItems() const { return FSelectedItems; }

private:
    bool Valido(int R) const { return R >= 0 && R < Registros(); }
    std::vector<TMarca> FMarcas;
    QStringList FClaves;
    bool FHayClave = false;
    bool FMultiSelect = false;
    bool BandClick = true;
    QStringList FSelectedItems;
    std::optional<int> FSelectedItemRecordIndex;
    std::optional<int> FLastSelectedItemRecordIndex;
    QString FSelectedItemKeyValue;
};

// The cell text colour that reads on a background: black when (largest + smallest channel) / 2 is 100 or more.
bool TextoNegroSobre(int R, int G, int B);

// A cell's height: 60 with fewer than two visible items (unless heights adjust by themselves), the item's own
// height when one was given, else the default height. Without visible items and with self-adjusting heights: the
// computed height.
int AltoCelda(bool aAutoAjuste, int aItemsVisibles, std::optional<int> aAltoItem, int aAltoDefecto, int aCalculado);

// Card sizes: the width asked (0: 230); the card height (borders, the visible items' cells, indents and 32).
int AnchoTarjeta(int aPedido);
int AltoTarjeta(int aBorde, int aItemsVisibles, int aAltoDefecto, int aSangria);
// The height that shows at most aMaxFilas rows of cards of that height (0 when not even one card fits across).
int AltoAjustado(int aAltoTarjeta, int aRegistros, int aAnchoGrilla, int aAnchoTarjeta, int aSangria, int aMaxFilas);

// The text filter: a record stays when any of its filter fields contains the text, letter case ignored; the text
// matches itself ("%" and "_" are no wildcards). A Null field matches nothing; no filter fields hides nothing.
bool CoincideFiltro(const std::vector<std::optional<QString>>& aValores, const QString& aTexto, bool aHayCampos);
