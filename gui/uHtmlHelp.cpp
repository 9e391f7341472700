#include "gui/uHtmlHelp.h"

#include "foundation/uQxWriteToLog.h"
#include "gui/UInitApplication.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::function<bool(const QUrl&)>& Abridor()
{
    static std::function<bool(const QUrl&)> abridor;
    return abridor;
}

bool Abrir(const QUrl& url)
{
    if (Abridor())
        return Abridor()(url);
    return QDesktopServices::openUrl(url);
}

void Avisar(const QString& aTexto)
{
    ManagedLog().Write(ltError, aTexto);
    MostrarMensaje({aTexto, QStringLiteral("Ayuda"), 0x30, 0, false, FormularioActivo()});
}

// The standard help of this platform: the user is told that the help is not installed and where it is looked for.
void AyudaEstandar(int aContext, const QString& aHelpFile) { Avisar(TextoAyudaNoInstalada(aHelpFile, aContext)); }

}  // namespace

QString TextoAyudaNoInstalada(const QString& aHelpFile, int aContext)
{
    if (aHelpFile.trimmed().isEmpty())
        return QStringLiteral("La ayuda no está instalada (contexto %1): el programa no tiene un archivo de ayuda "
                              "configurado.")
            .arg(aContext);
    return QStringLiteral("La ayuda no está instalada (contexto %1): se busca en la carpeta %2, que debe tener "
                          "index.html y contextos.txt.")
        .arg(aContext)
        .arg(QDir::toNativeSeparators(CarpetaAyuda(aHelpFile)));
}

void SetAbridorAyuda(std::function<bool(const QUrl&)> aAbridor) { Abridor() = std::move(aAbridor); }

QString CarpetaAyuda(const QString& aHelpFile)
{
    const QFileInfo info(aHelpFile);
    QString carpeta = info.suffix().isEmpty() ? aHelpFile : info.path() + u'/' + info.completeBaseName();
    if (!carpeta.endsWith(u'/'))
        carpeta += u'/';
    return carpeta;
}

bool AyudaInstalada(const QString& aHelpFile)
{
    if (aHelpFile.trimmed().isEmpty())
        return false;
    const QString carpeta = CarpetaAyuda(aHelpFile);
    return QFile::exists(carpeta + QStringLiteral("index.html")) &&
           QFile::exists(carpeta + QStringLiteral("contextos.txt"));
}

QString PaginaDeContexto(const QString& aHelpFile, int aContext)
{
    QFile mapa(CarpetaAyuda(aHelpFile) + QStringLiteral("contextos.txt"));
    if (!mapa.open(QIODevice::ReadOnly))
        return QString();
    // The map is a small text file of the installation; a bounded read keeps a damaged one harmless.
    const QStringList lineas = QString::fromUtf8(mapa.read(1 << 20)).split(u'\n');
    for (const QString& linea : lineas) {
        const QString l = linea.trimmed();
        if (l.isEmpty() || l.startsWith(u'#'))
            continue;
        const qsizetype igual = l.indexOf(u'=');
        if (igual <= 0)
            continue;
        bool ok = false;
        if (l.left(igual).trimmed().toInt(&ok) == aContext && ok) {
            const QString pagina = l.mid(igual + 1).trimmed();
            // Pages lie inside the help folder.
            if (pagina.isEmpty() || pagina.contains(QLatin1String("..")) || QDir::isAbsolutePath(pagina))
                return QString();
            return pagina;
        }
    }
    return QString();
}

int HtmlHelp(QWidget* hwndCaller, const QString& pszFile, int uCommand, qintptr dwData)
{
    Q_UNUSED(hwndCaller);
    if (!AyudaInstalada(pszFile))
        return 0;
    QString pagina;
    if (uCommand == HH_DISPLAY_TOC)
        pagina = QStringLiteral("index.html");
    else if (uCommand == HH_HELP_CONTEXT)
        pagina = PaginaDeContexto(pszFile, static_cast<int>(dwData));
    if (pagina.isEmpty())
        return 0;
    return Abrir(QUrl::fromLocalFile(CarpetaAyuda(pszFile) + pagina)) ? 1 : 0;
}

void HtmlHelpContext(int AContext, const QString& AHelpFile, QWidget* AWnd)
{
    if (!AyudaInstalada(AHelpFile)) {
        AyudaEstandar(AContext, AHelpFile);
        return;
    }
    const bool contenido = AContext < 1;
    const QString pagina = contenido ? QStringLiteral("index.html") : PaginaDeContexto(AHelpFile, AContext);
    if (pagina.isEmpty()) {
        Avisar(QStringLiteral("Tópico de la ayuda no encontrada (contexto %1 en %2contextos.txt).")
                   .arg(AContext)
                   .arg(QDir::toNativeSeparators(CarpetaAyuda(AHelpFile))));
        return;
    }
    if (HtmlHelp(AWnd, AHelpFile, contenido ? HH_DISPLAY_TOC : HH_HELP_CONTEXT, AContext) == 0)
        Avisar(
            QStringLiteral("No se pudo abrir la página de ayuda %1: el escritorio no tiene un navegador que la abra.")
                .arg(QDir::toNativeSeparators(CarpetaAyuda(AHelpFile) + pagina)));
}

bool MostrarTemaAyuda(const QString& HelpFile, int Context)
{
    try {
        if (!AyudaInstalada(HelpFile))
            return false;
        if (HtmlHelp(FormularioActivo(), HelpFile, HH_HELP_CONTEXT, Context) == 0)
            MostrarMensaje({QStringLiteral("Tópico de la ayuda no encontrada"), QStringLiteral("Error"), 0x10, 0, false,
                            FormularioActivo()});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TInitApp::HtmlHelpHook(int Command, qintptr Data, bool& CallHelp)
{
    const bool conCursor = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (conCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Cursor {
        bool activo;
        ~Cursor()
        {
            if (activo)
                QApplication::restoreOverrideCursor();
        }
    } cursor{conCursor};
    if (CallHelp) {
        if (Command == 1 || Command == 8) {
            // Not shown: the standard help runs next and says why.
            CallHelp = !MostrarTemaAyuda(Aplicacion().HelpFile, static_cast<int>(Data));
        } else if (Command == 13) {
            CallHelp = false;
        }
    }
    return true;
}
