// The customer run of 500 accepted documents in a throwaway database, mailing to the local SMTP server
// (scripts/mail-servers): the main data module's "Pendientes de aceptar por los clientes" listing and run, each
// document read, its customer copy signed, its PDF rendered and archived, mailed (XML then PDF) and its state and
// counters written; beside it, in the same run, the same 500 PDFs rendered alone from the same print images and
// stamps, and (for the breakdown) the same 500 mails sent alone, one connection each and over one connection. Goal:
// the database, the archive and the mail add at most 50 % to the rendering. Each iteration is the whole run of 500
// documents; docs/s is the rate of documents.
//
// The database server is the test one of scripts/pg-server: the one named by OVLN_PG_STATE_FILE (scripts/bench-run),
// or a throwaway one started (and removed) by this program.
#include "AplicacionFueraDePantalla.h"
#include "BaseDatosBench.h"
#include "admin/uDTEComprobantesCLI.h"
#include "admin/uDTEComprobantesIMP.h"
#include "admin/uQxMails.h"
#include "foundation/uQxStrUtils.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "printing/archivo/uGrabacionPDF.h"
#include "dte/model/uDocumentos.h"
#include "platform/rtl/DateTime.h"
#include "printing/uPDToken.h"
#include "tools/demo-envio/DemoClientes.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

// The print image the invoicing stores for an invoice of Total to Cliente, made from the demo's invoice template.
QString ImagenFactura(const QString& Cliente, double Total)
{
    TDocumento d;
    d.cabecera.idDoc.tipoDTE = 33;
    d.cabecera.idDoc.folio = 1;
    d.cabecera.idDoc.fchEmis = EncodeDate(2024, 3, 1);
    d.cabecera.emisor.rutEmisor = QStringLiteral("76354771-K");
    d.cabecera.emisor.rznSoc = QStringLiteral("Comercializadora de Ejemplo SpA");
    d.cabecera.receptor.rznSocRecep = Cliente;
    // The net amount is rounded to whole pesos and the tax is what remains, so the two add up to
    // Total again: 1190 gives 1000 and 190, and a Total of 1 gives 1 and 0.
    d.cabecera.totales.mntNeto = std::round(Total / 1.19);
    d.cabecera.totales.iva = Total - d.cabecera.totales.mntNeto;
    d.cabecera.totales.mntTotal = Total;
    return demo::ImagenDesdePlantilla(LeerPlantilla(QStringLiteral(OVLN_SOURCE_DIR "/scripts/plantillas/factura.typ")),
                                      demo::DatosImagenDe(d, {0, 2021}));
}

// Sets the rows seeded, the stamps stored, the mails sent in the mail-only benches and the count
// the customer run must reach.
constexpr int Documentos = 500;

void Aplicacion() { AplicacionFueraDePantalla<QGuiApplication>("clientes_bench"); }

QString Timbre(int folio)
{
    // Only the folio varies. The signature element holds filler text, 172 letters A and two equals
    // signs, so the stamp has bulk to store and draw but is not a computed signature.
    return QStringLiteral("<TED version=\"1.0\"><DD><RE>76354771-K</RE><TD>33</TD><F>%1</F><FE>2024-03-01</FE>"
                          "<RR>22222222-2</RR><RSR>Comercial de Ejemplo Ltda.</RSR><MNT>1190</MNT>"
                          "<IT1>Servicio de ejemplo</IT1><TSTED>2024-03-01T10:00:00</TSTED></DD>"
                          "<FRMT algoritmo=\"SHA1withRSA\">")
               .arg(folio) +
           QString(172, u'A') + QStringLiteral("==</FRMT></TED>");
}

QString Dte(int folio)
{
    // The single arg call fills both places marked %1, so folio 7 gives the ID F7T33 and the Folio
    // element 7. The amounts 1000, 190 and 1190 are those of the gva12 rows and of the stamp,
    // which is embedded before the closing tags.
    return QStringLiteral("<DTE version=\"1.0\"><Documento ID=\"F%1T33\"><Encabezado><IdDoc><TipoDTE>33</TipoDTE>"
                          "<Folio>%1</Folio><FchEmis>2024-03-01</FchEmis></IdDoc><Emisor><RUTEmisor>76354771-K"
                          "</RUTEmisor></Emisor><Receptor><RUTRecep>22222222-2</RUTRecep></Receptor><Totales>"
                          "<MntNeto>1000</MntNeto><IVA>190</IVA><MntTotal>1190</MntTotal></Totales></Encabezado>"
                          "<Detalle><NroLinDet>1</NroLinDet><NmbItem>Servicio de ejemplo</NmbItem><MontoItem>1000"
                          "</MontoItem></Detalle>")
               .arg(folio) +
           Timbre(folio) + QStringLiteral("</Documento></DTE>");
}

