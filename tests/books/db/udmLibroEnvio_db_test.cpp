// A monthly sales book sent to the simulated authority and followed there by its track id: pending, then sent with
// the track id, then accepted; a scripted processing answer and a rejection with its reason.

#include "books/udmLibroVentas.h"

#include "dte/authority/uConfigConnectWS.h"
#include "dte/sending/uDTEComprobantes.h"
#include "dte/model/uSistema.h"
#include "dte/signature/uCertificadoActivo.h"
#include "foundation/uCarpetaTemporal.h"
#include "foundation/uQxStrUtils.h"
#include "platform/dataset/DataSet.h"
#include "tools/sii-simulado/SimuladorSII.h"

#include "CertificadoLibros.h"
#include "PgTestDatabase.h"
#include "LogDeLaPrueba_support.h"
#include "ProxyFallas_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class LibroEnElSimulador : public pgtest::PgTest {
protected:
    QTemporaryDir Tmp;
    QByteArray TmpAnterior = qgetenv("TMPDIR");
    std::unique_ptr<sim::SimuladorSII> Sim;
    db::Connection* C = nullptr;

    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        qputenv("TMPDIR", QFile::encodeName(Tmp.path()));
        Arrancar(QString());
        if (HasFatalFailure())
            return;
        setenv("OVLN_SII_CA", OVLN_FIXTURES_DIR "/sii/ca.cert.pem", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        ResetConfigOvln();

        C = &Connect();
        DatosDeMarzo(*C);
    }

    // A simulated authority of its own (a running one is stopped first), kept in CarpetaEstado when given, and
    // the program pointed at it.
    void Arrancar(const QString& CarpetaEstado)
    {
        if (Sim)
            Sim->Detener();
        sim::OpcionesSimulador o;
        o.Certificado = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.cert.pem");
        o.Llave = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.key.pem");
        o.CarpetaEsquemas = QStringLiteral(OVLN_SCHEMAS_DIR);
        o.LlaveAutoridad = QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem");
        o.CarpetaEstado = CarpetaEstado;
        Sim = std::make_unique<sim::SimuladorSII>(o);
        ASSERT_TRUE(Sim->Iniciar());
        setenv("OVLN_SII_SERVIDOR", Sim->Url().toUtf8().constData(), 1);
        ResetConfigOvln();
    }

    // A customer and one invoice of March 2024.
    static void DatosDeMarzo(db::Connection& c)
    {
        for (const char* s : {
                 "SET DATEFORMAT dmy",
                 "INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT) VALUES (1, 'C00001', 'Cliente Uno', "
                 "'11111111-1')",
                 "INSERT INTO GVA15 (ID_GVA15, IDENT_COMP, DESCRIP, TIPO_COMP) VALUES (1, 'FAC', 'Factura', 'D')",
                 "INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, IMPORTE, IMPORTE_EX, "
                 "IMPORTE_GR, IMPORTE_IV, DOC_ELECTR, COD_VENDED) VALUES (1, 'FAC', 'A0000100000001', 'C00001', "
                 "'05/03/2024', '30', 1190, 0, 1000, 190, 0, '01')",
             })
            c.Execute(QString::fromUtf8(s));
    }

    void TearDown() override
    {
        if (Sim)
            Sim->Detener();
        unsetenv("OVLN_SII_SERVIDOR");
        unsetenv("OVLN_SII_CA");
        ResetConfigOvln();
        qputenv("TMPDIR", TmpAnterior);
        PgTest::TearDown();
    }

    QString Texto(const QString& Sql) { return Scalar(*C, Sql).ToString().trimmed(); }
};

}  // namespace

