#pragma once
// Texts of the program's document states and the list of document types the authority knows.

#include <QString>

// The tax-authority state of a document ("A", "O", "P", "S", "R", "G", "D"); any other letter gives "".
QString DescripcionEstadoDE(const QString& Estado);

// The customer state of a document ("A", "O", "", "E", "R", "L"); any other letter gives "".
QString DescripcionEstadoCli(const QString& Estado);

// True when the trimmed text is one of the authority's document type codes.
bool EsTipoDTEValido(const QString& TipoDTE);
