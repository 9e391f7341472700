// The controls' seams: beep, screen rectangle, confirmations, today.

#include "ControlesPrueba.h"

#include "controls/uControlesEntorno.h"
#include "platform/rtl/DateTime.h"

using namespace controlesprueba;

TEST_F(ControlesTest, Entorno)
{
    int sonidos = 0;
    SetPitido([&] { ++sonidos; });
    Pitido();
    Pitido();
    EXPECT_EQ(ContadorPitidos(), 2);
    EXPECT_EQ(sonidos, 2);

    EXPECT_FALSE(RectanguloPantalla().isEmpty());  // the offscreen screen
    SetRectanguloPantalla([](const QWidget*) { return QRect(0, 0, 1024, 768); });
    EXPECT_EQ(RectanguloPantalla(), QRect(0, 0, 1024, 768));
    SetRectanguloPantalla({});

    // Unattended, a question answers No; the box is the system-modal Yes/No question titled "Confirmación".
    EXPECT_FALSE(Confirmar(QStringLiteral("¿Desea continuar?")));
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas[0].Titulo, QStringLiteral("Confirmación"));
    EXPECT_EQ(Mensajes->Cajas[0].Flags, 0x1024);

    SetClock([] { return EncodeDateTime(2026, 3, 15, 10, 30, 0, 0); });
    EXPECT_EQ(Hoy(), EncodeDate(2026, 3, 15));
    ResetClock();
}
