// A modal window comes back to the front when the window it blocks is activated (as closing a message box or a
// child window does where no window manager keeps the dialog over its owner).

#include "GuiPrueba.h"

#include "gui/uModalesEncima.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

using namespace guiprueba;

TEST_F(GuiTest, ElDuenoActivadoDevuelveElFrenteALaVentanaModal)
{
    InstalarModalesEncima();
    InstalarModalesEncima();  // once
    QWidget dueno;
    dueno.show();
    QDialog modal(&dueno);
    QWidget hija(&modal, Qt::Window);
    EXPECT_TRUE(PerteneceAModal(&modal, &modal));
    EXPECT_TRUE(PerteneceAModal(&hija, &modal));
    EXPECT_FALSE(PerteneceAModal(&dueno, &modal));

    QWidget* activaTrasDueno = nullptr;
    QWidget* activaTrasHija = nullptr;
    QTimer::singleShot(0, &modal, [&] {
        QApplication::processEvents();
        // The owner is activated (a message box over it closed): the modal window comes back.
        dueno.activateWindow();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        activaTrasDueno = QApplication::activeWindow();
        // A window of the modal one's own keeps the front.
        hija.show();
        hija.activateWindow();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        activaTrasHija = QApplication::activeWindow();
        hija.close();
        modal.accept();
    });
    modal.exec();
    EXPECT_EQ(activaTrasDueno, &modal);
    EXPECT_EQ(activaTrasHija, &hija);
}