TEST_F(LibroEnElSimulador, PendienteEnviadoAceptadoYRechazado)
{
    CertificadoLibros consulta;
    TCertificadoActivo certificado(consulta, QStringLiteral("ANA"), true, false);
    TdmLibroVentas modulo(*C);
    modulo.CertificadoActivo = &certificado;
    modulo.DatosEmisor.CUIT = QStringLiteral("76543210-3");
    modulo.DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
    modulo.DatosEmisor.ResSII = 80;
    TFiltroVentas filtro;
    filtro.SetTipoLibro(QStringLiteral("Mensual"));
    filtro.SetTipoEnvio(QStringLiteral("Total"));
    filtro.SetFechaDesde(EncodeDate(2024, 3, 1));
    filtro.SetFechaHasta(EncodeDate(2024, 3, 1));
    modulo.GenerarLibro(filtro);
    const double id = modulo.IdLibro();
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("P"));

    // The send data module works in the installation's folders; the token request is signed in a folder of the
    // run's own, never in the shared working folder nor in the process's current folder.
    const TCarpetasEnvio carpetas{Tmp.path() + QStringLiteral("/sistema"), Tmp.path() + QStringLiteral("/trabajo")};
    TEnvioLibrosSII sii(modulo.DatosEmisor, certificado, false, carpetas, C);
    modulo.EnviarRecibirSII({{id, QStringLiteral("Total"), TEstadoDE::Pendiente, 0, true}}, sii);
    ASSERT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("S"))
        << ListaResultados().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(carpetas.Trabajo + QStringLiteral("/DTE/Token.XML")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("Token.XML")));
    const QString track = Texto(QStringLiteral("SELECT CAST(TRACK_ID AS BIGINT) FROM GVA114"));
    ASSERT_FALSE(track.isEmpty());
    const auto recibido = Sim->Envio(track);
    ASSERT_TRUE(recibido);
    EXPECT_EQ(recibido->Raiz, QStringLiteral("LibroCompraVenta"));
    EXPECT_EQ(recibido->Estado, QStringLiteral("LOK")) << recibido->Glosa.toStdString();

    // Processing: nothing changes, but the book gives its line; then accepted.
    Sim->FijarSecuenciaEnvio(track, {QStringLiteral("LSO"), QStringLiteral("LOK")});
    modulo.EnviarRecibirSII({{id, QStringLiteral("Total"), TEstadoDE::Enviado, track.toDouble(), true}}, sii);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("S"));
    EXPECT_EQ(ListaResultados().size(), 1);
    modulo.EnviarRecibirSII({{id, QStringLiteral("Total"), TEstadoDE::Enviado, track.toDouble(), true}}, sii);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("A"));

    // A scripted rejection stores "R" and its reason.
    C->Execute(QStringLiteral("UPDATE GVA114 SET ESTADO = 'S'"));
    Sim->FijarSecuenciaEnvio(track, {QStringLiteral("RCH")});
    modulo.EnviarRecibirSII({{id, QStringLiteral("Total"), TEstadoDE::Enviado, track.toDouble(), true}}, sii);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("R"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT MOTIVORECH FROM GVA114")), QStringLiteral("RCH"));
    ASSERT_EQ(ListaResultados().size(), 1);
    EXPECT_TRUE(ListaResultados()[0].endsWith(QStringLiteral(" - RCH")));

    // A code the program does not know is no answer: the book stays sent and its line says so.
    C->Execute(QStringLiteral("UPDATE GVA114 SET ESTADO = 'S'"));
    Sim->FijarSecuenciaEnvio(track, {QStringLiteral("XYZ")});
    modulo.EnviarRecibirSII({{id, QStringLiteral("Total"), TEstadoDE::Enviado, track.toDouble(), true}}, sii);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("S"));
    ASSERT_EQ(ListaResultados().size(), 1);
    // The line names the book's kind and period, so a sales book is never read as the guides' one.
    EXPECT_TRUE(ListaResultados()[0].startsWith(QStringLiteral("Libro de ventas 03/2024, libro %1 - ").arg(id)))
        << ListaResultados()[0].toStdString();
}

TEST_F(LibroEnElSimulador, CarpetasDelModuloDeEnvio)
{
    CertificadoLibros consulta;
    TCertificadoActivo certificado(consulta, QStringLiteral("ANA"), true, false);
    TDatosEmisor datos;
    datos.CUIT = QStringLiteral("076543210-3");
    datos.ResSII = 80.7;
    TSistema s;
    LlenarSistemaEnvioLibros(s, datos, certificado, true, {QStringLiteral("/opt/sistema"), QStringLiteral("/srv/t")});
    EXPECT_EQ(s.systemDir, QStringLiteral("/opt/sistema"));
    EXPECT_EQ(s.workingDir, QStringLiteral("/srv/t"));
    EXPECT_EQ(s.NroResol, 80);
    EXPECT_TRUE(s.ambienteProduccion);
    EXPECT_EQ(s.RutEnvia, QStringLiteral("12345678-5"));
    // A blank working folder is the user's own temporary folder.
    LlenarSistemaEnvioLibros(s, datos, certificado, false, {QString(), QStringLiteral("  ")});
    EXPECT_EQ(s.workingDir, CarpetaTemporalUsuario());
    EXPECT_TRUE(s.systemDir.isEmpty());
}