// Owns what the benches share: the database, a temporary folder, the mail servers, an ODBC
// connection and the demo environment. The constructor builds them in order of dependence and the
// destructor, followed by the members in reverse order of declaration, takes them down.
class Entorno {
public:
    // Creating FBaseDatos here also sets ODBCSYSINI and prepares the ODBC string, both needed by
    // the connection opened at the end of the constructor.
    Entorno() : FBaseDatos(QStringLiteral("clientes"))
    {
        Aplicacion();
        // Mail: the local servers, their certificate authority trusted.
        QFile::setPermissions(FDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        FEstadoCorreo = FDir.filePath(QStringLiteral("correo.state"));
        const QString cmd =
            QStringLiteral("'%1/scripts/mail-servers' start '%2' '%3' >/dev/null")
                .arg(QStringLiteral(OVLN_SOURCE_DIR), FEstadoCorreo, FDir.filePath(QStringLiteral("correo")));
        // The script must have finished before the next step, because the port, user, password and
        // authority file are read from the state file it writes.
        if (std::system(cmd.toLocal8Bit().constData()) != 0)
            throw std::runtime_error("mail-servers start failed");
        const QHash<QString, QString> correo = LeerEstado(FEstadoCorreo);
        qputenv("OVLN_CORREO_CA", correo.value(QStringLiteral("MAIL_CA")).toLocal8Bit());
        // TMPDIR changes for the whole process and points into FDir, so temporary files made
        // through it go away with that folder. Ajustes gives the same folder to the run as its
        // working folder.
        qputenv("TMPDIR", QFile::encodeName(FDir.filePath(QStringLiteral("tmp"))));
        QDir().mkpath(FDir.filePath(QStringLiteral("tmp")));

        PGconn* c = FBaseDatos.Conectar(FBaseDatos.Base());
        QFile pfx(QStringLiteral(OVLN_SOURCE_DIR "/tests/fixtures/cert/firmante.pfx"));
        if (!pfx.open(QIODevice::ReadOnly))
            throw std::runtime_error("no certificate");
        // As hex digits the binary certificate can stand inside SQL text without escaping; decode
        // in the gva112 insert turns it back into bytes.
        const QByteArray certificado = pfx.readAll().toHex();
        // The order matters at the end of the list: gva12de copies its keys from gva12, so the
        // documents must be there first. Its rows start accepted (estado_de 'A') with an empty
        // customer state.
        for (const QString& sql : {
                 QStringLiteral(
                     "INSERT INTO gva16 (cuit, razon_soci, etapa_de, etapa_boleta, serv_smtp, pto_smtp, usu_mail, "
                     "clave_mail, auten_smtp, ssl_smtp, ori_mail, asun_mail, cuer_mail, guarda_pdf_en_bd) VALUES "
                     "('76354771-K', 'Empresa de Ejemplo', 'C', 'C', '127.0.0.1', %1, '%2', '%3', 1, 1, "
                     "'dte@example.com', 'Documento tributario electrónico', 'Adjuntamos su documento.', 'S')")
                     .arg(correo.value(QStringLiteral("SMTP_PORT")), correo.value(QStringLiteral("SMTP_USER")),
                          StrToHex(correo.value(QStringLiteral("SMTP_PASSWORD")))),
                 QStringLiteral("INSERT INTO gva15 (id_gva15, ident_comp, descrip, tipo_comp) VALUES (1, 'FAC', "
                                "'Factura', 'D')"),
                 QStringLiteral("INSERT INTO gva113 (t_doc_dte, desc_dte) VALUES ('33', 'Factura electrónica')"),
                 QStringLiteral("INSERT INTO gva43 (id_gva43, talonario, fecha_vto, destino) VALUES (1, 1, "
                                "'2099-01-01', 'Facturas')"),
                 QStringLiteral("INSERT INTO gva14 (id_gva14, cod_client, razon_soci, cuit, aut_de, recibe_de, "
                                "destino_de, mail_de) VALUES (1, 'C00001', 'Comercial de Ejemplo Ltda.', "
                                "'0022222222-2', 0, 1, 'M', 'cliente@example.com')"),
                 QStringLiteral("INSERT INTO gva112 (id_gva112, usuario, cuit_envio, clave, certif, fecha_des, "
                                "fecha_has) VALUES (1, 'BENCH', '12345678-5', '%1', decode('%2', 'hex'), "
                                "'2000-01-01', '2099-12-31')")
                     .arg(StrToHex(QStringLiteral("prueba-1234")), QString::fromLatin1(certificado)),
                 QStringLiteral("INSERT INTO gva12 (id_gva12, t_comp, n_comp, cod_client, fecha_emis, t_doc_dte, "
                                "importe, importe_gr, importe_iv, talonario, fecha_ingreso) SELECT g, 'FAC', "
                                "'A00001' || lpad(g::text, 8, '0'), 'C00001', timestamp '2024-03-01', '33', 1190, "
                                "1000, 190, 1, timestamp '2024-03-01' FROM generate_series(1, %1) g")
                     .arg(Documentos),
                 QStringLiteral("INSERT INTO gva12de (id_gva12de, t_comp, n_comp, estado_de, estado_cli) SELECT "
                                "id_gva12, t_comp, n_comp, 'A', '' FROM gva12"),
             })
            TBaseDatosBench::Ejecutar(c, sql);
        // Each document's stamp, signed XML and the print image the invoicing stored.
        const QString imagen = ImagenFactura(QStringLiteral("Comercial de Ejemplo Ltda."), 1190);
        for (int g = 1; g <= Documentos; ++g) {
            // Pads the number to eight digits, so 7 gives A0000100000007, the same key that lpad
            // built in the gva12 insert. The two must agree: an UPDATE that matches no row still
            // reports success.
            const QByteArray ncomp = QStringLiteral("A00001%1").arg(g, 8, 10, QLatin1Char('0')).toUtf8();
            // These byte arrays must outlive the PQexecParams call, since valores holds bare
            // pointers into them.
            const QByteArray ted = Timbre(g).toUtf8(), dte = Dte(g).toUtf8(), img = imagen.toUtf8();
            const char* valores[] = {ted.constData(), dte.constData(), img.constData(), ncomp.constData()};
            // The texts travel as parameters, so the quotes in the XML and in the print image need
            // no escaping. The null arrays leave the types to the server and mark the values as
            // zero-terminated text.
            PGresult* r = PQexecParams(c,
                                       "UPDATE gva12de SET xml_timbre = $1, xml_comp = $2, img_typ = $3 "
                                       "WHERE n_comp = $4",
                                       4, nullptr, valores, nullptr, nullptr, 0);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok)
                throw std::runtime_error(PQerrorMessage(c));
        }
        PQfinish(c);
        FConexion.Open(FBaseDatos.Odbc());
        // Made last, once the tables are filled, and with the user name of the certificate row in
        // gva112.
        FEntorno = std::make_unique<demo::EntornoDemo>(FBaseDatos.Odbc(), QStringLiteral("BENCH"));
    }

