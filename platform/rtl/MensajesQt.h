#pragma once
// Qt's own messages that the program does not print: a platform plugin saying what it cannot do ("This plugin does
// not support raise()" on the offscreen, minimal or Wayland plugins) is no failure of the program and nothing a user
// can act on. Every other message of Qt goes on to the handler that was there before.

#include <QString>
#include <QtGlobal>

// Whether Qt's message Texto of kind Tipo is one of those the program leaves out.
bool MensajeQtOmitido(QtMsgType Tipo, const QString& Texto);
// Installs (once per process) the handler that leaves them out.
void FiltrarMensajesQt();
