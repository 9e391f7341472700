// The acceptance and claim register: the module's operations with the helper program against the simulator, and
// the register's waiting and answer rules with small stand-in helpers.
#include "EnvioPrueba_support.h"

#include "dte/authority/SiiDirecciones.h"
#include "dte/authority/SiiHttp.h"
#include "dte/authority/SoapSII.h"
#include "dte/authority/udmWScl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using namespace pruebas;

namespace {

// The base SimuladorTest starts a simulator before each test and publishes its address in the
// environment, so a module built here with the certification environment talks to that simulator.
class AceptacionTest : public SimuladorTest {
protected:
    // Gives a module that already holds a token. The token check is an EXPECT because ASSERT
    // macros need a void function: on failure the test is marked and the module is still returned.
    std::unique_ptr<Tdmwscl> ModuloConToken()
    {
        auto m = std::make_unique<Tdmwscl>(ambienteCertificacion);
        m->SetcertFileName(CertificadoPrueba());
        m->SetcertPassword(ClaveCertificadoPrueba());
        m->SetWorkDirDte(Carpeta.path());
        // The callback returns at once, so a pause the module takes through it costs the test no
        // time.
        m->SetEspera([](int) {});
        m->SetProgramaAceptacion(QStringLiteral(OVLN_WS_ACEPTACION_BIN));
        EXPECT_TRUE(m->obtenerToken());
        return m;
    }

    // A stand-in helper: a shell script run with the JSON argument.
    QString Ayudante(const QString& nombre, const QByteArray& cuerpo)
    {
        const QString ruta = Escribir(Carpeta.path(), nombre, "#!/bin/sh\n" + cuerpo);
        // A freshly written file has no execute bit; without it the script could not be started
        // and would behave like the missing program.
        QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return ruta;
    }

    // A new folder for each test, holding the module's work files and the helper scripts. It
    // outlives the modules, which are locals of the test bodies, and QTemporaryDir deletes it with
    // the fixture.
    QTemporaryDir Carpeta;
};

// The File member of the argument, found by a stand-in helper with sed.
const QByteArray ArchivoDelArgumento = "f=$(printf '%s' \"$1\" | sed 's/.*\"File\":\"\\([^\"]*\\)\".*/\\1/')\n";

}  // namespace

// The order of the calls matters: the listing further down expects exactly the one event that the
// first call files for type 33, folio 7.
TEST_F(AceptacionTest, HelperRoundTripsWithTheRegister)
{
    auto m = ModuloConToken();
    const QString emisor = QString::fromLatin1(RutEmisorPrueba);
    std::unique_ptr<TWSSiiResponse> r;
    ASSERT_TRUE(
        m->IngresarAceptacionReclamoDoc(emisor, QStringLiteral("33"), QStringLiteral("7"), QStringLiteral("ACD"), r));
    // Has to stop the test on failure, since the lines after it dereference r.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->CodResp, 0);
    EXPECT_EQ(r->DescResp, QStringLiteral("Acción Completada OK"));
    EXPECT_EQ(Sim->EventosDocumento(emisor, 33, 7).size(), 1);
    // The request is copied before the next operation, because later calls would become the last
    // entry of the simulator's record.
    const sim::PeticionRegistrada p = Sim->Registro().last();
    EXPECT_EQ(p.Cabecera("Cookie"), "TOKEN=" + m->token().toUtf8());
    // The certification register's address, and the operation in the register's own namespace.
    EXPECT_EQ(p.Ruta, QStringLiteral("/WSREGISTRORECLAMODTECERT/registroreclamodteservice"));
    EXPECT_TRUE(p.Cuerpo.contains("xmlns:ws=\"http://ws.registroreclamodte.diii.sdi.sii.cl\""));
    EXPECT_TRUE(p.Cuerpo.contains("<ws:ingresarAceptacionReclamoDoc>")) << p.Cuerpo.toStdString();

    ASSERT_TRUE(m->ListarEventosHistoricosDocumento(emisor, QStringLiteral("33"), QStringLiteral("7"), r));
    ASSERT_EQ(r->ListaEventosDoc.Count(), 1);
    EXPECT_EQ(r->ListaEventosDoc.GetEventoItem(0)->CodigoEvento, QStringLiteral("ACD"));
    EXPECT_EQ(r->ListaEventosDoc.GetEventoItem(0)->DescEvento, QStringLiteral("Acepta Contenido del Documento"));
    // With one event, index 1 is just past the end, and the list answers a null pointer for it.
    EXPECT_EQ(r->ListaEventosDoc.GetEventoItem(1), nullptr);

    // A document the authority never received has no reception date: the helper answers null.
    QString fecha = QStringLiteral("x");
    // Folio 8 was never filed. The call still succeeds, and the "x" placed in fecha beforehand
    // proves that the empty result was written by the call and not left over.
    EXPECT_TRUE(m->ConsultarFechaRecepcionSii(emisor, QStringLiteral("33"), QStringLiteral("8"), fecha));
    EXPECT_TRUE(fecha.isEmpty());
}

