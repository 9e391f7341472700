#pragma once
// Small types shared by the controls.

// Whether an edit or combo shows an ellipsis button at its right edge.
enum TLinkStyle { lsNormal, lsEllipsis };

enum TDayOfWeekJw { jwDomingo = 0, jwLunes, jwMartes, jwMiercoles, jwJueves, jwViernes, jwSabado };

inline int Maximo(int a, int b) { return a > b ? a : b; }
inline int Minimo(int a, int b) { return a < b ? a : b; }
