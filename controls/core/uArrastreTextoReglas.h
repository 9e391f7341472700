#pragma once
// The drop rules of the text drag-and-drop between the library's edits, free of widgets. A drop moves the dragged
// text (the source deletes its selection when told, see uArrastreTexto.h) or copies it when Ctrl was held.

#include <QChar>
#include <QString>
#include <functional>

// The edits that take part, each with its own drop rule and drag threshold.
enum class TClaseArrastre { NumEdit, MaskEdit, DBEdit, DBMemo, Edit, Memo };

// Pixels the mouse must move before a press in the selection starts a drag: 3 for the data-aware edit and memo
// and the plain edit, 4 for the others.
int UmbralArrastre(TClaseArrastre aClase);

struct TSoltar {
    QString Texto;     // the target's text
    int SelStart = 0;  // the target's selection
    int SelLength = 0;
    int Posicion = 0;    // character under the drop point
    QString Arrastrado;  // the source's selected text
    bool DesdeSiMismo = false;
    // Numeric edit: its edit format and decimal separator.
    QString EditFormat;
    QChar Decimal = u'.';
    // Masked and plain edits: the mask (masked edit) and the length limit (0: none).
    bool ConMascara = false;
    int MaxLength = 0;
    // Masked edit: whether a text passes the mask's validation.
    std::function<bool(const QString&)> Valida;
};

struct TResultadoSoltar {
    bool Cambia = false;        // the target's text is written (false: the drop does nothing)
    QString Texto;              // the target's new text
    bool AvisarOrigen = false;  // tell the source that its text moved (accepted drop from another control)
    bool Rechazado = false;     // beep, the drag ends and the source's selection length becomes 0
};

// The text after inserting the dragged text at the drop position: a drop from the control itself onto its own
// selection changes nothing (false); otherwise, from itself, the selection is removed first and the text lands
// where it was dropped.
bool InsertarArrastrado(const TSoltar& s, QString& aResultado);

// What a drop does to each kind of edit.
TResultadoSoltar ReglaSoltar(TClaseArrastre aClase, const TSoltar& s);