// Posts hand-made envelopes without the helper, so that the only difference between the refused
// request and an accepted one on the same path is the way the envelope names the operation.
TEST_F(AceptacionTest, TheRegisterRefusesARequestOutsideItsNamespace)
{
    auto m = ModuloConToken();
    const auto llamar = [&](const QByteArray& cuerpo, const char* ruta) {
        dte::PeticionSII peticion;
        peticion.Metodo = "POST";
        peticion.Url = Sim->Url() + QString::fromLatin1(ruta);
        peticion.ArchivoCA = QStringLiteral(OVLN_FIXTURES_DIR "/sii/ca.cert.pem");
        // The first request expects status 500 and inspects its body, so an error status must come
        // back as an ordinary answer.
        peticion.FallarPorEstado = false;
        peticion.Cabeceras = {QByteArrayLiteral("Content-Type: text/xml; charset=utf-8"),
                              QByteArrayLiteral("Cookie: TOKEN=") + m->token().toUtf8()};
        peticion.Cuerpo = cuerpo;
        return dte::EjecutarPeticionSII(peticion);
    };
    // The register takes the RUT in two parts, the number and its check digit, as separate
    // parameters.
    const ParametrosSoap parametros = {{QStringLiteral("rutEmisor"), QStringLiteral("76543210")},
                                       {QStringLiteral("dvEmisor"), QStringLiteral("3")},
                                       {QStringLiteral("tipoDoc"), QStringLiteral("33")},
                                       {QStringLiteral("folio"), QStringLiteral("7")}};
    // The rpc-style envelope of the other services puts the operation in their namespace: not dispatched.
    const dte::RespuestaSII otro = llamar(SobreSolicitudSoap(QStringLiteral("listarEventosHistDoc"), parametros),
                                          "/WSREGISTRORECLAMODTECERT/registroreclamodteservice");
    EXPECT_EQ(otro.Estado, 500);
    EXPECT_TRUE(otro.Cuerpo.contains("Cannot find dispatch method")) << otro.Cuerpo.toStdString();
    // In the register's namespace, on the production path too, it answers.
    for (const char* ruta :
         {"/WSREGISTRORECLAMODTECERT/registroreclamodteservice", "/WSREGISTRORECLAMODTE/registroreclamodteservice"}) {
        const dte::RespuestaSII bien =
            llamar(SobreSolicitudSoapLiteral(QStringLiteral("listarEventosHistDoc"), parametros,
                                             QString::fromLatin1(EspacioRegistroReclamo)),
                   ruta);
        EXPECT_EQ(bien.Estado, 200) << ruta;
        // The code in the body shows that the operation itself ran, which status 200 alone would
        // not tell.
        EXPECT_TRUE(bien.Cuerpo.contains("<codResp>15</codResp>")) << bien.Cuerpo.toStdString();
    }
}

