#pragma once
// The fonts the forms name, on Linux: each Windows font name is substituted by a metric-compatible font that the
// install script provides (fonts-liberation, fonts-crosextra-carlito), so texts keep about the same width. The
// program's Qt application installs the table; tests get it with the same application.
//
// The "Wingdings" arrows of the forms' buttons have no font here: they are written as Unicode arrows.

#include <QChar>
#include <QString>
#include <utility>
#include <vector>

// Form font name and the font that stands for it.
const std::vector<std::pair<QString, QString>>& SustitucionesDeFuentes();
// Installs the table in QFont (idempotent).
void InstalarSustitucionesDeFuentes();
// A "Wingdings" arrow character ("ç" left, "è" right, "é" up, "ê" down) as its Unicode arrow; other characters are
// returned as they are.
QChar FlechaWingdings(QChar aCaracter);
