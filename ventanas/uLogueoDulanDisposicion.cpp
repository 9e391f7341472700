#include "ventanas/uLogueoDulanDisposicion.h"

#include <QDir>
#include <QFileInfo>

QPoint PosicionCajaLogueo(QSize aFormulario, QSize aCaja)
{
    return {aFormulario.width() / 2 - aCaja.width() / 2, aFormulario.height() / 2 - aCaja.height() / 2 + 60};
}

QPoint PosicionCajaSobreTeclado(QSize aFormulario, QSize aCaja, int aArribaTeclado)
{
    const QPoint normal = PosicionCajaLogueo(aFormulario, aCaja);
    if (normal.y() + aCaja.height() + 10 <= aArribaTeclado)
        return normal;
    return {normal.x(), qMax(0, (aArribaTeclado - aCaja.height()) / 2)};
}

QRect AreaTecladoLogueo(QPoint aEsquina, QSize aFormulario, int aAlturaBarra)
{
    return {aEsquina, QSize(aFormulario.width(), aFormulario.height() - aAlturaBarra)};
}

int AnchoTarjetaLogueo(int aAnchoGrupo) { return aAnchoGrupo - 50; }

TPaginaLogueo PaginaLogueo(TipoDeVista aVista, bool aEnableUserLog)
{
    TPaginaLogueo p;
    if (aVista == tvUser) {
        p.Usuario = true;
        p.Teclado = true;
        p.TecladoVisible = true;
    } else {
        p.Empresas = true;
        p.AtrasVisible = aEnableUserLog;
        p.AtrasHabilitado = aEnableUserLog;
        p.Desplazamiento = true;
    }
    return p;
}

bool operator==(const TPaginaLogueo& a, const TPaginaLogueo& b)
{
    return a.Usuario == b.Usuario && a.Empresas == b.Empresas && a.AtrasVisible == b.AtrasVisible &&
           a.AtrasHabilitado == b.AtrasHabilitado && a.Teclado == b.Teclado && a.Desplazamiento == b.Desplazamiento &&
           a.Error == b.Error && a.TecladoVisible == b.TecladoVisible;
}

QString LogoInstalacion(const QString& aCarpetaSistema)
{
    if (aCarpetaSistema.trimmed().isEmpty())
        return QString();
    const QString archivo = QDir(aCarpetaSistema).filePath(QStringLiteral("LogoInstalacion.png"));
    return QFileInfo(archivo).isFile() ? archivo : QString();
}