// The books' own states at the simulated authority: a second complete book of a period already accepted is refused
// in its cover (LRH), a book whose signed content was changed in its signature (LRF), one off its schema in its
// schema (LRS); each is a rejection with its reason.
TEST_F(LibroEnElSimulador, RechazosPropiosDeLosLibros)
{
    CertificadoLibros consulta;
    TCertificadoActivo certificado(consulta, QStringLiteral("ANA"), true, false);
    TdmLibroVentas modulo(*C);
    modulo.CertificadoActivo = &certificado;
    modulo.DatosEmisor.CUIT = QStringLiteral("76543210-3");
    modulo.DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
    modulo.DatosEmisor.ResSII = 80;
    TFiltroVentas filtro;
    filtro.SetTipoLibro(QStringLiteral("Mensual"));
    filtro.SetTipoEnvio(QStringLiteral("Total"));
    filtro.SetFechaDesde(EncodeDate(2024, 3, 1));
    filtro.SetFechaHasta(EncodeDate(2024, 3, 1));
    modulo.GenerarLibro(filtro);
    const double primero = modulo.IdLibro();
    TEnvioLibrosSII sii(modulo.DatosEmisor, certificado, false, {QString(), Tmp.path()}, C);
    modulo.EnviarRecibirSII({{primero, QStringLiteral("Total"), TEstadoDE::Pendiente, 0, true}}, sii);
    const double track1 = Texto(QStringLiteral("SELECT CAST(TRACK_ID AS BIGINT) FROM GVA114")).toDouble();
    modulo.EnviarRecibirSII({{primero, QStringLiteral("Total"), TEstadoDE::Enviado, track1, true}}, sii);
    ASSERT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("A"));

    // Our side believes the book was rejected: a new total of March is generated and sent; the authority, which
    // accepted March, refuses it in its cover.
    C->Execute(QStringLiteral("UPDATE GVA114 SET ESTADO = 'R'"));
    modulo.GenerarLibro(filtro);
    const double segundo = modulo.IdLibro();
    modulo.EnviarRecibirSII({{segundo, QStringLiteral("Total"), TEstadoDE::Pendiente, 0, true}}, sii);
    ASSERT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("S"));
    const double track2 = Texto(QStringLiteral("SELECT CAST(TRACK_ID AS BIGINT) FROM GVA114")).toDouble();
    modulo.EnviarRecibirSII({{segundo, QStringLiteral("Total"), TEstadoDE::Enviado, track2, true}}, sii);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("R"));
    EXPECT_TRUE(Texto(QStringLiteral("SELECT MOTIVORECH FROM GVA114"))
                    .contains(QStringLiteral("el período 2024-03 ya tiene un libro venta aceptado")))
        << Texto(QStringLiteral("SELECT MOTIVORECH FROM GVA114")).toStdString();
    // Refused because the authority holds the period's accepted book: a later run does not send it again.
    const int subidas = Sim->Contar(QStringLiteral("/cgi_dte/UPL/DTEUpload"));
    modulo.EnviarRecibirSII({{segundo, QStringLiteral("Total"), TEstadoDE::Rechazado, 0, true}}, sii);
    EXPECT_EQ(Sim->Contar(QStringLiteral("/cgi_dte/UPL/DTEUpload")), subidas);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("R"));
    ASSERT_EQ(ListaResultados().size(), 1);
    EXPECT_TRUE(ListaResultados()[0].contains(QStringLiteral("no se envía de nuevo")))
        << ListaResultados()[0].toStdString();

    // Files changed after signing: received, then rejected with the book's code.
    QFile f(modulo.ConsultarXMLLibro(segundo));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray firmado = f.readAll();
    f.close();
    struct Caso {
        const char* Nombre;
        QByteArray Antes, Despues;
        const char* Codigo;
        const char* Motivo;
    };
    for (const Caso& c :
         {Caso{"contenido", "<TipoOperacion>VENTA</TipoOperacion>", "<TipoOperacion>COMPRA</TipoOperacion>", "LRF",
               "error en firma"},
          Caso{"esquema", "<TipoEnvio>TOTAL</TipoEnvio>", "<TipoEnvio>OTRO</TipoEnvio>", "LRS", "schema"}}) {
        SCOPED_TRACE(c.Nombre);
        ASSERT_TRUE(firmado.contains(c.Antes));
        const QString archivo = Tmp.path() + QStringLiteral("/alterado.xml");
        QFile salida(archivo);
        ASSERT_TRUE(salida.open(QIODevice::WriteOnly | QIODevice::Truncate));
        salida.write(QByteArray(firmado).replace(c.Antes, c.Despues));
        salida.close();
        QString track, error, xml, estado;
        QStringList motivos;
        ASSERT_TRUE(sii.EnviarLibro(archivo, track, error)) << error.toStdString();
        ASSERT_TRUE(sii.ConsultarTrackId(track, xml, estado, motivos));
        EXPECT_EQ(estado, QStringLiteral("R"));
        EXPECT_EQ(Sim->Envio(track)->Estado, QString::fromLatin1(c.Codigo));
        EXPECT_TRUE(motivos.join(u' ').contains(QString::fromLatin1(c.Motivo))) << motivos.join(u' ').toStdString();
    }
}

