// Opening a file with the desktop: a stand-in opener first on PATH fails with its message, or opens the file; the
// reason comes back to the caller in Spanish (the opener's words in the log), and nothing when the file opened.

#include "GuiPrueba.h"

#include "foundation/uQxWriteToLog.h"
#include "gui/uAbrirEnEscritorio.h"
#include "platform/rtl/MotivosFalla.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QThread>

#include <optional>

using namespace guiprueba;

namespace {

class AbrirTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(Dir.isValid());
        FPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(Dir.path()) + ':' + FPath);
        // The detail lines, as the log receives them.
        ManagedLog();
        FijarRegistroDetalles([this](const QString& d) { Detalles << d; });
    }
    void TearDown() override
    {
        FijarRegistroDetalles([](const QString& d) { ManagedLog().Write(ltAudit, d); });
        qputenv("PATH", FPath);
        GuiTest::TearDown();
    }
    // The stand-in opener: writes the file it was given beside it, then the script's answer.
    void Abridor(const QByteArray& Respuesta)
    {
        QFile f(Dir.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/pedido\"\n" + Respuesta + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString Pedido() const
    {
        QFile f(Dir.filePath(QStringLiteral("pedido")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Another stand-in program beside the opener.
    void Programa(const char* Nombre, const QByteArray& Cuerpo)
    {
        QFile f(Dir.filePath(QString::fromLatin1(Nombre)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + Cuerpo + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Waits for the answer (a reason, or none once the wait and Despues more milliseconds are over).
    std::optional<QString> Abrir(const QString& Archivo, int Espera, int Despues = 2000)
    {
        auto motivo = std::make_shared<std::optional<QString>>();
        AbrirEnEscritorio(
            Archivo, [motivo](const QString& m) { *motivo = m; }, Espera);
        QElapsedTimer reloj;
        reloj.start();
        while (!*motivo && reloj.elapsed() < Espera + Despues) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        return *motivo;
    }

    // The log the opening wrote (under the tests' own root).
    static QString TextoDelLog()
    {
        QString texto;
        for (QDirIterator it(qEnvironmentVariable("OVLN_ROOT"), {QStringLiteral("*.log")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                texto += QString::fromUtf8(f.readAll());
        }
        return texto;
    }

    // The log's lines that hold a text.
    static QStringList LineasCon(const QString& aTexto)
    {
        QStringList lineas;
        for (const QString& l : TextoDelLog().split(QRegularExpression(QStringLiteral("\r?\n"))))
            if (l.contains(aTexto))
                lineas << l;
        return lineas;
    }

    QTemporaryDir Dir;
    QByteArray FPath;
    QStringList Detalles;
};

}  // namespace

TEST_F(AbrirTest, UnArchivoQueElEscritorioNoAbreDiceElMotivo)
{
    Abridor("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
    const QString archivo = Dir.filePath(QStringLiteral("SII_33_FAC_A0001000000001.xml"));
    // The opener's answer is awaited as long as a loaded machine may take to run it.
    const std::optional<QString> motivo = Abrir(archivo, 60000);
    ASSERT_TRUE(motivo);
    // The reason in Spanish; the opener's own words only in the log.
    EXPECT_EQ(*motivo, QStringLiteral("el escritorio no tiene un programa que lo abra"));
    EXPECT_EQ(Pedido(), archivo);
    // ... on a detail line, not a failure line.
    EXPECT_EQ(Detalles.filter(QStringLiteral("no method available for opening")).size(), 1)
        << Detalles.join(u'|').toStdString();
    EXPECT_EQ(LineasCon(QStringLiteral("no method available for opening")).filter(QStringLiteral("#FALLA")),
              QStringList());
}

TEST_F(AbrirTest, UnArchivoAbiertoNoDiceNada)
{
    // Opened at once, or shown by the viewer the opener runs until after the wait: no reason either way.
    Programa("visor-prueba", "sleep 2");
    for (const QByteArray& respuesta : {QByteArray("exit 0"), QByteArray("\"$(dirname \"$0\")/visor-prueba\"")}) {
        Abridor(respuesta);
        QFile::remove(Dir.filePath(QStringLiteral("pedido")));
        EXPECT_FALSE(Abrir(Dir.filePath(QStringLiteral("doc.pdf")), 600, 3000)) << respuesta.constData();
        // The opener was run (on a loaded machine perhaps only now).
        QElapsedTimer reloj;
        reloj.start();
        while (Pedido().isEmpty() && reloj.elapsed() < 60000)
            QThread::msleep(20);
        EXPECT_EQ(Pedido(), Dir.filePath(QStringLiteral("doc.pdf")));
    }
}

TEST_F(AbrirTest, UnAbridorQueCuelgaOFallaDespuesDeLaEsperaSeDice)
{
    // Hung at its own steps (no program showing the file): told once the wait is over, naming the file and where it
    // is, and the opener stopped.
    Abridor("sleep 60");
    const QString archivo = Dir.filePath(QStringLiteral("RCV_VENTA_76543210-3_202403.pdf"));
    Mensajes->Cajas.clear();
    AbrirEnEscritorioAvisando(archivo);
    QElapsedTimer reloj;
    reloj.start();
    while (Mensajes->Cajas.isEmpty() && reloj.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas[0].Texto, MensajeArchivoNoAbierto(archivo, MotivoAperturaSinRespuesta(8000)));
    EXPECT_TRUE(Mensajes->Cajas[0].Texto.contains(archivo));
    EXPECT_EQ(Detalles.filter(QStringLiteral("xdg-open no termin")).size(), 1) << Detalles.join(u'|').toStdString();
    // One failure line, in Spanish: the opener's state is a detail line.
    const QStringList fallas = LineasCon(QStringLiteral("#FALLA"));
    ASSERT_EQ(fallas.size(), 1) << TextoDelLog().toStdString();
    EXPECT_TRUE(fallas[0].contains(QStringLiteral("No se pudo abrir el archivo ") + archivo))
        << fallas[0].toStdString();

    // A viewer that ran past the wait and then failed: the opener's failure is told when it comes.
    Programa("visor-prueba", "sleep 1");
    Abridor("\"$(dirname \"$0\")/visor-prueba\"; exit 4");
    const std::optional<QString> motivo = Abrir(archivo, 300, 60000);
    ASSERT_TRUE(motivo);
    EXPECT_EQ(*motivo, MotivoAperturaFallida(4));
}

TEST(MotivoAperturaFallida, LosPasosDelAbridorNoSonUnVisor)
{
    struct Caso {
        QStringList Programas;
        bool Solo;
    };
    for (const Caso& c :
         {Caso{{"sh", "xdg-open", "xdg-mime", "sleep"}, true}, Caso{{"xdg-open", "gio"}, true}, Caso{{}, true},
          Caso{{"xdg-open", "evince"}, false}, Caso{{"okular"}, false}, Caso{{"xdg-open", "visor-prueba"}, false}})
        EXPECT_EQ(SoloPasosDelAbridor(c.Programas), c.Solo) << c.Programas.join(u',').toStdString();
}

TEST(MotivoAperturaFallida, LoQueDiceElCodigoEnCastellano)
{
    EXPECT_EQ(MotivoAperturaFallida(2), QStringLiteral("el archivo no existe"));
    EXPECT_EQ(MotivoAperturaFallida(4), QStringLiteral("el programa del escritorio no pudo abrirlo"));
    EXPECT_EQ(MotivoAperturaFallida(127), QStringLiteral("el escritorio no tiene el programa xdg-open"));
    EXPECT_EQ(MotivoAperturaFallida(9), QStringLiteral("el programa del escritorio terminó con el código %1").arg(9));
    EXPECT_EQ(MotivoAperturaSinRespuesta(8000),
              QStringLiteral("el programa del escritorio no respondió en 8 segundos"));
    EXPECT_EQ(MensajeArchivoNoAbierto(QStringLiteral("/tmp/a.xml"), MotivoAperturaFallida(2)),
              QStringLiteral("No se pudo abrir el archivo /tmp/a.xml: el archivo no existe. El archivo quedó guardado "
                             "en esa ubicación."));
}
