// The lookup combos' ordering popup, without the window: the list's field names, the items the order table gives
// them, the General.ini key of the user's choice and which saved text selects which item.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The names of a ListFieldName ("CODIGO;NOMBRE"), blanks trimmed, empty names left out.
QStringList SepararCampos(const QString& aListFieldName);

// One row of the order table: table, field, the caption shown.
struct TFilaOrden {
    QString Archivo;
    QString Campo;
    QString Descripcio;
};

// The popup's captions for a list of aTabla over aCampos: for each name in order, the DESCRIPCIO of the order
// table's row (table and field compared in upper case), none when there is no row; with a font above 11 points a
// separator "-" follows every item but the last. An empty list when the combo lists a single name (no popup at all).
QStringList ItemsOrdenLookup(const QString& aTabla, const QStringList& aCampos, const QList<TFilaOrden>& aOrden,
                             int aTamanoFuente);

// [MAIN] key of a combo's choice: "<frame>.<combo>" for a combo owned by a frame, else the combo's name.
QString ClaveOrdenLookup(const QString& aCombo, const QString& aFrame);

// The first item (not a separator) whose caption, without "&", equals the saved text without regard to letter
// case; -1 for none.
int ItemDelOrdenGuardado(const QStringList& aCaptions, const QString& aGuardado);

// The text saved at destruction: the checked caption without "&", empty when none is checked.
QString TextoOrdenAGuardar(const QStringList& aCaptions, int aMarcado);
