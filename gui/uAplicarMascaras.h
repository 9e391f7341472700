#pragma once
// The edit masks applied to forms and datasets: a value-kind keyword ("IMPORTE", ...) that the form designer put
// where a format goes becomes the company's display and edit formats.
//
// Our numeric edit (class "TNumEditJw") keeps its formats in the properties "DisplayFormat" and "EditFormatJW",
// the keyword being in "EditFormatJW". Dataset fields are matched by their class, descendants included.
//
// Ranges: the dataset fields have no minimum and maximum yet, so the float fields' range (± the keyword's largest
// value) is not set here.

#include <QList>

class QObject;
class QWidget;
class TDataSet;
class TEdicion;
class TField;

// Every component of the container, first matching kind deciding: TNumEditJw (display format from its keyword,
// then the edit format).
void AplicarMascaras(const TEdicion& Edicion, QObject* Container);
// The fields of a dataset the container owns: date fields get "dd/mm/yyyy" and "00/00/0000" when empty, float
// fields the display mask of their keyword, string fields show their value as text (NULL as empty).
void AplicarMascaras(const TEdicion& Edicion, TDataSet& ADataset);
// One component: TNumEditJw as above.
void AplicarMascara(const TEdicion& Edicion, QObject* aComponent);
// One field: date-time fields (display format from its keyword, or "dd/mm/yyyy" when empty; "00/00/0000" for an
// empty edit mask); numeric fields (edit format, then display format, both from the keyword read first).
void AplicarMascara(const TEdicion& Edicion, TField* aField);
// AplicarMascara for every field of the dataset.
void ApplyMaskToDataset(const TEdicion& Edicion, TDataSet& ADataset);

// Each direct child of each container: numeric edits get the empty Text (they show 0 in their format), line edits
// and lookup combos the empty text, date edits are cleared; group boxes are treated the same way inside.
void ClearEditFields(const QList<QWidget*>& NumEditControl);
// The same children (and labels) enabled or disabled.
void ChangeEnableProperty(const QList<QWidget*>& ArrayControls, bool Enable);