    ~Entorno()
    {
        // The demo environment goes before the connection and the mail servers. The stop script
        // still finds its state file because FDir is removed only after this body, and FBaseDatos,
        // declared first, drops the database last of all.
        FEntorno.reset();
        FConexion.Close();
        [[maybe_unused]] const int rc = std::system(QStringLiteral("'%1/scripts/mail-servers' stop '%2' >/dev/null")
                                                        .arg(QStringLiteral(OVLN_SOURCE_DIR), FEstadoCorreo)
                                                        .toLocal8Bit()
                                                        .constData());
    }

    db::Connection& Conexion() { return FConexion; }
    QString Carpeta() const { return FDir.path(); }
    // Returns the path of the mail servers' state file, not of a folder; the mail benches pass it
    // to LeerEstado.
    QString CarpetaCorreo() const { return FEstadoCorreo; }

    demo::AjustesCorrida Ajustes() const
    {
        demo::AjustesCorrida a;
        const QString trabajo = FDir.filePath(QStringLiteral("tmp"));
        // The folder is captured by value, so the function stays valid after Ajustes returns. The
        // CUIT must be that of the gva16 row and of the stored documents.
        a.DatosEmisor = [trabajo] {
            TDatosEmisorDTE d;
            d.CUIT = QStringLiteral("76354771-K");
            d.FecInsDE = EncodeDate(2021, 3, 15);
            d.SystemDir = trabajo;
            d.WorkingDir = trabajo;
            return d;
        };
        return a;
    }

private:
    TBaseDatosBench FBaseDatos;
    QTemporaryDir FDir;
    QString FEstadoCorreo;
    db::Connection FConexion;
    std::unique_ptr<demo::EntornoDemo> FEntorno;
};