// A rejected partial book built again with its final book: both files pass the authority's checks, and a run sends
// (or follows) the partial book before its final one.
TEST_F(LibroEnElSimulador, ParcialAntesQueSuFinal)
{
    C->Execute(QStringLiteral("SET DATEFORMAT dmy; INSERT INTO GVA114 (ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, "
                              "TIPO_ENVIO, LIBROFINAL, N_SEGMENTO) VALUES ('P', '01/03/2024', '31/03/2024', 'Mensual', "
                              "'Final', NULL, 0), ('R', '01/03/2024', '31/03/2024', 'Mensual', 'Parcial', 1, 1)"));
    C->Execute(QStringLiteral("INSERT INTO GVA115 (T_COMP, N_COMP, ID_GVA114) VALUES ('FAC', 'A0000100000001', 2)"));
    CertificadoLibros consulta;
    TCertificadoActivo certificado(consulta, QStringLiteral("ANA"), true, false);
    TdmLibroVentas modulo(*C);
    modulo.CertificadoActivo = &certificado;
    modulo.DatosEmisor.CUIT = QStringLiteral("76543210-3");
    modulo.DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
    modulo.DatosEmisor.ResSII = 80;
    TEnvioLibrosSII sii(modulo.DatosEmisor, certificado, false, {QString(), Tmp.path()}, C);
    TFiltroVentas filtro;
    modulo.Regenerar_EnviarLibro(2, filtro, sii);
    ASSERT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114 WHERE ID_GVA114 = 2")), QStringLiteral("S"))
        << ListaResultados().join(u'\n').toStdString();
    const double parcial =
        Texto(QStringLiteral("SELECT CAST(TRACK_ID AS BIGINT) FROM GVA114 WHERE ID_GVA114 = 2")).toDouble();

    // Listed final first, processed partial first.
    modulo.EnviarRecibirSII({{1, QStringLiteral("Final"), TEstadoDE::Pendiente, 0, true},
                             {2, QStringLiteral("Parcial"), TEstadoDE::Enviado, parcial, true}},
                            sii);
    ASSERT_EQ(ListaResultados().size(), 2);
    EXPECT_TRUE(ListaResultados()[0].contains(QStringLiteral(", libro 2 "))) << ListaResultados()[0].toStdString();
    EXPECT_TRUE(ListaResultados()[1].contains(QStringLiteral(", libro 1 "))) << ListaResultados()[1].toStdString();
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114 WHERE ID_GVA114 = 2")), QStringLiteral("A"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114 WHERE ID_GVA114 = 1")), QStringLiteral("S"));
    const QString final = Texto(QStringLiteral("SELECT CAST(TRACK_ID AS BIGINT) FROM GVA114 WHERE ID_GVA114 = 1"));
    EXPECT_EQ(Sim->Envio(final)->Estado, QStringLiteral("LOK")) << Sim->Envio(final)->Glosa.toStdString();
}

namespace {

// The March sales book of the fixture, generated and pending, with the module that generated it.
class LibroUnaVez : public LibroEnElSimulador {
protected:
    CertificadoLibros Consulta;
    TCertificadoActivo Certificado{Consulta, QStringLiteral("ANA"), true, false};
    double Id = 0;

    void SetUp() override
    {
        LibroEnElSimulador::SetUp();
        if (HasFatalFailure())
            return;
        TdmLibroVentas modulo(*C);
        Preparar(modulo);
        TFiltroVentas filtro;
        filtro.SetTipoLibro(QStringLiteral("Mensual"));
        filtro.SetTipoEnvio(QStringLiteral("Total"));
        filtro.SetFechaDesde(EncodeDate(2024, 3, 1));
        filtro.SetFechaHasta(EncodeDate(2024, 3, 1));
        modulo.GenerarLibro(filtro);
        Id = modulo.IdLibro();
    }

