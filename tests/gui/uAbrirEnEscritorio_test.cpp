// Opening a file with the desktop: a stand-in opener first on PATH fails with its message, or opens the file; the
// reason comes back to the caller, and nothing when the file opened.

#include "GuiPrueba.h"

#include "gui/uAbrirEnEscritorio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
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
    }
    void TearDown() override
    {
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
    // Waits for the answer (a reason, or none once the wait is over).
    std::optional<QString> Abrir(const QString& Archivo, int Espera)
    {
        std::optional<QString> motivo;
        AbrirEnEscritorio(
            Archivo, [&motivo](const QString& m) { motivo = m; }, Espera);
        QElapsedTimer reloj;
        reloj.start();
        while (!motivo && reloj.elapsed() < Espera + 2000) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        return motivo;
    }

    QTemporaryDir Dir;
    QByteArray FPath;
};

}  // namespace

TEST_F(AbrirTest, UnArchivoQueElEscritorioNoAbreDiceElMotivo)
{
    Abridor("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
    const QString archivo = Dir.filePath(QStringLiteral("SII_33_FAC_A0001000000001.xml"));
    const std::optional<QString> motivo = Abrir(archivo, 5000);
    ASSERT_TRUE(motivo);
    EXPECT_EQ(*motivo, QStringLiteral("xdg-open: no method available for opening '%1'").arg(archivo));
    EXPECT_EQ(Pedido(), archivo);
}

TEST_F(AbrirTest, UnArchivoAbiertoNoDiceNada)
{
    // Opened at once, or still showing when the wait ends: no reason either way.
    for (const QByteArray& respuesta : {QByteArray("exit 0"), QByteArray("sleep 2")}) {
        Abridor(respuesta);
        EXPECT_FALSE(Abrir(Dir.filePath(QStringLiteral("doc.pdf")), 600)) << respuesta.constData();
        EXPECT_EQ(Pedido(), Dir.filePath(QStringLiteral("doc.pdf")));
    }
}

TEST(MotivoAperturaFallida, LaUltimaLineaOLoQueDiceElCodigo)
{
    EXPECT_EQ(MotivoAperturaFallida(4, QStringLiteral("aviso\nno se puede abrir\n\n")),
              QStringLiteral("no se puede abrir"));
    EXPECT_EQ(MotivoAperturaFallida(127, QString()), QStringLiteral("el escritorio no tiene el programa xdg-open"));
    EXPECT_EQ(MotivoAperturaFallida(9, QStringLiteral("  ")),
              QStringLiteral("el programa del escritorio terminó con el código %1").arg(9));
}
