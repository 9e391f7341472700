#pragma once
// The edit masks applied to forms and datasets: a value-kind keyword ("IMPORTE", ...) that the form designer put
// where a format goes becomes the company's display and edit formats.
//
// Our numeric edit (class "TNumEditJw") keeps its formats in the properties "DisplayFormat" and "EditFormatJW",
// the keyword being in "EditFormatJW". Dataset fields are matched by their class, descendants included.
//
// Data grids (any component with the invokables "FormatoColumna" and "SetFormatoColumna", as the control library's
// grids have) get each numeric column's display format from its keyword. A currency edit (class "TcxCurrencyEdit")
// keeps its formats in the properties "DisplayFormat" and "EditFormat".
//
// Ranges: a float field (ftFloat) gets MinValue -m and MaxValue m, m the keyword's largest value (0 and 0, no
// range, for an unknown keyword).

#include <QList>

class QObject;
class QLineEdit;
class QString;
class QWidget;
class TDataSet;
class TEdicion;
class TField;

// Every component of the container, first matching kind deciding: TNumEditJw (display format from its keyword,
// then the edit format); a grid's numeric columns and a currency edit (display format only).
void AplicarMascaras(const TEdicion& Edicion, QObject* Container);
// AplicarMascara for every component of the container.
void AplicarMascaras2(const TEdicion& Edicion, QObject* Container);
// The fields of a dataset the container owns: date fields get "dd/mm/yyyy" and "00/00/0000" when empty, float
// fields the display mask of their keyword, string fields show their value as text (NULL as empty).
void AplicarMascaras(const TEdicion& Edicion, TDataSet& ADataset);
// One component: TNumEditJw as above; a grid's numeric columns (display format); a currency edit (display format
// from its keyword, then the edit format equal to it).
void AplicarMascara(const TEdicion& Edicion, QObject* aComponent);
// One field: date-time fields (display format from its keyword, or "dd/mm/yyyy" when empty; "00/00/0000" for an
// empty edit mask); numeric fields (edit format, then display format, both from the keyword read first).
void AplicarMascara(const TEdicion& Edicion, TField* aField);
// AplicarMascara for every field of the dataset.
void ApplyMaskToDataset(const TEdicion& Edicion, TDataSet& ADataset);
// The display format of the named field when it is a date or numeric field, else ""; an unknown name raises the
// dataset's field-not-found error.
QString GetMaskFromField(TDataSet& aDataset, const QString& aFieldStr);

// Each direct child of each container: numeric edits get the empty Text (they show 0 in their format), line edits
// and lookup combos the empty text, date edits are cleared; group boxes are treated the same way inside.
void ClearEditFields(const QList<QWidget*>& NumEditControl);
// The same children (and labels) enabled or disabled.
void ChangeEnableProperty(const QList<QWidget*>& ArrayControls, bool Enable);

// The first position still to fill of a masked text: the first input position of the input mask (the line edit's
// syntax, "x0000-00000000; ") whose character in the shown text is the mask's blank; the text's length when every
// input position is filled.
int PrimeraPosicionLibre(const QString& aMascara, const QString& aMostrado);
// A click in a masked line edit puts the cursor no further than its first position still to fill, so what is typed
// next lands there (a cursor past every input position takes nothing). A selection made with the mouse is kept.
void CursorAlPrimerLibre(QLineEdit* aEdit);