    void Preparar(TdmLibro& modulo)
    {
        modulo.CertificadoActivo = &Certificado;
        modulo.DatosEmisor.CUIT = QStringLiteral("76543210-3");
        modulo.DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
        modulo.DatosEmisor.ResSII = 80;
    }

    // One send/receive run of the pending book on its own module (a run of its own) and connection.
    void Correr(db::Connection& con)
    {
        TdmLibroVentas modulo(con);
        Preparar(modulo);
        TEnvioLibrosSII sii(modulo.DatosEmisor, Certificado, false, {QString(), Tmp.path()}, &con);
        modulo.EnviarRecibirSII({{Id, QStringLiteral("Total"), TEstadoDE::Pendiente, 0, true}}, sii);
    }

    int EnCurso() { return Scalar(*C, QStringLiteral("SELECT COUNT(*) FROM OVLN_LIBRO_EN_CURSO")).ToInt(); }
    int Subidas() const { return Sim->Contar(QStringLiteral("/cgi_dte/UPL/DTEUpload")); }
    // Uploads of the book the authority took as a book of the period.
    int Aceptadas() const
    {
        int n = 0;
        for (const QString& t : Sim->TrackIds())
            n += Sim->Envio(t)->Estado == QLatin1String("LOK") ? 1 : 0;
        return n;
    }
};

}  // namespace

// The authority registers the book, its answer never reaches the program (a cut connection, a gateway's 504): the
// run does not upload it again; the next run sends it once more, reads the authority's "LRH" (it already holds the
// period's complete book) and marks it accepted without the refused copy's track id, never uploading it in a loop.
TEST_F(LibroUnaVez, UnLibroCuyaRespuestaSePerdioQuedaAceptadoSinSubirseEnBucle)
{
    pruebas::ProxyFallas proxy(Sim->Puerto(), QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.cert.pem"),
                               QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.key.pem"));
    setenv("OVLN_SII_SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(proxy.Puerto()).toUtf8().constData(), 1);
    ResetConfigOvln();
    for (const pruebas::FallaRespuesta falla : {pruebas::FallaRespuesta::Corte, pruebas::FallaRespuesta::Estado504}) {
        SCOPED_TRACE(static_cast<int>(falla));
        Sim->Reiniciar();
        C->Execute(QStringLiteral("UPDATE GVA114 SET ESTADO = 'P', TRACK_ID = NULL"));
        proxy.FallarRespuestas(1, falla, 0, "/cgi_dte/UPL/DTEUpload");
        {
            TdmLibroVentas modulo(*C);
            Preparar(modulo);
            TEnvioLibrosSII sii(modulo.DatosEmisor, Certificado, false, {QString(), Tmp.path()}, C);
            modulo.EnviarRecibirSII({{Id, QStringLiteral("Total"), TEstadoDE::Pendiente, 0, true}}, sii);
            ASSERT_EQ(ListaResultados().size(), 1);
            EXPECT_TRUE(ListaResultados()[0].contains(QStringLiteral("Envío en curso sin confirmación del SII")))
                << ListaResultados()[0].toStdString();
            // The same run again: nothing leaves.
            modulo.EnviarRecibirSII({{Id, QStringLiteral("Total"), TEstadoDE::Pendiente, 0, true}}, sii);
            EXPECT_TRUE(ListaResultados().join(u' ').contains(QStringLiteral("Envío en curso sin confirmación")));
        }
        ASSERT_TRUE(proxy.EsperarRespondidas(proxy.Cortadas()));
        EXPECT_EQ(Subidas(), 1);
        EXPECT_EQ(Aceptadas(), 1);
        EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("P"));
        EXPECT_EQ(EnCurso(), 1);

        Correr(*C);
        EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("A"))
            << ListaResultados().join(u'\n').toStdString();
        EXPECT_EQ(EnCurso(), 0);
        EXPECT_EQ(Aceptadas(), 1);
        // The track id of the copy just refused is not the book's: the accepted copy's never came back.
        EXPECT_EQ(Texto(QStringLiteral("SELECT COALESCE(CAST(TRACK_ID AS VARCHAR(20)), 'ninguno') FROM GVA114")),
                  QStringLiteral("ninguno"));
        // Settled: later runs leave it alone.
        Correr(*C);
        EXPECT_EQ(Subidas(), 2);
    }
}

