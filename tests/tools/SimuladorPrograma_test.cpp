// The standalone simulator: says its port, answers, keeps and forgets its record of requests on its control
// interface, and ends when its input (its parent's end) closes.
#include "EnvioPrueba_support.h"

#include "dte/authority/SiiHttp.h"
#include "platform/net/HttpClient.h"
#include "tools/sii-simulado/SimuladorSII.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

TEST(SimuladorPrograma, SaysItsPortAnswersAndEndsWithItsParent)
{
    QTemporaryDir carpeta;
    const QString archivoPuerto = carpeta.filePath(QStringLiteral("puerto"));
    QProcess proceso;
    proceso.start(QStringLiteral(OVLN_SII_SIMULADO_BIN),
                  {QStringLiteral("--archivo-puerto"), archivoPuerto, QStringLiteral("--hasta-eof"),
                   QStringLiteral("--hilos-verificacion"), QStringLiteral("2"), QStringLiteral("--hilos-servidor"),
                   QStringLiteral("1")});
    // Ours to end by its id whatever the test's outcome.
    struct Fin {
        QProcess& P;
        ~Fin()
        {
            if (P.state() != QProcess::NotRunning) {
                P.kill();
                P.waitForFinished(2000);
            }
        }
    } fin{proceso};
    ASSERT_TRUE(proceso.waitForStarted(5000));
    ASSERT_TRUE(proceso.waitForReadyRead(10000));
    const QByteArray linea = proceso.readLine().trimmed();
    ASSERT_TRUE(linea.startsWith("PUERTO="));
    const int puerto = linea.mid(7).toInt();
    QFile f(archivoPuerto);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().trimmed().toInt(), puerto);

    dte::PeticionSII p;
    p.Url = QStringLiteral("https://127.0.0.1:%1/recursos/v1/boleta.electronica.semilla").arg(puerto);
    p.ArchivoCA = QStringLiteral(OVLN_FIXTURES_DIR "/sii/ca.cert.pem");
    p.Proxy = dte::ModoProxy::Ninguno;
    p.EsperaTotalMs = 5000;
    EXPECT_TRUE(dte::EjecutarPeticionSII(p).Cuerpo.contains("<ESTADO>00</ESTADO>"));

    // Its control interface: the record of requests, emptied on demand, and its answer times.
    const auto control = [&](const QByteArray& metodo, const char* ruta) {
        net::HttpRequest r;
        r.Method = metodo;
        r.Url = QStringLiteral("https://127.0.0.1:%1%2").arg(puerto).arg(QLatin1String(ruta));
        r.CaFile = p.ArchivoCA;
        r.ProxyMode = net::HttpProxyMode::None;
        const net::HttpResponse a = net::Perform(r);
        EXPECT_EQ(a.Status, 200) << ruta;
        return QJsonDocument::fromJson(a.Body);
    };
    const QJsonArray registro = control("GET", sim::RutaControlRegistro).array();
    ASSERT_EQ(registro.size(), 1);
    EXPECT_TRUE(registro[0].toObject().value(QStringLiteral("ruta")).toString().endsWith(u"semilla"));
    const QJsonObject tiempos = control("GET", sim::RutaControlTiempos).object();
    EXPECT_GT(tiempos.value(QStringLiteral("ocupado")).toDouble(), 0.0);
    EXPECT_GE(tiempos.value(QStringLiteral("cpu")).toDouble(), 0.0);
    control("DELETE", sim::RutaControlRegistro);
    EXPECT_TRUE(control("GET", sim::RutaControlRegistro).array().isEmpty());

    // Without the test CA the peer is not trusted: verification is never turned off.
    p.ArchivoCA.clear();
    EXPECT_THROW(dte::EjecutarPeticionSII(p), ETransporteSII);

    proceso.closeWriteChannel();
    EXPECT_TRUE(proceso.waitForFinished(5000));
    EXPECT_EQ(proceso.exitCode(), 0);
}
