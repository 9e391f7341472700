// The main window's rules.

#include "forms/uFormPrincipalReglas.h"

#include "platform/rtl/IniFile.h"

#include <QDir>
#include <QFile>

namespace {

// One part of the version, taken off the front of aResto; a part that is not a whole number fails.
bool TomarParte(QString& aResto, int& aParte, bool aUltima)
{
    // Cuts at the first point and leaves the remainder in aResto for the next call: "9.30.0" gives
    // 9 and leaves "30.0".
    const int punto = aResto.indexOf(QLatin1Char('.'));
    QString texto;
    if (punto >= 0) {
        texto = aResto.left(punto);
        aResto = aResto.mid(punto + 1);
    } else {
        texto = aResto.trimmed();
        aResto.clear();
    }
    // The last part forgives an empty or unreadable text and counts it as 0, so "9.30." gives
    // 930000.
    if (texto.isEmpty() && aUltima) {
        aParte = 0;
        return true;
    }
    bool ok = false;
    aParte = texto.toInt(&ok);
    if (!ok && aUltima) {
        aParte = 0;
        return true;
    }
    return ok;
}

}  // namespace

int NumeroVersion(const QString& aVersion)
{
    QString resto = aVersion;
    int a = 0;
    int b = 0;
    int c = 0;
    if (resto.contains(QLatin1Char('.'))) {
        if (!TomarParte(resto, a, false))
            return 0;
        if (resto.contains(QLatin1Char('.'))) {
            if (!TomarParte(resto, b, false))
                return 0;
        }
    }
    // With no point at all the whole text lands here, so "9" gives 9; a fourth part is cut off and
    // ignored.
    TomarParte(resto, c, true);
    return a * 100000 + b * 1000 + c;
}

std::optional<QStringList> FormulariosAReiniciarPorVersion(const QString& aGuardada, const QString& aActual)
{
    if (aGuardada == aActual.trimmed())
        return std::nullopt;
    if (NumeroVersion(aGuardada) <= 930000)
        return QStringList{QStringLiteral("TfrmAdicionista"), QStringLiteral("TfrmDelivery"),
                           QStringLiteral("TfrmComandaTs")};
    // An empty list differs from nullopt: nothing is deleted, yet ReiniciarBarrasPorVersion still
    // stores the new version.
    return QStringList{};
}

QChar LeerProcesoLlamador(const QStringList& aArgumentos)
{
    static const QLatin1String clave("/PROCESOLLAMADOR=");
    QChar letra = QLatin1Char(' ');
    for (qsizetype i = 6; i < aArgumentos.size(); ++i) {
        const QString& arg = aArgumentos[i];
        if (!arg.toUpper().contains(clave))
            continue;
        // Skips 17 characters from the start of the argument, so "/PROCESOLLAMADOR=P" gives P; a
        // later match overwrites an earlier one.
        const QString valor = arg.mid(clave.size());
        letra = valor.isEmpty() ? QLatin1Char(' ') : valor.at(0);
    }
    return letra;
}

std::optional<QPoint> AjustarAAreaDeTrabajo(const TDatosAjusteArea& d)
{
    if (!d.Normal)
        return std::nullopt;
    const TAreaTrabajo& a = d.Area;
    int w = d.Tamano.width();
    int h = d.Tamano.height();
    bool disenada = d.PosicionDisenada;
    if (d.TecladoConfigurado && d.MostrarTecladoAlIniciar) {
        disenada = true;
        const bool derecha = d.PosicionTeclado == TS_RIGHT;
        switch (d.TipoTeclado) {
        case NUMERICO:
            // The one keyboard that changes sides: with less than 230 pixels to spare beside the
            // form, its room is counted below instead.
            if (derecha && w + 230 <= a.R - a.L)
                w += 230;
            else
                h += 250;
            break;
        case ALFANUMERICO:
            derecha ? w += 590 : h += 200;
            break;
        case FULL:
            derecha ? w += 770 : h += 230;
            break;
        case ALFANUMERICOPLUS:
            derecha ? w += 900 : h += 280;
            break;
        case NINGUNO:
            break;
        }
    }
    // The centre is taken from the far edge, not from the area's height. An 800x600 form with the
    // numeric pad at its right, in a 1920x1040 area at the origin, counts as 1030x600 and goes to
    // (445, 220).
    int y = (a.B - h) / 2;
    if (a.T == 0 && y + h > a.B) {
        disenada = true;
        y = std::max(a.B - h - 1, 0);
    } else if (a.T != 0 && y < a.T) {
        disenada = true;
        y = a.T + 1;
    }
    int x = (a.R - w) / 2;
    if (a.L == 0 && x + w > a.R) {
        disenada = true;
        x = std::max(a.R - w - 1, 0);
    } else if (a.L != 0 && x < a.L) {
        disenada = true;
        x = a.L + 1;
    }
    if (!disenada)
        return std::nullopt;
    return QPoint(x, y);
}

bool DebeRecortarMemoria(std::uint32_t aAhora, std::uint32_t aUltimaEntrada, std::uint32_t aUltimoRecorte,
                         bool aMinimizada)
{
    // Unsigned subtraction survives the counter's wrap: now 500 against a last input at 4294967000
    // gives 796 ms.
    const std::uint32_t sinEntrada = aAhora - aUltimaEntrada;  // modulo 2^32
    const std::uint32_t desdeRecorte = aAhora - aUltimoRecorte;
    if (aMinimizada)
        return desdeRecorte >= 1000;
    // Both limits are strict: exactly 120000 ms without input does not trim yet, 120001 does if
    // the other limit is passed.
    return sinEntrada / 1000.0 > 120 && desdeRecorte / 1000.0 > 1800;
}

QStringList ReiniciarBarrasPorVersion(TCustomIniFile& aConfig, const QString& aEmpresa, const QString& aActual,
                                      const std::function<QString(const QString&)>& aCarpetaClase)
{
    const QString seccion = QStringLiteral("MAIN_") + aEmpresa;
    const QString actual = aActual.trimmed();
    const auto clases =
        FormulariosAReiniciarPorVersion(aConfig.ReadString(seccion, QStringLiteral("Version"), QString()), actual);
    if (!clases)
        return {};
    QStringList borrados;
    for (const QString& clase : *clases) {
        const QString archivo = QDir(aCarpetaClase(clase)).filePath(QStringLiteral("Toolbar.ini"));
        if (QFile::exists(archivo) && QFile::remove(archivo))
            borrados << archivo;
    }
    // Written after the deletions, so an exception on the way leaves the old version stored and
    // the reset runs again next time.
    aConfig.WriteString(seccion, QStringLiteral("Version"), actual);
    aConfig.UpdateFile();
    return borrados;
}