// The simulated authority restarted between a book's upload and its state query keeps what it accepted: the query
// finds the book accepted and nothing goes up again; a copy whose answer was lost, sent again after the restart,
// is still taken for the book the authority already holds.
TEST_F(LibroUnaVez, ElSimuladorReiniciadoRecuerdaElLibro)
{
    QTemporaryDir estadoSim;
    const auto arrancar = [&] { Arrancar(estadoSim.path()); };
    arrancar();
    Correr(*C);
    ASSERT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("S"))
        << ListaResultados().join(u'\n').toStdString();
    const double track = Texto(QStringLiteral("SELECT CAST(TRACK_ID AS BIGINT) FROM GVA114")).toDouble();

    arrancar();
    {
        TdmLibroVentas modulo(*C);
        Preparar(modulo);
        TEnvioLibrosSII sii(modulo.DatosEmisor, Certificado, false, {QString(), Tmp.path()}, C);
        modulo.EnviarRecibirSII({{Id, QStringLiteral("Total"), TEstadoDE::Enviado, track, true}}, sii);
    }
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("A"))
        << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(Subidas(), 0);

    // Our side lost the answer (the book back to pending, its upload under way without a track id): sent again
    // after another restart, the authority answers LRH and the book is accepted.
    C->Execute(QStringLiteral("UPDATE GVA114 SET ESTADO = 'P', TRACK_ID = NULL"));
    C->Execute(QStringLiteral("INSERT INTO OVLN_LIBRO_EN_CURSO (TABLA_LIBROS, ID_LIBRO, CORRIDA, FECHA_REG) VALUES "
                              "('GVA114', ") +
               TextoIdLibro(Id) + QStringLiteral(", 'anterior', getdate())"));
    arrancar();
    Correr(*C);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("A"))
        << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(Subidas(), 1);
    // One accepted copy, the first one, remembered; the new one was refused.
    EXPECT_EQ(Aceptadas(), 1);
    EXPECT_EQ(EnCurso(), 0);
}

// The authority does not take the book (its upload answered with a STATUS): the result line says so by the code and
// its meaning, never with the answer's XML; the book stays pending and nothing is under way. The run's log holds one
// failure line for it, in the same words; the answer's XML is at most a detail line.
TEST_F(LibroUnaVez, UnLibroNoRecibidoDiceElStatusSinElXml)
{
    sim::Guion status;
    status.Tipo = sim::TipoGuion::Estado;
    status.Valor = QStringLiteral("5");
    Sim->Encolar(sim::Ruta::Upload, status);
    const pruebas::LogDeLaPrueba log;
    {
        const TUnaLineaPorFalla corrida;
        Correr(*C);
    }
    const QStringList fallas = log.Fallas();
    ASSERT_EQ(fallas.size(), 1) << fallas.join(u'\n').toStdString();
    EXPECT_TRUE(fallas[0].contains(QStringLiteral("El SII no recibió el archivo: STATUS 5, envío no autenticado")))
        << fallas[0].toStdString();
    EXPECT_FALSE(fallas[0].contains(u'<')) << fallas[0].toStdString();
    ASSERT_EQ(ListaResultados().size(), 1);
    const QString linea = ListaResultados()[0];
    EXPECT_TRUE(linea.contains(QStringLiteral("El SII no recibió el archivo: STATUS 5, envío no autenticado")))
        << linea.toStdString();
    EXPECT_FALSE(linea.contains(u'<')) << linea.toStdString();
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("P"));
    EXPECT_EQ(EnCurso(), 0);
}

// The company's own RUT with a wrong check digit: each run says so in one line, with the digit it should have, and
// asks the authority nothing, neither a pending book's upload nor a sent one's state; the book keeps its state.
TEST_F(LibroUnaVez, UnRutDeLaEmpresaConDigitoErradoNoSubeNiConsultaNada)
{
    for (const TEstadoDE estado : {TEstadoDE::Pendiente, TEstadoDE::Enviado}) {
        SCOPED_TRACE(static_cast<int>(estado));
        const pruebas::LogDeLaPrueba log;
        {
            const TUnaLineaPorFalla corrida;
            TdmLibroVentas modulo(*C);
            Preparar(modulo);
            modulo.DatosEmisor.CUIT = QStringLiteral("76543210-4");
            TEnvioLibrosSII sii(modulo.DatosEmisor, Certificado, false, {QString(), Tmp.path()}, C);
            modulo.EnviarRecibirSII({{Id, QStringLiteral("Total"), estado, 777, true}}, sii);
        }
        ASSERT_EQ(ListaResultados().size(), 1) << ListaResultados().join(u'\n').toStdString();
        EXPECT_EQ(ListaResultados()[0], FallaRutEmpresaLibros(QStringLiteral("76543210-4")));
        EXPECT_TRUE(ListaResultados()[0].contains(QStringLiteral("76543210-4, no es válido: su dígito verificador "
                                                                 "debería ser 3")))
            << ListaResultados()[0].toStdString();
        const QStringList fallas = log.Fallas();
        ASSERT_EQ(fallas.size(), 1) << fallas.join(u'\n').toStdString();
        EXPECT_TRUE(fallas[0].contains(ListaResultados()[0])) << fallas[0].toStdString();
        EXPECT_TRUE(Sim->Registro().isEmpty());
        EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("P"));
        EXPECT_EQ(EnCurso(), 0);
    }
}

