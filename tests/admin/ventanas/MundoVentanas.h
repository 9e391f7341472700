// What the administration windows' tests share: the window layer's world beside the test database, and the
// pictures the tests leave when asked.
#pragma once

#include "GuiPrueba.h"

#include <QApplication>
#include <QString>
#include <QWidget>

namespace ventanasprueba {

using guiprueba::Capturar;
using guiprueba::MundoGui;

}  // namespace ventanasprueba
