#pragma once
// What the tests of the printing windows share: the program's Qt application (offscreen), a private folder tree
// (OVLN_ROOT), the private print server, a message service that records the boxes and a dialog runner that works a
// modal window through a script instead of a modal loop.

#include "platform/print/PrintServer_support.h"

#include "gui/uKolvyMessageBox.h"

#include <QDialog>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace ventanas {

void AppPrueba();

class VentanasTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Tmp(const QString& aName) const { return FDir.path() + u'/' + aName; }
    // The modal windows run through aGuion: shown, worked, then closed with Rejected when the script left them open.
    // The windows the runner saw, by class name, in order.
    void Guion(std::function<void(QDialog&)> aGuion);
    QStringList Ventanas;
    // The texts of the boxes shown so far.
    QStringList Mensajes() const;

    PrintServerState St;
    std::shared_ptr<TServicioMensajesDesatendido> Cajas = std::make_shared<TServicioMensajesDesatendido>();

private:
    QTemporaryDir FDir;
};

// Lets the queued events run.
void Procesar();

}  // namespace ventanas
