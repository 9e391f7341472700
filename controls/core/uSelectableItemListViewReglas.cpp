/*
 * Keeps the selection of a list of records by key, so it survives a rebuild of the rows, and
 * computes card sizes and filter matches. FMarcas runs parallel to FClaves and holds what each row
 * shows, while FSelectedItems (multiple selection) or FSelectedItemKeyValue (single) holds the
 * keys that outlive the rows. Reconstruir replaces the rows and marks them again from those keys.
 * Seleccionar is the path that asks and notifies the handlers; the methods that work by key change
 * marks without firing the selection events.
 */
#include "controls/core/uSelectableItemListViewReglas.h"

#include <algorithm>
#include <cmath>

void TSeleccionLista::Reconstruir(QStringList aClaves, bool aHayClave)
{
    FClaves = std::move(aClaves);
    FHayClave = aHayClave;
    FMarcas.assign(size_t(FClaves.size()), TMarca::Nula);
    // The stored row numbers refer to the old order and must go before Revincular, or it would
    // clear the mark of an unrelated row.
    FSelectedItemRecordIndex.reset();
    FLastSelectedItemRecordIndex.reset();
    Revincular();
}

void TSeleccionLista::Revincular()
{
    if (FMultiSelect)
        Refresh();
    else if (!FSelectedItemKeyValue.isEmpty())
        SeleccionarPorClave(FSelectedItemKeyValue);
}

TMarca TSeleccionLista::Marca(int R) const { return Valido(R) ? FMarcas[size_t(R)] : TMarca::Nula; }

// Changes the mark only; the selected keys stay as they are.
void TSeleccionLista::PonerMarca(int R, TMarca aMarca)
{
    if (Valido(R))
        FMarcas[size_t(R)] = aMarca;
}

void TSeleccionLista::Invertir(int R)
{
    if (!Valido(R))
        return;
    const bool estaba = Marcado(R);
    FMarcas[size_t(R)] = estaba ? TMarca::No : TMarca::Si;
    const QString k = FClaves.value(R);
    if (FMultiSelect) {
        if (estaba)
            DeleteSelectedItem(k);
        else
            AddSelectedItem(k);
        // With multiple selection this is the last key toggled, even when the toggle unmarked it.
        FSelectedItemKeyValue = k;
    } else {
        FSelectedItemKeyValue = estaba ? QString() : k;
    }
}

void TSeleccionLista::Seleccionar(int R)
{
    if (Registros() == 0 || R < 0 || !FHayClave)
        return;
    // With a single record, any row number that is not negative means that record.
    if (Registros() == 1)
        R = 0;
    if (!Valido(R))
        return;
    const QString k = FClaves.value(R);
    const bool nuevo = !Marcado(R);
    bool accept = true;
    // Asked before anything changes, so a refusal leaves marks and keys untouched. nuevo is the
    // state the row would get.
    if (OnSelectingItem)
        OnSelectingItem(k, nuevo, accept);
    if (!accept)
        return;
    if (FMultiSelect) {
        Invertir(R);
        FLastSelectedItemRecordIndex = R;
    } else {
        Invertir(R);
        // Single selection: the row chosen before loses its mark. The same row is excluded, since
        // Invertir has just set its mark.
        if (FSelectedItemRecordIndex && *FSelectedItemRecordIndex != R && Valido(*FSelectedItemRecordIndex))
            FMarcas[size_t(*FSelectedItemRecordIndex)] = TMarca::No;
        FSelectedItemRecordIndex = R;
    }
    // BandClick is off while the handler runs, so a Seleccionar called from inside it does not
    // call OnItemSelected again. The destructor turns it back on even if the handler throws.
    if (OnItemSelected && BandClick) {
        BandClick = false;
        struct Restaurar {
            bool& b;
            ~Restaurar() { b = true; }
        } restaurar{BandClick};
        OnItemSelected();
    }
    if (OnItemSelectedEx)
        OnItemSelectedEx(k, nuevo);
}

void TSeleccionLista::SeleccionarPorClave(const QString& K)
{
    if (!FHayClave)
        return;
    // The loop goes on after a match, so with multiple selection every row sharing the key is
    // marked. With single selection the last one wins: if rows 2 and 5 match, 2 is marked and then
    // cleared when 5 is reached. An unknown key changes nothing.
    for (int r = 0; r < Registros(); ++r) {
        if (FClaves.at(r) != K)
            continue;
        FMarcas[size_t(r)] = TMarca::Si;
        if (!FMultiSelect) {
            if (FSelectedItemRecordIndex && *FSelectedItemRecordIndex != r && Valido(*FSelectedItemRecordIndex))
                FMarcas[size_t(*FSelectedItemRecordIndex)] = TMarca::No;
            FSelectedItemKeyValue = K;
            FSelectedItemRecordIndex = r;
            if (EnfocarRegistro)
                EnfocarRegistro(r);
        }
    }
}

void TSeleccionLista::AddSelectedItem(const QString& K)
{
    if (!FMultiSelect)
        return;
    // The key is kept even when no row has it now, so Refresh can mark it once such a row appears.
    if (!FSelectedItems.contains(K))
        FSelectedItems.append(K);
    SeleccionarPorClave(K);
}

