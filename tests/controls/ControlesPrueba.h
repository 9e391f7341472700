#pragma once
// The controls' tests' world: one Qt application (offscreen), the beep counted instead of sounded, message boxes
// recorded, and the exceptions that reach the application's handler collected.

#include "controls/core/UEZelvoControl.h"
#include "gui/uKolvyMessageBox.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace controlesprueba {

void AppPrueba();

class ControlesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A shown, active window to hold the controls (focus works only in a shown window).
    QWidget& Ventana();

    // The failures the application's handler received: code (0 for other exceptions) and message.
    QList<int> Codigos;
    QStringList Errores;
    // The message parameters of the EZelvoControl failures ("" for other exceptions).
    QStringList Parametros;
    std::shared_ptr<TServicioMensajesDesatendido> Mensajes = std::make_shared<TServicioMensajesDesatendido>();

private:
    std::unique_ptr<QWidget> FVentana;
};

}  // namespace controlesprueba
