#pragma once
// The quick finder's rules without widgets: where the searched text matches a cell (accents on vowels and the case
// of A to Z ignored, "ñ" and "Ñ" kept apart), the column titles made from the host's display fields, and where the
// results panel goes over the owner.

#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>

enum TQuickFinderType { qftMenuFinder, qftMainFinder, qftSecondaryFinder, qftMenuVorpFinder };
enum TQuickFinderPosition { qfpDefault, qfpLeft, qfpCenterLeft, qfpCenterRight, qfpRight };
enum TQuickFinderState { qfsNormal, qfsShowingGrid, qfsNotFound };

// The text as the match compares it: every vowel of "áéíóúüÁÉÍÓÚÜ" becomes its plain vowel, A to Z lower case.
QString TextoComparable(const QString& aTexto);
// Position from 1 of the first occurrence of aBuscado in aCelda, 0 when there is none (or aBuscado is empty).
int PosicionCoincidencia(const QString& aBuscado, const QString& aCelda);
// Every occurrence, left to right and without overlapping: (index from 0, length).
QList<QPair<int, int>> Coincidencias(const QString& aBuscado, const QString& aCelda);

// A display-fields entry: "NAME" or "NAME=Label".
QString CampoDeEntrada(const QString& aEntrada);
bool EntradaConEtiqueta(const QString& aEntrada);
// The entry's label (the field name without one) with its first character in upper case, the rest in lower case
// and every "_" a space.
QString EtiquetaFormateada(const QString& aEntrada);
// Whether a field is listed among the display fields (with a label or bare), names compared without case.
bool CampoVisible(const QString& aCampo, const QStringList& aDisplayFields);

// What the results panel's place depends on, in the owner's client coordinates.
struct TDatosPanelResultados {
    TQuickFinderType Tipo = qftSecondaryFinder;
    TQuickFinderPosition Posicion = qfpDefault;
    int X = 0, Y = 0;                    // the finder's top-left corner
    int AnchoFinder = 0;                 // the finder's width
    int EditTop = 0, EditAlto = 0;       // the text box's top and height inside the finder
    int AnchoDueno = 0, FondoDueno = 0;  // the owner's client width and bottom
    int BordePanel = 0;                  // the panel's border width
    int AnchoGrilla = 0;                 // the grid's content width (arrow width + 6 + the columns)
};
QRect UbicacionPanelResultados(const TDatosPanelResultados& d);
