// The on-screen keyboard driver against a recording keyboard: parameter texts, the action's toggle, the focus, and
// the positions kept in General.ini.

#include "forms/uQxKeyboard.h"
#include "platform/rtl/IniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TTecladoDoble : public IOnScreenKeyboard {
public:
    bool corriendo = false;
    QStringList llamadas;
    bool Ejecutando() override { return corriendo; }
    void Iniciar(const QString& p) override
    {
        corriendo = true;
        llamadas << QStringLiteral("Iniciar(%1)").arg(p);
    }
    void Cerrar() override
    {
        corriendo = false;
        llamadas << QStringLiteral("Cerrar");
    }
    void Posicion(const QPoint& p) override { llamadas << QStringLiteral("Posicion(%1)").arg(TextoPunto(p)); }
    void Tipo(TKeyboardType t) override { llamadas << QStringLiteral("Tipo(%1)").arg(int(t)); }
    void Fijo(bool f) override { llamadas << QStringLiteral("Fijo(%1)").arg(f ? 1 : 0); }
    void PedirPosicion() override { llamadas << QStringLiteral("PedirPosicion"); }
};

struct Driver {
    TTecladoDoble* doble = new TTecladoDoble;
    TQxKeyboard driver{std::unique_ptr<IOnScreenKeyboard>(doble)};
};

TControlTeclado Control(const char* nombre, bool entrada, bool numerico)
{
    return {QString::fromLatin1(nombre), QStringLiteral("pnlDatos"), QPoint(300, 200), entrada, numerico};
}

}  // namespace

TEST(QxKeyboard, ParametrosPorTipo)
{
    const QRect r(100, 50, 120, 21);  // left 100, top 50, width 120, height 21
    EXPECT_EQ(ParametrosTecladoControl(r, kt_Num), QStringLiteral("50 21 100 120 N"));
    EXPECT_EQ(ParametrosTecladoControl(r, kt_AlfaNum), QStringLiteral("50 21 100 120"));
    EXPECT_EQ(ParametrosTecladoControl(r, kt_Full), QStringLiteral("50 21 100 120 F"));
    EXPECT_EQ(ParametrosTecladoControl(r, kt_AlfaNumSE), QStringLiteral("50 21 100 120 P"));
    EXPECT_EQ(ParametrosTecladoPunto(QPoint(640, 480), kt_Num), QStringLiteral("480 0 640 0 N"));
    EXPECT_TRUE(EsClaseDeEntrada(QStringLiteral("TNumEditJw")));
    EXPECT_TRUE(EsClaseDeEntrada(QStringLiteral("TDBLookupComboBoxJw")));
    EXPECT_FALSE(EsClaseDeEntrada(QStringLiteral("TButton")));
    EXPECT_TRUE(EsEditorInterno(QStringLiteral("TcxCustomInnerMemo")));
}

TEST(QxKeyboard, EditNumericoNYTextoP)
{
    Driver d;
    AccionTeclado(d.driver, TConfigTeclado{}, Control("edtImporte", true, true));
    ASSERT_FALSE(d.doble->llamadas.isEmpty());
    EXPECT_EQ(d.doble->llamadas.first(), QStringLiteral("Iniciar(200 0 300 0 N)"));

    Driver t;
    AccionTeclado(t.driver, TConfigTeclado{}, Control("edtNombre", true, false));
    EXPECT_EQ(t.doble->llamadas, QStringList({"Iniciar(200 0 300 0 P)", "Fijo(0)"}));
}

TEST(QxKeyboard, LaAccionDosVecesMuestraYCierra)
{
    Driver d;
    const TControlTeclado c = Control("edtNombre", true, false);
    AccionTeclado(d.driver, TConfigTeclado{}, c);
    EXPECT_TRUE(d.doble->corriendo);
    AccionTeclado(d.driver, TConfigTeclado{}, c);
    EXPECT_FALSE(d.doble->corriendo);
    EXPECT_EQ(d.doble->llamadas, QStringList({"Iniciar(200 0 300 0 P)", "Fijo(0)", "Cerrar"}));
}

TEST(QxKeyboard, UnTecladoEnMarchaSeMueveYNoSeIniciaOtraVez)
{
    Driver d;
    d.doble->corriendo = true;
    TConfigTeclado config;
    config.PonerPosicionControl(QStringLiteral("edtImporte"), QPoint(640, 480));
    MostrarTecladoEnFoco(d.driver, config, Control("edtImporte", true, true));
    d.driver.Show(QPoint(1, 1), kt_Full);
    EXPECT_EQ(d.doble->llamadas, QStringList({"Tipo(0)", "Posicion(640;480)"}));
}

TEST(QxKeyboard, PosicionSegunFijoControlYPadre)
{
    TConfigTeclado config;
    config.Posicion = QPoint(10, 20);
    config.PonerPosicionControl(QStringLiteral("edtImporte"), QPoint(640, 480));
    config.PonerPosicionControl(QStringLiteral("pnlDatos"), QPoint(5, 6));
    const QPoint esquina(300, 200);
    EXPECT_EQ(config.PosicionPara("edtImporte", "pnlDatos", esquina, true), QPoint(640, 480));
    EXPECT_EQ(config.PosicionPara("edtOtro", "pnlDatos", esquina, true), esquina);
    EXPECT_EQ(config.PosicionPara("", "pnlDatos", esquina, true), QPoint(5, 6));
    EXPECT_EQ(config.PosicionPara("", "", esquina, true), esquina);
    // Not an input control, or a fixed keyboard: the fixed position.
    EXPECT_EQ(config.PosicionPara("edtImporte", "pnlDatos", esquina, false), QPoint(10, 20));
    config.Fijo = true;
    EXPECT_EQ(config.PosicionPara("edtImporte", "pnlDatos", esquina, true), QPoint(10, 20));
}

TEST(QxKeyboard, GeneralIniIdaYVuelta)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("General.ini"));
    {
        TConfigTeclado config;
        config.Fijo = true;
        config.Posicion = QPoint(15, 25);
        config.PonerPosicionControl(QStringLiteral("edtImporte"), QPoint(640, 480));
        config.PonerPosicionControl(QStringLiteral("cmbCliente"), QPoint(-3, 7));
        TMemIniFile ini(archivo);
        GrabarConfigTeclado(ini, config);
        ini.UpdateFile();
    }
    TMemIniFile ini(archivo);
    EXPECT_EQ(ini.ReadString("MAIN", "edtImporteKeyboardPosition", ""), QStringLiteral("640;480"));
    EXPECT_EQ(ini.ReadString("MAIN", "OverridenKeyboardPositions", ""), QStringLiteral("edtImporte;cmbCliente"));
    TConfigTeclado leido;
    CargarConfigTeclado(ini, leido);
    EXPECT_TRUE(leido.Fijo);
    EXPECT_EQ(leido.Posicion, QPoint(15, 25));
    EXPECT_EQ(leido.PorControl.value("edtImporte"), QPoint(640, 480));
    EXPECT_EQ(leido.PorControl.value("cmbCliente"), QPoint(-3, 7));

    // A name without a value, or with a value that is not a point, gets no position of its own.
    ini.WriteString("MAIN", "OverridenKeyboardPositions", "edtImporte;edtVacio;edtMalo");
    ini.WriteString("MAIN", "edtMaloKeyboardPosition", "640,480");
    TConfigTeclado otro;
    CargarConfigTeclado(ini, otro);
    EXPECT_EQ(otro.Orden, QStringList({"edtImporte"}));
}