// Two runs started at once on the same pending book: the second waits for the first's claim and finds it sent.
TEST_F(LibroUnaVez, DosCorridasALaVezLoSubenUnaSolaVez)
{
    const QString odbc = Odbc();
    for (int vuelta = 0; vuelta < 10; ++vuelta) {
        SCOPED_TRACE(vuelta);
        Sim->Reiniciar();
        C->Execute(QStringLiteral("UPDATE GVA114 SET ESTADO = 'P', TRACK_ID = NULL"));
        sim::Guion lenta;
        lenta.Tipo = sim::TipoGuion::Lenta;
        lenta.DemoraMs = 300;
        Sim->Encolar(sim::Ruta::Upload, lenta);
        pid_t hijos[2];
        for (pid_t& hijo : hijos) {
            hijo = ::fork();
            ASSERT_GE(hijo, 0);
            if (hijo == 0) {
                // The child: a connection of its own, nothing of the parent's.
                db::Connection con;
                con.Open(odbc);
                Correr(con);
                ::_exit(0);
            }
        }
        for (const pid_t hijo : hijos) {
            int estado = 0;
            ::waitpid(hijo, &estado, 0);
            EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
        }
        EXPECT_EQ(Subidas(), 1);
        EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("S"));
        EXPECT_EQ(EnCurso(), 0);
    }
}

namespace {

// A company's identity as its book covers and the simulated authority know it.
struct Empresa {
    const char* Rut;
    TDateTime FechaResolucion;
    double Resolucion;
};

const Empresa EmpresaUno{"76543210-3", EncodeDate(2014, 8, 22), 80};
const Empresa EmpresaDos{"97975000-5", EncodeDate(2003, 9, 2), 0};

// The demo's monthly step in a process of its own (a forked child): March's total sales book generated unless the
// month has one, then a send run and a state-query run over the month's books. Never returns: the exit status is 0
// when the step ran without an exception.
[[noreturn]] void CorridaDelMes(const QString& Odbc, const Empresa& E, const QString& Trabajo)
{
    int salida = 0;
    try {
        db::Connection con;
        con.Open(Odbc);
        CertificadoLibros consulta;
        TCertificadoActivo certificado(consulta, QStringLiteral("ANA"), true, false);
        TdmLibroVentas modulo(con);
        modulo.CertificadoActivo = &certificado;
        modulo.DatosEmisor.CUIT = QString::fromLatin1(E.Rut);
        modulo.DatosEmisor.FecInsDE = E.FechaResolucion;
        modulo.DatosEmisor.ResSII = E.Resolucion;
        TFiltroVentas filtro;
        filtro.SetTipoLibro(QStringLiteral("Mensual"));
        filtro.SetTipoEnvio(QStringLiteral("Total"));
        filtro.SetFechaDesde(EncodeDate(2024, 3, 1));
        filtro.SetFechaHasta(EncodeDate(2024, 3, 1));
        modulo.GenerarLibroSiFalta(filtro);
        TEnvioLibrosSII sii(modulo.DatosEmisor, certificado, false, {QString(), Trabajo}, &con);
        for (int pasada = 0; pasada < 2; ++pasada) {
            std::vector<TLibroListado> libros;
            TDataSet* l = modulo.ConsultarLibros(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
            for (l->First(); !l->Eof(); l->Next())
                libros.push_back(modulo.LibroActual(true));
            modulo.EnviarRecibirSII(libros, sii);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        salida = 1;
    }
    ::_exit(salida);
}

// Runs each (connection string, company) pair's monthly step at once, each in a process of its own, and waits for
// them all; true when each ended without an exception.
bool CorridasALaVez(const std::vector<std::pair<QString, const Empresa*>>& Corridas, const QString& Trabajo)
{
    std::vector<pid_t> hijos;
    for (const auto& [odbc, empresa] : Corridas) {
        const pid_t hijo = ::fork();
        if (hijo == 0)
            CorridaDelMes(odbc, *empresa, Trabajo);
        if (hijo < 0)
            return false;
        hijos.push_back(hijo);
    }
    bool ok = true;
    for (const pid_t hijo : hijos) {
        int estado = 0;
        ok = ::waitpid(hijo, &estado, 0) == hijo && WIFEXITED(estado) && WEXITSTATUS(estado) == 0 && ok;
    }
    return ok;
}

void BorrarLibros(db::Connection& c)
{
    for (const char* s : {"DELETE FROM GVA115", "DELETE FROM GVA114", "DELETE FROM OVLN_LIBRO_EN_CURSO"})
        c.Execute(QString::fromLatin1(s));
}

}  // namespace

// Two runs of the month's step started at once on a month without a book: the second waits for the first's lock of
// the period and finds its book; one book is generated and uploaded once.
TEST_F(LibroEnElSimulador, DosCorridasALaVezGeneranUnSoloLibroDelPeriodo)
{
    const QString trabajo = Tmp.path() + QStringLiteral("/trabajo");
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        SCOPED_TRACE(vuelta);
        BorrarLibros(*C);
        Sim->Reiniciar();
        ASSERT_TRUE(CorridasALaVez({{Odbc(), &EmpresaUno}, {Odbc(), &EmpresaUno}}, trabajo));
        EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA114")), QStringLiteral("1"));
        EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM GVA115")), QStringLiteral("1"));
        EXPECT_EQ(Sim->Contar(QStringLiteral("/cgi_dte/UPL/DTEUpload")), 1);
        EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("A"));
    }
}

