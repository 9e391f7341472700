// What the administration windows' tests share: the window layer's world beside the test database, and the
// pictures the tests leave when asked.
#pragma once

#include "GuiPrueba.h"

#include <QApplication>
#include <QString>
#include <QWidget>

namespace ventanasprueba {

// The window layer's test world (offscreen application, own folders and environment) inside a database test.
struct MundoGui : guiprueba::GuiTest {
    void TestBody() override {}
    using GuiTest::Entorno;
    using GuiTest::Mensajes;
    using GuiTest::SetUp;
    using GuiTest::TearDown;
};

// Where the tests leave their pictures when asked (OVLN_CAPTURAS: a folder).
inline void Capturar(QWidget& w, const QString& nombre)
{
    const QString carpeta = qEnvironmentVariable("OVLN_CAPTURAS");
    if (carpeta.isEmpty())
        return;
    QApplication::processEvents();
    w.grab().save(carpeta + u'/' + nombre);
}

}  // namespace ventanasprueba