void TSeleccionLista::AddSelectedItems(const QStringList& aClaves)
{
    for (const QString& k : aClaves)
        AddSelectedItem(k);
}

// Leaves the row's mark alone; Invertir has already cleared it when it calls this.
void TSeleccionLista::DeleteSelectedItem(const QString& K) { FSelectedItems.removeAll(K); }

void TSeleccionLista::Refresh()
{
    if (!FMultiSelect)
        return;
    // Only adds marks; rows whose key is not in the list keep the mark they had.
    for (const QString& k : std::as_const(FSelectedItems))
        SeleccionarPorClave(k);
}

void TSeleccionLista::SelectAll()
{
    if (!FMultiSelect)
        return;
    // Keys without a row in the present list are dropped here, and repeated keys are stored once.
    FSelectedItems.clear();
    for (int r = 0; r < Registros(); ++r) {
        FMarcas[size_t(r)] = TMarca::Si;
        if (!FSelectedItems.contains(FClaves.at(r)))
            FSelectedItems.append(FClaves.at(r));
    }
}

void TSeleccionLista::DeselectAll()
{
    if (FMultiSelect) {
        FSelectedItems.clear();
        std::fill(FMarcas.begin(), FMarcas.end(), TMarca::No);
    } else if (Registros() > 0) {
        if (FSelectedItemRecordIndex && Valido(*FSelectedItemRecordIndex))
            FMarcas[size_t(*FSelectedItemRecordIndex)] = TMarca::No;
        FSelectedItemKeyValue.clear();
        FSelectedItemRecordIndex.reset();
    }
}

QStringList TSeleccionLista::GetSelectedItems() const
{
    // Built from the marks, so it follows row order and leaves out stored keys that have no row.
    QStringList r;
    for (int i = 0; i < Registros(); ++i)
        if (Marcado(i))
            r << FClaves.at(i);
    return r;
}

bool TSeleccionLista::IsSelectedItem(const QString& K) const
{
    for (int i = 0; i < Registros(); ++i)
        if (Marcado(i) && FClaves.at(i) == K)
            return true;
    return false;
}

QStringList TSeleccionLista::Collect(const std::function<bool(int)>& aCoincide, TRecordType aTipo) const
{
    QStringList r;
    for (int i = 0; i < Registros(); ++i) {
        if (!aCoincide(i))
            continue;
        // For a type other than rtAll, the row's mark must agree with whether rtChecked was asked,
        // so the remaining case collects unmarked rows.
        if (aTipo == rtAll || (aTipo == rtChecked) == Marcado(i))
            r << FClaves.at(i);
    }
    return r;
}

// Uses the midpoint of the strongest and weakest channels: (255, 0, 0) gives 127 and black text,
// (0, 0, 128) gives 64 and does not.
bool TextoNegroSobre(int R, int G, int B) { return (std::max({R, G, B}) + std::min({R, G, B})) / 2 >= 100; }

int AltoCelda(bool aAutoAjuste, int aItemsVisibles, std::optional<int> aAltoItem, int aAltoDefecto, int aCalculado)
{
    // Tested first, so without auto-adjust a card of fewer than two items ignores aAltoItem.
    if (!aAutoAjuste && aItemsVisibles < 2)
        return 60;
    if (aAutoAjuste && aItemsVisibles == 0)
        return aCalculado;
    return aAltoItem ? *aAltoItem : aAltoDefecto;
}

int AnchoTarjeta(int aPedido) { return aPedido == 0 ? 230 : aPedido; }

int AltoTarjeta(int aBorde, int aItemsVisibles, int aAltoDefecto, int aSangria)
{
    const int celda = aItemsVisibles < 2 ? 60 : aAltoDefecto;
    // Border 1, three items of 20 and sangria 5 give 2 + 60 + 10 + 32 = 104.
    return 2 * aBorde + aItemsVisibles * celda + 2 * aSangria + 32;
}

int AltoAjustado(int aAltoTarjeta, int aRegistros, int aAnchoGrilla, int aAnchoTarjeta, int aSangria, int aMaxFilas)
{
    if (aRegistros == 0)
        return aAltoTarjeta;
    const int ancho = aAnchoTarjeta + 2 * aSangria;
    const int porLinea = ancho > 0 ? aAnchoGrilla / ancho : 0;
    if (porLinea < 1)
        return 0;
    // Rounds up so a partly filled line counts: 10 records, grid 700, card 230 and sangria 5 give
    // 2 per line and 5 lines, then capped by aMaxFilas.
    const int filas = (aRegistros + porLinea - 1) / porLinea;
    return aAltoTarjeta * std::min(aMaxFilas, filas);
}

bool CoincideFiltro(const std::vector<std::optional<QString>>& aValores, const QString& aTexto, bool aHayCampos)
{
    if (!aHayCampos)
        return true;
    for (const auto& v : aValores)
        if (v && v->contains(aTexto, Qt::CaseInsensitive))
            return true;
    return false;
}
