// The main window's rules: version number and toolbar reset, calling-process letter, work-area fit, idle trim.

#include "forms/uFormPrincipalReglas.h"
#include "platform/rtl/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FormPrincipalReglas, NumeroVersion)
{
    const struct {
        const char* texto;
        int numero;
    } casos[] = {
        {"9.30.0", 930000},   {"9.30", 900030}, {"9.40.0", 940000}, {"10.1.25", 1001025}, {"9.30.0.7", 930000},
        {"9.30. 5 ", 930005}, {"", 0},          {"basura", 0},      {"x.30.0", 0},        {"9.x.0", 0},
        {"9.30.x", 930000},   {"7", 7},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NumeroVersion(QString::fromLatin1(c.texto)), c.numero) << c.texto;
}

TEST(FormPrincipalReglas, ReinicioDeBarrasPorVersion)
{
    const QStringList tres{"TfrmAdicionista", "TfrmDelivery", "TfrmComandaTs"};
    EXPECT_EQ(FormulariosAReiniciarPorVersion("9.30.0", "9.40.0"), tres);
    EXPECT_EQ(FormulariosAReiniciarPorVersion("9.40.0", "9.50.0"), QStringList{});
    EXPECT_EQ(FormulariosAReiniciarPorVersion("", "9.40.0"), tres);                 // first run for the company
    EXPECT_EQ(FormulariosAReiniciarPorVersion("basura", "9.40.0"), tres);           // unreadable: version 0
    EXPECT_FALSE(FormulariosAReiniciarPorVersion("9.40.0", "9.40.0").has_value());  // nothing written
    EXPECT_FALSE(FormulariosAReiniciarPorVersion("9.40.0", " 9.40.0 ").has_value());
}

TEST(FormPrincipalReglas, ProcesoLlamador)
{
    const QStringList base{"ovalin", "a1", "a2", "a3", "a4", "a5"};
    EXPECT_EQ(LeerProcesoLlamador(base), QLatin1Char(' '));
    EXPECT_EQ(LeerProcesoLlamador(base + QStringList{"/procesollamador=V"}), QLatin1Char('V'));
    EXPECT_EQ(LeerProcesoLlamador(base + QStringList{"/PROCESOLLAMADOR="}), QLatin1Char(' '));
    EXPECT_EQ(LeerProcesoLlamador(base + QStringList{"/PROCESOLLAMADOR=A", "x", "/PROCESOLLAMADOR=Bcd"}),
              QLatin1Char('B'));
    EXPECT_EQ(LeerProcesoLlamador(base + QStringList{"/PROCESOLLAMADOR=A", "/PROCESOLLAMADOR="}), QLatin1Char(' '));
    // Before the sixth argument it does not count.
    EXPECT_EQ(LeerProcesoLlamador(QStringList{"ovalin", "/PROCESOLLAMADOR=V"}), QLatin1Char(' '));
}

TEST(FormPrincipalReglas, AjusteAlAreaDeTrabajo)
{
    TDatosAjusteArea d;
    d.Area = {0, 0, 1024, 768};
    d.Tamano = QSize(800, 400);
    // Fits and not designed: stays where the window system puts it.
    EXPECT_FALSE(AjustarAAreaDeTrabajo(d).has_value());

    // NUMERICO to the right: 800 + 230 exceeds 1024, so the height grows by 250 instead.
    d.TecladoConfigurado = true;
    d.MostrarTecladoAlIniciar = true;
    d.TipoTeclado = NUMERICO;
    EXPECT_EQ(AjustarAAreaDeTrabajo(d), QPoint(112, (768 - 650) / 2));
    // With room it grows in width.
    d.Tamano = QSize(700, 400);
    EXPECT_EQ(AjustarAAreaDeTrabajo(d), QPoint((1024 - 930) / 2, 184));
    // A keyboard kind without the setting adds nothing and keeps the place free.
    d.TecladoConfigurado = false;
    EXPECT_FALSE(AjustarAAreaDeTrabajo(d).has_value());

    const struct {
        TTipoTeclado tipo;
        TPosicionTeclado pos;
        QPoint esperado;
    } tabla[] = {
        {ALFANUMERICO, TS_RIGHT, {0, 184}},  // 700 + 590 > 1024: pulled to 0
        {ALFANUMERICO, TS_BOTTOM, {162, 84}},     {FULL, TS_BOTTOM, {162, 69}},
        {ALFANUMERICOPLUS, TS_BOTTOM, {162, 44}}, {NINGUNO, TS_RIGHT, {162, 184}},
    };
    d.TecladoConfigurado = true;
    for (const auto& c : tabla) {
        d.TipoTeclado = c.tipo;
        d.PosicionTeclado = c.pos;
        EXPECT_EQ(AjustarAAreaDeTrabajo(d), c.esperado) << c.tipo << " " << c.pos;
    }

    // Taller than the area at top 0: to B - H - 1, not below 0.
    TDatosAjusteArea alto;
    alto.Area = {0, 0, 1024, 768};
    alto.Tamano = QSize(400, 900);
    EXPECT_EQ(AjustarAAreaDeTrabajo(alto), QPoint(312, 0));
    // A work area that starts below a top panel: y no less than T + 1.
    alto.Area = {0, 40, 1024, 768};
    EXPECT_EQ(AjustarAAreaDeTrabajo(alto), QPoint(312, 41));
    // A maximised form is not moved.
    alto.Normal = false;
    EXPECT_FALSE(AjustarAAreaDeTrabajo(alto).has_value());
}

