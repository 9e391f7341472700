// The notification-area icon through a fake desktop: the tip, the default item on a double click, the right click
// without a menu, activation with and without an icon, balloons and a desktop without a notification area.
#include "admin/ventanas/uTrayIconJw.h"

#include "GuiPrueba.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

struct BandejaFalsa : ITrayBackendJw {
    bool HayArea = true;
    bool Agregado = false;
    QString Tip;
    int Agregados = 0;
    QStringList Globos;
    int Menus = 0;

    bool Disponible() const override { return HayArea; }
    bool Agregar(const QIcon&, const QString& t) override
    {
        ++Agregados;
        Tip = t;
        Agregado = HayArea;
        return Agregado;
    }
    void Modificar(const QIcon&, const QString& t) override { Tip = t; }
    void Quitar() override { Agregado = false; }
    bool Globo(const QString& titulo, const QString& texto, TIconoGlobo icono, int timeout) override
    {
        Globos << QStringLiteral("%1|%2|%3|%4").arg(titulo).arg(texto.size()).arg(int(icono)).arg(timeout);
        return true;
    }
    void MostrarMenu(QMenu*, const QPoint&) override { ++Menus; }
    QPoint PosicionCursor() const override { return {10, 20}; }
};

QIcon Icono()
{
    QPixmap p(16, 16);
    p.fill(Qt::blue);
    return QIcon(p);
}

class TrayIcon : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiprueba::AppPrueba();
        auto b = std::make_unique<BandejaFalsa>();
        Bandeja = b.get();
        Tray = std::make_unique<TTrayIconJw>(nullptr, std::move(b));
        Tray->OnClick = [this](TMouseButtonJw boton, Qt::KeyboardModifiers, int x, int y) {
            Eventos << QStringLiteral("click %1 %2,%3").arg(int(boton)).arg(x).arg(y);
        };
        Tray->OnDblClick = [this] { Eventos << QStringLiteral("dblclick"); };
    }

    BandejaFalsa* Bandeja = nullptr;
    std::unique_ptr<TTrayIconJw> Tray;
    QStringList Eventos;
};

}  // namespace

TEST(TrayIconReglas, TipBalloonLimitsAndIconKinds)
{
    EXPECT_EQ(TipDeHint(QStringLiteral("corto|largo")), QStringLiteral("corto"));
    EXPECT_EQ(TipDeHint(QStringLiteral("sin barra")), QStringLiteral("sin barra"));
    EXPECT_EQ(TipDeHint(QString(200, u'x')).size(), 127);
    EXPECT_EQ(TipDeHint(QStringLiteral("|largo")), QString());
    EXPECT_EQ(TituloGlobo(QString(100, u't')).size(), 63);
    EXPECT_EQ(TextoGlobo(QString(300, u't')).size(), 255);
    EXPECT_EQ(IconoGlobo(0), TIconoGlobo::Informacion);
    EXPECT_EQ(IconoGlobo(1), TIconoGlobo::Advertencia);
    EXPECT_EQ(IconoGlobo(2), TIconoGlobo::Error);
    EXPECT_EQ(IconoGlobo(7), TIconoGlobo::Informacion);
}

TEST_F(TrayIcon, TheTipIsTheShortHint)
{
    Tray->SetIcon(Icono());
    ASSERT_TRUE(Tray->Added());
    Tray->SetHint(QStringLiteral("corto|largo"));
    EXPECT_EQ(Bandeja->Tip, QStringLiteral("corto"));
    Tray->SetHint(QString(200, u'h'));
    EXPECT_EQ(Bandeja->Tip.size(), 127);
}

TEST_F(TrayIcon, NoIconAddsNothingAndDeactivatingRemovesIt)
{
    Tray->Show();
    EXPECT_FALSE(Tray->Added());
    EXPECT_EQ(Bandeja->Agregados, 0);
    Tray->SetIcon(Icono());
    EXPECT_TRUE(Tray->Added());
    Tray->Hide();
    EXPECT_FALSE(Tray->Added());
    EXPECT_FALSE(Bandeja->Agregado);
    EXPECT_FALSE(Tray->ShowTip(QStringLiteral("t"), QStringLiteral("m"), 0, 1000));
    Tray->Show();
    EXPECT_TRUE(Bandeja->Agregado);
    EXPECT_TRUE(Tray->ShowTip(QString(80, u'T'), QString(400, u'm'), 1, 3000));
    EXPECT_TRUE(Tray->HideTip());
    EXPECT_EQ(Bandeja->Globos,
              QStringList({QString(63, u'T') + QStringLiteral("|255|2|3000"), QStringLiteral("|0|1|0")}));
}

TEST_F(TrayIcon, DoubleClickRunsTheEnabledDefaultItemElseOnDblClick)
{
    QMenu menu;
    QAction* restaurar = menu.addAction(QStringLiteral("Restaurar"));
    int corridas = 0;
    QObject::connect(restaurar, &QAction::triggered, [&] { ++corridas; });
    menu.setDefaultAction(restaurar);
    Tray->SetPopupMenu(&menu);

    Tray->Activado(TActivacionBandeja::DobleClic);
    EXPECT_EQ(corridas, 1);
    EXPECT_TRUE(Eventos.isEmpty());

    restaurar->setEnabled(false);
    Tray->Activado(TActivacionBandeja::DobleClic);
    EXPECT_EQ(corridas, 1);
    EXPECT_EQ(Eventos, QStringList{QStringLiteral("dblclick")});
}

TEST_F(TrayIcon, RightClickPopsTheMenuUpOrFiresOnClick)
{
    Tray->Activado(TActivacionBandeja::Contexto);
    EXPECT_EQ(Eventos, QStringList{QStringLiteral("click 1 10,20")});
    QMenu menu;
    menu.addAction(QStringLiteral("Detener"));
    Tray->SetPopupMenu(&menu);
    Tray->Activado(TActivacionBandeja::Contexto);
    EXPECT_EQ(Bandeja->Menus, 1);
    EXPECT_EQ(Eventos.size(), 1);
    Tray->Activado(TActivacionBandeja::Clic);
    EXPECT_EQ(Eventos.last(), QStringLiteral("click 0 10,20"));
}

TEST_F(TrayIcon, WithoutANotificationAreaItSaysSo)
{
    Bandeja->HayArea = false;
    Tray->SetIcon(Icono());
    EXPECT_FALSE(Tray->Disponible());
    EXPECT_FALSE(Tray->Added());
    // QSystemTrayIcon's own backend answers the same on the offscreen platform.
    TTrayIconJw real;
    real.SetIcon(Icono());
    EXPECT_EQ(real.Added(), real.Disponible());
}