// The three operations report a missing answer differently: filing returns true with a null
// response, listing returns false, and the date query returns true with an empty date. Callers
// must therefore look at the output as well as the result.
TEST_F(AceptacionTest, NoAnswerPathsAndTheFolderIsAlwaysDeleted)
{
    auto m = ModuloConToken();
    // A short deadline keeps the helpers that give no answer from holding up the test.
    m->EsperaAceptacion().Plazo = std::chrono::milliseconds(150);
    const QString emisor = QString::fromLatin1(RutEmisorPrueba);
    // A helper that never writes, one that writes null, and one that does not exist.
    for (const QString& programa : {Ayudante(QStringLiteral("mudo.sh"), "exit 0\n"),
                                    Ayudante(QStringLiteral("nulo.sh"), ArchivoDelArgumento + "echo null > \"$f\"\n"),
                                    Carpeta.filePath(QStringLiteral("no-existe"))}) {
        SCOPED_TRACE(programa.toStdString());
        m->SetProgramaAceptacion(programa);
        // Starts non-null, so the null check after the call proves that the call cleared it.
        std::unique_ptr<TWSSiiResponse> r = std::make_unique<TWSSiiResponse>();
        EXPECT_TRUE(m->IngresarAceptacionReclamoDoc(emisor, QStringLiteral("33"), QStringLiteral("7"),
                                                    QStringLiteral("ACD"), r));
        EXPECT_EQ(r, nullptr);
        EXPECT_FALSE(m->ListarEventosHistoricosDocumento(emisor, QStringLiteral("33"), QStringLiteral("7"), r));
        QString fecha = QStringLiteral("x");
        EXPECT_TRUE(m->ConsultarFechaRecepcionSii(emisor, QStringLiteral("33"), QStringLiteral("7"), fecha));
        EXPECT_TRUE(fecha.isEmpty());
    }

    // The last line of a two-line answer, read after the helper wrote it late; the folder is gone afterwards.
    TServicioAceptacionReclamo servicio;
    // This helper sleeps 300 ms and then writes two lines, the second padded with blanks. The
    // expected result is that second line, trimmed: "primera" is dropped and only the date
    // remains.
    servicio.WSExeFileName =
        Ayudante(QStringLiteral("tarde.sh"),
                 ArchivoDelArgumento + "sleep 0.3\nprintf 'primera\\n  2021-03-01 10:11:12  \\n' > \"$f\"\n");
    // The path is kept in a copy for the check after the call. The folder already exists at this
    // point, before any operation has run.
    const QString carpeta = servicio.TempFolder;
    EXPECT_TRUE(QDir(carpeta).exists());
    // The mask keeps three bits, group read, others' read and others' write, and none of them may
    // be set on the folder.
    EXPECT_EQ(QFile::permissions(carpeta) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(servicio.consultarFechaRecepcionSii(QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("33"),
                                                  QStringLiteral("7")),
              QStringLiteral("2021-03-01 10:11:12"));
    // servicio is still alive here, so it is the call that removes the folder and not the
    // destructor.
    EXPECT_FALSE(QDir(carpeta).exists());
}

TEST_F(AceptacionTest, ArgumentIsProperJsonInTheFixedOrder)
{
    TServicioAceptacionReclamo servicio;
    servicio.Token = QStringLiteral("TK");
    servicio.Ambiente = ambienteProduccion;
    servicio.ProxyPort = 8080;
    servicio.ProxyServer = QStringLiteral("proxy");
    // A quote, a backslash and a non-ASCII letter: joined into the argument without JSON escaping,
    // the first two would end the string early or change it.
    servicio.ProxyPassWord = QStringLiteral("cla\"ve\\ñ");
    // The helper echoes its argument back as the answer, so what it parsed can be compared.
    servicio.WSExeFileName =
        Ayudante(QStringLiteral("eco.sh"), ArchivoDelArgumento + "printf '%s\\n' \"$1\" > \"$f\"\n");
    // The answer comes back as plain text and is not checked for being a date, which is what lets
    // the echo through. It also has to be a single line, because only the last line of the file is
    // returned.
    const QString eco = servicio.consultarFechaRecepcionSii(QStringLiteral("76543210"), QStringLiteral("3"),
                                                            QStringLiteral("33"), QStringLiteral("7"));
    // ordered_json keeps the members as they were written; the default json type sorts its keys
    // and would hide a change of order.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(eco.toStdString());
    std::vector<std::string> claves;
    for (auto it = j.begin(); it != j.end(); ++it)
        claves.push_back(it.key());
    // Comparing whole vectors fails on a missing or an additional key as well as on a different
    // order.
    EXPECT_EQ(claves, (std::vector<std::string>{"Token", "Etapa", "Metodo", "Rut", "DV", "TipoDoc", "Folio",
                                                "AccionDoc", "ProxyPort", "ProxyServer", "ProxyUsername",
                                                "ProxyPassWord", "File", "BasicAuthentication"}));
    EXPECT_EQ(j["ProxyPassWord"], "cla\"ve\\ñ");
    // Numbers and flags travel as strings: the production environment is "1", the integer port
    // 8080 is "8080", and the basic authentication flag, not set in this test, is "0".
    EXPECT_EQ(j["Etapa"], "1");
    EXPECT_EQ(j["ProxyPort"], "8080");
    EXPECT_EQ(j["BasicAuthentication"], "0");
    EXPECT_EQ(j["Metodo"], "consultarFechaRecepcionSii");
}

// The readers work on text alone, so these cases need no simulator and no helper.
TEST(AceptacionRespuesta, AnswerReaders)
{
    auto r = LeerRespuestaAceptacion(
        QStringLiteral("{\"codResp\":15,\"descResp\":\"Listado\",\"listaEventosDoc\":[{\"codEvento\":\"ACD\","
                       "\"descEvento\":\"Acepta\",\"fechaEvento\":\"2021-03-01\"}]}"));
    EXPECT_EQ(r->CodResp, 15);
    EXPECT_EQ(r->ListaEventosDoc.Count(), 1);
    // codResp may also be a string holding an integer, and a listaEventosDoc that is not an array
    // counts as an empty list instead of an error.
    EXPECT_EQ(LeerRespuestaAceptacion(QStringLiteral("{\"codResp\":\"0\",\"descResp\":\"ok\",\"listaEventosDoc\":7}"))
                  ->ListaEventosDoc.Count(),
              0);
    // Four kinds of refusal: text that is not JSON, an object without codResp, a codResp that is
    // not an integer, and a top-level value that is not an object.
    for (const char* malo : {"no json", "{\"descResp\":\"x\"}", "{\"codResp\":\"1.5\",\"descResp\":\"x\"}", "[1]"})
        EXPECT_THROW(LeerRespuestaAceptacion(QString::fromLatin1(malo)), EConvertError) << malo;
    // The line break at the end does not count as a further, empty line, so "b" is still the last
    // one.
    EXPECT_EQ(UltimaLineaRespuesta(QStringLiteral("a\nb\n")), QStringLiteral("b"));
    // Blanks are trimmed, but the word null is returned as text; giving it a meaning is left to
    // the caller.
    EXPECT_EQ(UltimaLineaRespuesta(QStringLiteral(" null ")), QStringLiteral("null"));
    EXPECT_EQ(UltimaLineaRespuesta(QString()), QString());
}