TEST(FormPrincipalReglas, RecorteEnOcio)
{
    const std::uint32_t s = 1000;
    EXPECT_TRUE(DebeRecortarMemoria(2000 * s, 0, 0, false));          // right after a long-running start
    EXPECT_FALSE(DebeRecortarMemoria(2000 * s, 1900 * s, 0, false));  // input 100 s ago
    EXPECT_FALSE(DebeRecortarMemoria(2000 * s, 0, 1000 * s, false));  // trimmed 1000 s ago
    EXPECT_FALSE(DebeRecortarMemoria(2000 * s, 1880 * s, 0, false));  // exactly 120 s: not more
    EXPECT_TRUE(DebeRecortarMemoria(2000 * s, 1879 * s, 0, false));
    // The tick counter wraps: differences modulo 2^32.
    EXPECT_TRUE(DebeRecortarMemoria(5 * s, 0xFFFFFFFFu - 200 * s, 0xFFFFFFFFu - 2000 * s, false));
    EXPECT_FALSE(DebeRecortarMemoria(5 * s, 0xFFFFFFFFu - 100 * s, 0xFFFFFFFFu - 2000 * s, false));
    // Minimised: trims whatever the input, but at most once a second.
    EXPECT_TRUE(DebeRecortarMemoria(10 * s, 10 * s, 9 * s, true));
    EXPECT_FALSE(DebeRecortarMemoria(10 * s, 10 * s, 10 * s - 1, true));
}

TEST(FormPrincipalReglas, ReinicioDeBarrasEnDisco)
{
    QTemporaryDir dir;
    const auto carpeta = [&](const QString& clase) { return dir.filePath(clase); };
    const QStringList clases{"TfrmAdicionista", "TfrmDelivery", "TfrmComandaTs", "TfrmOtro"};
    for (const QString& c : clases) {
        QDir().mkpath(carpeta(c));
        QFile f(carpeta(c) + "/Toolbar.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString config = dir.filePath("Config.ini");
    {
        TMemIniFile ini(config);
        ini.WriteString("MAIN_EMP01", "Version", "9.30.0");
        ini.UpdateFile();
    }
    {
        TMemIniFile ini(config);
        EXPECT_EQ(ReiniciarBarrasPorVersion(ini, "EMP01", "9.40.0", carpeta).size(), 3);
    }
    EXPECT_TRUE(QFile::exists(carpeta("TfrmOtro") + "/Toolbar.ini"));
    EXPECT_FALSE(QFile::exists(carpeta("TfrmDelivery") + "/Toolbar.ini"));
    EXPECT_EQ(TMemIniFile(config).ReadString("MAIN_EMP01", "Version", ""), QStringLiteral("9.40.0"));

    // Equal versions: the file is not written at all.
    const QDateTime antes = QFileInfo(config).lastModified();
    QFile::setPermissions(config, QFile::ReadOwner);
    TMemIniFile ini(config);
    EXPECT_NO_THROW(ReiniciarBarrasPorVersion(ini, "EMP01", "9.40.0", carpeta));
    EXPECT_EQ(QFileInfo(config).lastModified(), antes);
}
