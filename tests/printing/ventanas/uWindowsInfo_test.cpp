// The user's folders from the XDG settings of a private home, and the product line name table.

#include "printing/ventanas/uWindowsInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(WindowsInfo, CarpetasXdgDeUnaCasaPropia)
{
    QTemporaryDir casa;
    ASSERT_TRUE(casa.isValid());
    // The process's own folders come back whatever happens below.
    struct Entorno {
        QByteArray Home = qgetenv("HOME"), Config = qgetenv("XDG_CONFIG_HOME"), Datos = qgetenv("XDG_DATA_HOME");
        ~Entorno()
        {
            qputenv("HOME", Home);
            if (!Config.isNull())
                qputenv("XDG_CONFIG_HOME", Config);
            if (!Datos.isNull())
                qputenv("XDG_DATA_HOME", Datos);
        }
    } entorno;
    qputenv("HOME", QFile::encodeName(casa.path()));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    QDir raiz(casa.path());
    ASSERT_TRUE(raiz.mkpath(QStringLiteral(".config/autostart")));
    ASSERT_TRUE(raiz.mkpath(QStringLiteral("Escritorio")));
    ASSERT_TRUE(raiz.mkpath(QStringLiteral("Plantillas")));
    ASSERT_TRUE(raiz.mkpath(QStringLiteral(".local/share/applications")));
    QFile dirs(raiz.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // The documents folder is named but missing: it reads as empty.
    dirs.write("# user dirs\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n"
               "XDG_TEMPLATES_DIR=\"$HOME/Plantillas\"\n");
    dirs.close();

    const TWindowsInfo info;
    EXPECT_EQ(info.DesktopDir(), raiz.filePath(QStringLiteral("Escritorio")));
    EXPECT_EQ(info.PersonalDir(), QString());
    EXPECT_EQ(info.TemplatesDir(), raiz.filePath(QStringLiteral("Plantillas")));
    EXPECT_EQ(info.StartupDir(), raiz.filePath(QStringLiteral(".config/autostart")));
    EXPECT_EQ(info.ProgramsDir(), raiz.filePath(QStringLiteral(".local/share/applications")));
    for (const QString& vacia :
         {info.FavoritesDir(), info.NetHoodDir(), info.RecentDir(), info.SendToDir(), info.StartMenuDir()})
        EXPECT_TRUE(vacia.isEmpty());

    ASSERT_TRUE(raiz.mkpath(QStringLiteral("Documentos")));
    EXPECT_EQ(TWindowsInfo().PersonalDir(), raiz.filePath(QStringLiteral("Documentos")));
}

TEST(WindowsInfo, NombreDeLaLineaDeProducto)
{
    const struct {
        const char* Sistema;
        const char* Pais;
        const char* Nombre;
    } casos[] = {
        {"DULAN", "CL", "Dulan"}, {"dulan", "cl", "Dulan"}, {"VANDREL", "CL", "Vandrel"}, {"", "Cl", "Vandrel"},
        {"DULAN", "AR", "Dulan"}, {"KOLVY", "ar", "Kolvy"}, {"DULAN", "UY", ""},          {"VANDREL", "", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NombreLineaProducto(QString::fromLatin1(c.Sistema), QString::fromLatin1(c.Pais)),
                  QString::fromLatin1(c.Nombre))
            << c.Sistema << "/" << c.Pais;
}
