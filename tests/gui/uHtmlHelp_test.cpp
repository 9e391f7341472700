// Help: the folder of pages, the contents, a context's page, the fallback without help, and the help hook.

#include "GuiPrueba.h"

#include "gui/UInitApplication.h"
#include "gui/uAplicacion.h"
#include "gui/uHtmlHelp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace guiprueba;

namespace {
// Exercises the help routines against a temporary folder, with the page opener replaced by one
// that only records paths, so no browser starts. The fixture writes a help folder beside the path
// of a help file that is never created; the folder carries that file's base name and holds an
// index page and a map from context to page. The tests ask for a context directly, through the
// application object or through the hook, then compare the recorded paths and message boxes.
class AyudaTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Returning true reports the page as shown. The lambda holds this, so TearDown must remove
        // it before the fixture is destroyed.
        SetAbridorAyuda([this](const QUrl& url) {
            Abiertas << url.toLocalFile();
            return true;
        });
        ASSERT_TRUE(Dir.isValid());
        Archivo = Dir.filePath(QStringLiteral("Ovalin.chm"));
        QDir().mkpath(Dir.filePath(QStringLiteral("Ovalin")));
        Escribir(QStringLiteral("Ovalin/index.html"), "<html></html>");
        // One map feeds both outcomes: a valid entry with spaces around the equals sign, and an
        // entry for context 7 that climbs out of the folder.
        Escribir(QStringLiteral("Ovalin/contextos.txt"),
                 "# contexto=pagina\n1004111 = configuracion.html\n7=../../etc/passwd\n");
    }
    void TearDown() override
    {
        SetAbridorAyuda({});
        GuiTest::TearDown();
    }
    void Escribir(const QString& r, const char* texto)
    {
        QFile f(Dir.filePath(r));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    QTemporaryDir Dir;
    QString Archivo;
    QStringList Abiertas;
};
}  // namespace

TEST_F(AyudaTest, ContenidoYTemaPorContexto)
{
    HtmlHelpContext(0, Archivo, nullptr);
    // configuracion.html is never written, so this also shows that the mapped path reaches the
    // opener without the page existing.
    HtmlHelpContext(1004111, Archivo, nullptr);
    EXPECT_EQ(Abiertas, (QStringList{Dir.filePath(QStringLiteral("Ovalin/index.html")),
                                     Dir.filePath(QStringLiteral("Ovalin/configuracion.html"))}));
    // A page outside the help folder is not opened.
    EXPECT_EQ(HtmlHelp(nullptr, Archivo, HH_HELP_CONTEXT, 7), 0);
    EXPECT_EQ(Abiertas.size(), 2);
}

TEST_F(AyudaTest, CadaAyudaQueNoSeMuestraLoDiceUnaVez)
{
    // F1 and the help action go through the application's hook, as the main form installs it.
    Aplicacion().OnHelp = &TInitApp::HtmlHelpHook;
    Aplicacion().HelpFile = Dir.filePath(QStringLiteral("Otra.chm"));
    Aplicacion().HelpContext(5);
    Aplicacion().HelpFile.clear();
    Aplicacion().HelpContext(6);
    HtmlHelpContext(99, Archivo, nullptr);
    // From here the opener fails and records nothing, so the empty Abiertas below speaks for the
    // calls made before this line.
    SetAbridorAyuda([](const QUrl&) { return false; });
    HtmlHelpContext(1004111, Archivo, nullptr);
    // This one answers false without a box: the list below holds four texts, one for each earlier
    // request.
    EXPECT_FALSE(MostrarTemaAyuda(Dir.filePath(QStringLiteral("Otra.chm")), 5));
    EXPECT_TRUE(Abiertas.isEmpty());
    QStringList textos;
    for (const TCajaMensaje& c : Mensajes->Cajas)
        textos << c.Texto;
    EXPECT_EQ(textos,
              (QStringList{QStringLiteral("La ayuda no está instalada (contexto 5): se busca en la carpeta %1, que "
                                          "debe tener index.html y contextos.txt.")
                               .arg(Dir.filePath(QStringLiteral("Otra/"))),
                           QStringLiteral("La ayuda no está instalada (contexto 6): el programa no tiene un archivo "
                                          "de ayuda configurado."),
                           QStringLiteral("Tópico de la ayuda no encontrada (contexto 99 en %1contextos.txt).")
                               .arg(Dir.filePath(QStringLiteral("Ovalin/"))),
                           QStringLiteral("No se pudo abrir la página de ayuda %1: el escritorio no tiene un navegador "
                                          "que la abra.")
                               .arg(Dir.filePath(QStringLiteral("Ovalin/configuracion.html")))}));
}

TEST_F(AyudaTest, ElGanchoDeAyudaMuestraElTemaOAvisaQueNoExiste)
{
    Aplicacion().HelpFile = Archivo;
    bool llamar = true;
    EXPECT_TRUE(TInitApp::HtmlHelpHook(1, 1004111, llamar));
    EXPECT_FALSE(llamar);
    ASSERT_EQ(Abiertas.size(), 1);

    // The hook answers through this reference, so it goes back to true before each call; a false
    // afterwards can only come from the hook.
    llamar = true;
    EXPECT_TRUE(TInitApp::HtmlHelpHook(8, 99, llamar));
    EXPECT_FALSE(llamar);
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas[0].Texto, QStringLiteral("Tópico de la ayuda no encontrada"));
    EXPECT_EQ(Mensajes->Cajas[0].Titulo, QStringLiteral("Error"));

    llamar = true;
    EXPECT_TRUE(TInitApp::HtmlHelpHook(13, 0, llamar));
    EXPECT_FALSE(llamar);

    Aplicacion().HelpFile = Dir.filePath(QStringLiteral("Otra.chm"));
    llamar = true;
    EXPECT_TRUE(TInitApp::HtmlHelpHook(1, 5, llamar));
    EXPECT_TRUE(llamar);  // the standard help runs, and says it
    // Still the single box from context 99: the hook itself adds none when the help folder is
    // missing.
    EXPECT_EQ(Mensajes->Cajas.size(), 1u);
}