// Two companies' runs at once by the same user, in the same temporary and working folders, each with its March
// book (the same period, the same book number: the same file names): each company stores and uploads its own book,
// byte for byte as it was signed, and no file of theirs is left behind.
TEST_F(LibroEnElSimulador, DosEmpresasALaVezNoCompartenSusArchivos)
{
    const pgtest::OtraBase dos(FDatabase + QStringLiteral("_dos"));
    const QString odbcDos = dos.Odbc();
    db::Connection c2;
    c2.Open(odbcDos);
    DatosDeMarzo(c2);

    const QString trabajo = Tmp.path() + QStringLiteral("/trabajo");
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        SCOPED_TRACE(vuelta);
        BorrarLibros(*C);
        BorrarLibros(c2);
        Sim->Reiniciar();
        ASSERT_TRUE(CorridasALaVez({{Odbc(), &EmpresaUno}, {odbcDos, &EmpresaDos}}, trabajo));
        QList<QByteArray> subidos;
        for (const sim::PeticionRegistrada& p : Sim->Registro())
            if (p.Ruta.startsWith(QStringLiteral("/cgi_dte/UPL/DTEUpload")))
                for (const sim::ParteRecibida& parte : p.Partes)
                    if (!parte.NombreArchivo.isEmpty())
                        subidos << parte.Valor;
        ASSERT_EQ(subidos.size(), 2);
        for (const auto& [con, empresa] : {std::pair<db::Connection*, const Empresa*>{C, &EmpresaUno},
                                           std::pair<db::Connection*, const Empresa*>{&c2, &EmpresaDos}}) {
            const QByteArray xml = Scalar(*con, QStringLiteral("SELECT XML_LIBRO FROM GVA114")).ToString().toLatin1();
            EXPECT_TRUE(xml.contains(QByteArray("<RutEmisorLibro>") + empresa->Rut + "</RutEmisorLibro>"))
                << empresa->Rut;
            EXPECT_TRUE(subidos.contains(xml)) << empresa->Rut;
            EXPECT_EQ(Scalar(*con, QStringLiteral("SELECT ESTADO FROM GVA114")).ToString().trimmed(),
                      QStringLiteral("A"));
        }
        // Nothing of theirs under a shared name: the user's folder holds only the runs' own folders, the working
        // folder no token or book file.
        EXPECT_EQ(QDir(CarpetaPrivadaEn(Tmp.path())).entryList(QDir::Files), QStringList());
        EXPECT_EQ(QDir(trabajo).entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files),
                  QStringList());
        EXPECT_EQ(QDir(trabajo + QStringLiteral("/DTE")).entryList(QDir::Files), QStringList());
    }
}