// Made on first use and freed at the end of main: freeing the environment object logs, which must happen before the
// process's static objects go.
std::unique_ptr<Entorno>& ElEntornoPtr()
{
    // Starts empty. Returning a reference to the pointer itself lets ElEntorno fill it and main
    // empty it.
    static std::unique_ptr<Entorno> e;
    return e;
}

Entorno& ElEntorno()
{
    // If the constructor throws, the pointer stays empty and the exception goes on to the caller.
    // A call after main's reset would build a whole new environment.
    if (!ElEntornoPtr())
        ElEntornoPtr() = std::make_unique<Entorno>();
    return *ElEntornoPtr();
}

// The customer run of the main data module: 500 documents mailed.
void BM_CorridaClientes500(benchmark::State& state)
{
    // Taken before the loop, so the cost of starting servers and seeding the tables stays out of
    // the measured time.
    Entorno& e = ElEntorno();
    const demo::AjustesCorrida ajustes = e.Ajustes();
    for (auto _ : state) {
        // Putting the documents back to their seeded state is left out of the timing. Without the
        // reset, the second iteration would start from the states the first one wrote.
        state.PauseTiming();
        e.Conexion().Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = ''"));
        state.ResumeTiming();
        const demo::ResultadoCorrida r = demo::CorridaClientes(e.Conexion(), ajustes, false);
        // A run that mailed fewer documents would give a flattering rate, so it is reported as an
        // error with the last line of the run's log, for example "498 de 500 documentos enviados:
        // ...".
        if (r.Mails != Documentos) {
            state.SkipWithError(QStringLiteral("%1 de %2 documentos enviados: %3")
                                    .arg(r.Mails)
                                    .arg(Documentos)
                                    .arg(r.Lineas.isEmpty() ? QString() : r.Lineas.last())
                                    .toStdString()
                                    .c_str());
            return;
        }
    }
    // A rate counter is divided by the elapsed time: two iterations make 1000 documents, so 10
    // seconds would show 100 docs/s.
    state.counters["docs/s"] = benchmark::Counter(double(state.iterations()) * Documentos, benchmark::Counter::kIsRate);
}
// Wall-clock time is used because the database and mail servers work in other processes, whose
// time this process's CPU clock does not count.
BENCHMARK(BM_CorridaClientes500)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same 500 PDFs rendered alone, from the same print images and stamps.
void BM_SoloPDF500(benchmark::State& state)
{
    Entorno& e = ElEntorno();
    struct Doc {
        QString NComp, Imagen, Macros;
    };
    // Images and print macros are read and prepared ahead of the loop, so the measured part holds
    // no database access, only the rendering to files.
    std::vector<Doc> docs;
    const auto rs =
        e.Conexion().OpenRecordset(QStringLiteral("SELECT N_COMP, IMG_TYP, XML_TIMBRE FROM GVA12DE ORDER BY N_COMP"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString ncomp = rs->Fields(0).Value().ToString();
        docs.push_back({ncomp, rs->Fields(1).Value().ToString(),
                        MacrosImpresion(EncodeDate(2024, 3, 1), ncomp, false, 0, 0, rs->Fields(2).Value().ToString())
                            .join(u'\n')});
    }
    const QString carpeta = CarpetaPrivadaImpresion();
    for (auto _ : state) {
        for (const Doc& d : docs) {
            // The name comes from the document number, so the second iteration writes to the same
            // 500 paths instead of adding more files.
            const QString pdf = carpeta + QStringLiteral("/FAC") + d.NComp + QStringLiteral(".pdf");
            CrearEmisorComprobante()->Emitir(tdiPDF, pdf, QStringLiteral("FAC") + d.NComp, QString(), false, false,
                                             d.Imagen, d.Macros);
        }
    }
    // Counts the rows actually read rather than the constant, so the rate follows the table's
    // contents.
    state.counters["docs/s"] =
        benchmark::Counter(double(state.iterations()) * double(docs.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoloPDF500)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// For the breakdown: the same 500 mails (the customer copy and the PDF) sent alone, one connection each.
void BM_SoloCorreo500(benchmark::State& state)
{
    Entorno& e = ElEntorno();
    const QHash<QString, QString> correo = LeerEstado(e.CarpetaCorreo());
    const QString carpeta = QDir(e.Carpeta()).filePath(QStringLiteral("solo-correo"));
    QDir().mkpath(carpeta);
    // One XML and one PDF, both of document 1, serve as attachments for all the mails. They stay
    // in the environment's folder, where BM_SoloCorreoUnaConexion500 looks for them under the same
    // names.
    const QString xml = carpeta + QStringLiteral("/CLI_FACA0000100000001.xml");
    QFile f(xml);
    // The write is tried only if the open succeeded; a negative result means that writing failed.
    if (!f.open(QIODevice::WriteOnly) || f.write(BytesXMLCliente(Dte(1))) < 0) {
        state.SkipWithError("no XML");
        return;
    }
    // Closing flushes Qt's write buffer; without it the mailer could read an incomplete
    // attachment.
    f.close();
    const QString pdf = carpeta + QStringLiteral("/FACA0000100000001.pdf");
    // Rendered once, before the loop, so the measured time is that of mailing alone.
    CrearEmisorComprobante()->Emitir(
        tdiPDF, pdf, QStringLiteral("FAC"), QString(), false, false, ImagenFactura(QStringLiteral("Cliente"), 1),
        MacrosImpresion(EncodeDate(2024, 3, 1), QStringLiteral("A0000100000001"), false, 0, 0, Timbre(1)).join(u'\n'));
    for (auto _ : state) {
        for (int i = 0; i < Documentos; ++i)
            TQxMails::EnviarMailSMTP(QStringLiteral("127.0.0.1"), correo.value(QStringLiteral("SMTP_USER")),
                                     correo.value(QStringLiteral("SMTP_PASSWORD")), QStringLiteral("dte@example.com"),
                                     QStringLiteral("Documento tributario electrónico"),
                                     QStringLiteral("Adjuntamos su documento."), QStringLiteral("cliente@example.com"),
                                     true, {xml, pdf}, correo.value(QStringLiteral("SMTP_PORT")).toInt(), true,
                                     QString(), QString());
    }
    state.counters["docs/s"] = benchmark::Counter(double(state.iterations()) * Documentos, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoloCorreo500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// For the breakdown: the same 500 mails over one connection, as the customer run sends them.
void BM_SoloCorreoUnaConexion500(benchmark::State& state)
{
    Entorno& e = ElEntorno();
    const QHash<QString, QString> correo = LeerEstado(e.CarpetaCorreo());
    const QString carpeta = QDir(e.Carpeta()).filePath(QStringLiteral("solo-correo"));
    const QString xml = carpeta + QStringLiteral("/CLI_FACA0000100000001.xml");
    const QString pdf = carpeta + QStringLiteral("/FACA0000100000001.pdf");
    // Benchmarks run in the order they are registered, so the files exist when both are selected.
    // With a filter that picks only this one they do not, and the bench stops here with a message.
    if (!QFile::exists(xml) || !QFile::exists(pdf)) {
        state.SkipWithError("run BM_SoloCorreo500 first");
        return;
    }
    // These values repeat the arguments BM_SoloCorreo500 passes, so the two results differ by the
    // handling of connections and not by the mail.
    TDatosMailEmpresa datos;
    datos.Servidor = QStringLiteral("127.0.0.1");
    datos.Usuario = correo.value(QStringLiteral("SMTP_USER"));
    datos.Clave = correo.value(QStringLiteral("SMTP_PASSWORD"));
    datos.Origen = QStringLiteral("dte@example.com");
    datos.Asunto = QStringLiteral("Documento tributario electrónico");
    datos.Cuerpo = QStringLiteral("Adjuntamos su documento.");
    datos.Autentica = true;
    datos.Puerto = correo.value(QStringLiteral("SMTP_PORT")).toInt();
    datos.SSL = true;
    int conexiones = 0;
    for (auto _ : state) {
        // Made anew in each iteration, so opening and closing its connection counts as part of the
        // measured run.
        TCorreoCorrida corrida;
        for (int i = 0; i < Documentos; ++i)
            corrida.Enviar(datos, QStringLiteral("cliente@example.com"), {xml, pdf});
        // Read while corrida still exists; the variable lives outside the loop so that the last
        // iteration's figure can be reported as a plain counter.
        conexiones = corrida.Conexiones();
    }
    state.counters["docs/s"] = benchmark::Counter(double(state.iterations()) * Documentos, benchmark::Counter::kIsRate);
    state.counters["conexiones"] = conexiones;
}
BENCHMARK(BM_SoloCorreoUnaConexion500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows, so what remains is a mistake. Leaving here is
    // cheap: no server has been started, since the environment is built only when a bench first
    // asks for it.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Does nothing if no bench ran. Otherwise this stops the mail servers and drops the database
    // while the static objects are still alive.
    ElEntornoPtr().reset();
    return 0;
}
