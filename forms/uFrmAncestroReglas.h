// The base form's rules that need no window: what Escape does, where a list of results goes, the shortcut help
// text and which errors while a form shows close it with the standard message.
#pragma once

#include <QList>
#include <QString>

#include <exception>

// The active control as Escape sees it.
struct TControlEscape {
    bool Edit = false;        // an edit control (single-line or memo)
    bool Memo = false;        // the edit is a memo
    bool Modificado = false;  // its text was changed by the user
    // A grid editing a cell, a dropped-down combo or date picker, a tree list editing, a data grid whose data is
    // being edited: Escape belongs to that control.
    bool EnEdicionPropia = false;
};

struct TDecisionEscape {
    bool Cerrar = false;
    bool LimpiarModificado = false;  // the edit's modified flag is cleared
    bool Vaciar = false;             // and its text emptied (not a memo)
};

TDecisionEscape DecidirEscape(bool aPuedeCerrarConEscape, bool aPermiteEscape, const TControlEscape& aControl);

// Results: none shows nothing, one line a message box, more lines the log window "Resultados ".
enum class TDestinoResultados { Nada, Mensaje, Ventana };
TDestinoResultados DestinoResultados(int aLineas);

// One action's part of the help text: the caption without "&", " (", the shortcut, ") - "; empty without shortcut.
QString TextoShortcutAccion(const QString& aCaption, const QString& aAtajo);

struct TShortcutOrden {
    int Orden = 0;
    QString Texto;  // a `TextoShortcutAccion`
};
// The parts with a non-zero order, by order (equal orders keep their place), joined without the final " - ";
// aTextoBase when none has an order.
QString TextoShortcuts(QList<TShortcutOrden> aPartes, const QString& aTextoBase);
// Parts joined, the final " - " removed.
QString UnirTextosAtajos(const QStringList& aPartes);

// The errors that close a form while it shows, with the standard message: the database layer's.
bool CierraAlMostrar(const std::exception& E);
// "<translated text> No se pudo realizar la acción solicitada."
QString MensajeErrorAlMostrar(const std::exception& E);
