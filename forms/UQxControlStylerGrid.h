#pragma once
// The theme's grid stylers. Grids get a border unless a grid container holds them, and light-grey ($F7F7F7)
// titles and indicator cells; the data grid (TDBGridJw) also gets the theme's cell painter (its titles and
// indicator in light grey, the rest painted by the grid) and keeps the classic drawing style from then on. Grid
// containers lose their bevels and border and one pixel of each margin.

#include "forms/UQxControlStyler.h"

class TDBGridJw;

// The style sheet of a grid's title and indicator cells.
QString HojaTitulosGrilla();
// Gives the data grid the theme's painter.
void AplicarPintorGrilla(TDBGridJw* aGrid);

class TQxControlStylerGrid : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override;
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    void SetStyle(QWidget* AComponent) override;
    bool EsSoloLectura(QWidget* c) override;
    void SetReadOnlyValueToComponent(QWidget* c, bool v) override;
};

class TQxControlStylerGridContainer : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override;
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    void SetStyle(QWidget* AComponent) override;
};
