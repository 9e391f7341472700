#pragma once
// The data grid's rules (TDBGridJw), free of widgets: the numeric key filter of a cell, the delete question, the
// column hint lines, the direction of a title-click sort and the ORDER BY rewrite of a query.

#include "platform/rtl/FormatSettings.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

// The decimals test: with a format (its parts before and after "."), the candidate's integer part (one sign not
// counted) and decimal part may not be longer than the format's. An empty format passes everything.
bool DecimalesCabenGrilla(const QString& aCandidato, const QString& aFormato, QChar aDecimal = u'.');

struct TEstadoCeldaNumerica {
    QString Texto;
    int SelStart = 0;
    int SelLength = 0;
    int Cursor = 0;
    QString Formato;  // the field's display format when it has no edit mask, else ""
    QString Validos;  // the characters the field accepts ("" any)
    QString Portapapeles;
};

// The answer to a key in a numeric cell: accepted (typed normally), refused (beep), or a sign toggle: the new text
// and the caret (the key itself is then discarded).
struct TTeclaCelda {
    bool Aceptada = false;
    std::optional<QString> NuevoTexto;
    int Cursor = 0;
};

// Ctrl+V is character 0x16. A paste with a character the field does not accept raises EZelvoControl 165
// "El valor ingresado <texto> no es de tipo numérico" (parameter: the text).
TTeclaCelda ReglaNumericaGrilla(QChar aTecla, const TEstadoCeldaNumerica& e,
                                const TFormatSettings& fs = FormatSettings());

// The question before deleting rows.
QString PreguntaBorrarFilas(int aSeleccionadas);

// The hint split into lines (CR, LF or CR LF end a line).
QStringList LlenaColHint(const QString& aHint);
// The hint of data column n (from 0, after the indicator): its line, or "" past the last one.
QString HintDeColumna(const QStringList& aLineas, int aColumna);

// The next direction of a title-click sort: a table dataset always ascending, any other alternating.
bool SiguienteOrdenDescendente(bool aDescendente, bool aEsTabla);

// The query ordered by a column: a trailing ORDER BY clause at the top level (not one inside parentheses, a
// literal or a comment) is cut, and " Order By <name> ASC|DESC" appended.
QString OrdenarSql(const QString& aSql, const QString& aCampo, bool aDescendente);

// ---- The cell editor -----------------------------------------------------------------------------------------

enum TEditStyle { esSimple, esEllipsis, esPickList, esDataList };

// What the editor reads of the column when it loads a cell.
struct TColumnaEditor {
    bool BotonElipsis = false;    // the column asks for the ellipsis button
    bool BotonAutomatico = true;  // the column's button style is the automatic one
    bool HayCampo = true;
    bool CampoLookup = false;
    bool ClaveModificable = false;   // the lookup field's key field exists and can be modified
    bool SoloLecturaFijada = false;  // the column's read-only state was set to True
    bool GrillaEscribible = true;    // the grid is not read-only and its data link is active and writable
    int ItemsPickList = 0;
    bool ColumnaSoloLectura = false;
    bool CampoReferencia = false;  // a reference or nested-dataset field
};
TEditStyle EstiloEditor(const TColumnaEditor& c);

enum class TTeclaBorde { Izquierda, Derecha, MasTeclado, MenosTeclado };
// Whether a key leaves the editor for the grid: Left with Ctrl or at the left end, Right with Ctrl or at the right
// end, the keypad's plus and minus always.
bool SaleDelEditor(TTeclaBorde aTecla, bool aCtrl, int SelStart, int SelLength, int aLargoTexto);

// The pick list's incremental search: Backspace and Escape clear it; a character starts a new text after more than
// 2000 ms since the previous one, and is added while the text is shorter than 32 characters.
// The lookup list's scroll while the mouse is held above or below it: one row per tick, the tick every
// 200 - 15 x (pixels outside the list) ms, never below 0.
int IntervaloDesplazamientoLista(int aDistancia);

class TBusquedaPickList {
public:
    QString Tecla(QChar aTecla, qint64 aAhoraMs);
    QString Texto() const { return FTexto; }

private:
    QString FTexto;
    qint64 FUltima = -1;
};
