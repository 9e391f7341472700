// Every failure of the platform a user may read is said in Spanish: the system's and the libraries' own words (the C
// library's error texts, the HTTP library's) never reach the message; they go to the detail log. Each case makes a
// real failure of one layer: a refused connection, a folder read as a file, a missing folder, a missing program.
#include "platform/crypto/Certificate.h"
#include "platform/net/HttpClient.h"
#include "platform/net/MailMessage.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/MensajesQt.h"
#include "platform/rtl/MotivosFalla.h"
#include "platform/services/ChildControl.h"
#include "platform/services/SysInfoProtocol.h"
#include "platform/zip/ZipLzma.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <mutex>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The library and system texts a message must never carry.
QStringList TextosDeBibliotecas()
{
    QStringList t;
    for (int codigo = 1; codigo < 134; ++codigo)
        t << QString::fromLocal8Bit(std::strerror(codigo));
    for (int codigo = 1; codigo < int(CURL_LAST); ++codigo) {
        const QString texto = QString::fromUtf8(curl_easy_strerror(CURLcode(codigo)));
        if (!texto.startsWith(QLatin1String("Unknown error")))
            t << texto;
    }
    t << QStringLiteral("Failed to connect") << QStringLiteral("Couldn't") << QStringLiteral("Could not")
      << QStringLiteral("Unknown error") << QStringLiteral("No such file");
    return t;
}

// A local port where nothing listens (taken and let go at once).
quint16 PuertoCerrado()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t largo = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &largo);
    ::close(fd);
    return ntohs(a.sin_port);
}

template <typename F> QString MensajeDe(F&& Accion)
{
    try {
        Accion();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(sin falla)");
}

class FallasDeLaPlataforma : public ::testing::Test {
protected:
    void SetUp() override
    {
        FijarRegistroDetalles([this](const QString& d) {
            std::lock_guard<std::mutex> g(FCerrojo);
            FDetalles << d;
        });
    }
    void TearDown() override { FijarRegistroDetalles({}); }
    QStringList Detalles()
    {
        std::lock_guard<std::mutex> g(FCerrojo);
        return FDetalles;
    }
    QTemporaryDir Dir;

private:
    std::mutex FCerrojo;
    QStringList FDetalles;
};

TEST_F(FallasDeLaPlataforma, NingunMensajeLlevaPalabrasDeUnaBibliotecaNiDelSistema)
{
    const QString carpeta = Dir.path();
    const QString falta = carpeta + QStringLiteral("/no-existe/archivo");
    const quint16 puerto = PuertoCerrado();
    const struct {
        const char* Caso;
        std::function<QString()> Mensaje;
        const char* Causa;  // the Spanish cause the message must carry
    } casos[] = {
        {"HTTP a un puerto cerrado",
         [&] {
             net::HttpRequest r;
             r.Url = QStringLiteral("http://127.0.0.1:%1/").arg(puerto);
             return net::Perform(r).ErrorText;
         },
         "Conexión rechazada"},
        {"archivo ini que es una carpeta", [&] { return MensajeDe([&] { ReadTextFileLines(carpeta); }); },
         "es una carpeta, no un archivo"},
        {"archivo ini en una carpeta que no existe",
         [&] { return MensajeDe([&] { WriteTextFileLines(falta, {QStringLiteral("a=1")}); }); },
         "el archivo o su carpeta no existen"},
        {"ZIP en una carpeta que no existe", [&] { return MensajeDe([&] { zip::EscribirZipLzma(falta, {}); }); },
         "el archivo o su carpeta no existen"},
        {"adjunto de correo que no existe",
         [&] {
             return MensajeDe([&] {
                 net::OutgoingMail m;
                 m.From = QStringLiteral("a@example.com");
                 m.AttachFiles = {falta};
                 net::BuildMessage(m);
             });
         },
         "el archivo o su carpeta no existen"},
        {"certificado que no existe",
         [&] { return MensajeDe([&] { crypto::Credencial::DesdeArchivo(falta, QStringLiteral("x")); }); },
         "el archivo no existe"},
        {"servicio de información del sistema que no atiende",
         [&] {
             return MensajeDe([&] {
                 services::sysinfo::Call(QStringLiteral("127.0.0.1"), puerto, services::sysinfo::Message(), 5000);
             });
         },
         "conexión rechazada"},
        {"programa que no existe",
         [&] {
             QString error;
             services::child::Spawn(falta, QStringLiteral("x"), {}, nullptr, error);
             return error;
         },
         "el archivo o su carpeta no existen"},
    };
    const QStringList ingles = TextosDeBibliotecas();
    for (const auto& c : casos) {
        const QString mensaje = c.Mensaje();
        EXPECT_TRUE(mensaje.contains(QString::fromUtf8(c.Causa))) << c.Caso << ": " << mensaje.toStdString();
        for (const QString& t : ingles)
            EXPECT_FALSE(mensaje.contains(t, Qt::CaseInsensitive))
                << c.Caso << ": \"" << t.toStdString() << "\" en " << mensaje.toStdString();
    }
    // The HTTP library's own words went to the detail log.
    EXPECT_FALSE(Detalles().filter(QStringLiteral("HTTP http://127.0.0.1:%1/").arg(puerto)).isEmpty())
        << Detalles().join(u'\n').toStdString();
}

// A platform plugin's "This plugin does not support ..." is left out; any other message of Qt passes.
TEST(MensajesQt, LoQueUnComplementoNoSabeHacerNoSeImprime)
{
    const struct {
        QtMsgType Tipo;
        const char* Texto;
        bool Omitido;
    } casos[] = {
        {QtWarningMsg, "This plugin does not support raise()", true},
        {QtWarningMsg, "This plugin does not support propagateSizeHints()", true},
        {QtCriticalMsg, "This plugin does not support raise()", false},
        {QtWarningMsg, "QPainter::begin: Paint device returned engine == 0", false},
        {QtWarningMsg, "No se pudo abrir", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MensajeQtOmitido(c.Tipo, QString::fromUtf8(c.Texto)), c.Omitido) << c.Texto;
    // Installed, it drops that warning and hands the others on.
    static QStringList recibidos;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& t) { recibidos << t; });
    FiltrarMensajesQt();
    qWarning("This plugin does not support raise()");
    qWarning("otro aviso");
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(recibidos, QStringList{QStringLiteral("otro aviso")});
}

}  // namespace
