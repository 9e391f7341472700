/*
 * Builds signed invoice and boleta envelopes for the tests, with defects on request, and runs the
 * simulator they are sent to. A DocPrueba goes through ArmarEnvio to Dte, which stamps it with the
 * key of its CAF and signs it; ArmarEnvio then wraps the documents and signs the set. The place of
 * a defect decides what it breaks: one made before a signature is covered by it and leaves it
 * valid, one made afterwards invalidates it. The simulator fixture passes its settings through
 * environment variables, so the configuration is reset whenever the server address changes.
 */
#include "EnvioPrueba_support.h"

#include "dte/authority/uConfigConnectWS.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/XmlSignature.h"
#include "platform/rtl/Codecs.h"
#include "tools/sii-simulado/VerificadorEnvio.h"

#include <QFile>
#include <QMap>

#include <atomic>
#include <cstdlib>

namespace pruebas {

namespace {

// A file that cannot be opened gives an empty array and no test failure, so a wrong path shows up
// only later, in whatever uses the contents.
QByteArray LeerFixture(const QString& relativo)
{
    QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/") + relativo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first call loads all four credentials, whichever one is asked for, and they share one
// password. As function statics they are loaded once, and the returned references stay valid for
// the rest of the run.
const crypto::Credencial& Credencial(FirmantePrueba firmante)
{
    static const crypto::Credencial titular =
        crypto::Credencial::DesdeArchivo(CertificadoPrueba(), ClaveCertificadoPrueba());
    static const crypto::Credencial propia = crypto::Credencial::DesdeArchivo(
        QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante-propio.pfx"), ClaveCertificadoPrueba());
    static const crypto::Credencial vencido = crypto::Credencial::DesdeArchivo(
        QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante-vencido.pfx"), ClaveCertificadoPrueba());
    static const crypto::Credencial otro = crypto::Credencial::DesdeArchivo(
        QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante-otro-rut.pfx"), ClaveCertificadoPrueba());
    switch (firmante) {
    case FirmantePrueba::LlavePropia:
        return propia;
    case FirmantePrueba::Vencido:
        return vencido;
    case FirmantePrueba::OtroRut:
        return otro;
    default:
        return titular;
    }
}

}  // namespace

// Signs the named element and returns the whole text with its signature. For LlavePropia the
// certificate shown is swapped afterwards, so the signature value no longer belongs to the key in
// that certificate.
QByteArray FirmarPrueba(const QByteArray& texto, const char* elemento, FirmantePrueba firmante)
{
    crypto::OpcionesFirmaXml o;
    o.ElementoReferencia = QString::fromLatin1(elemento);
    QByteArray firmado = crypto::FirmarXmlEnveloped(texto, Credencial(firmante), o).Texto;
    if (firmante == FirmantePrueba::LlavePropia) {
        // Signed with a key of one's own, shown with the holder's certificate.
        const QByteArray apertura = "<X509Certificate>", cierre = "</X509Certificate>";
        // In an envelope the documents inside already carry certificates of their own. Searching
        // from the end picks the one just added, which relies on the new signature coming last.
        const qsizetype a = firmado.lastIndexOf(apertura);
        const qsizetype b = firmado.indexOf(cierre, a);
        if (a >= 0 && b > a)
            firmado.replace(a + apertura.size(), b - a - apertura.size(),
                            crypto::ToBase64(Credencial(FirmantePrueba::Titular).CertificadoDer()));
    }
    return firmado;
}

namespace {

// The result always differs from the input: an 'A' becomes 'B' and anything else becomes 'A'.
// Length and base64 alphabet are kept, so only the value is wrong. pos must lie inside the text.
void CambiarUnCaracter(QByteArray& texto, qsizetype pos) { texto[pos] = texto[pos] == 'A' ? 'B' : 'A'; }

// Builds one document from the inside out: CAF, stamp data, stamp signature, header, detail and
// finally the document signature. The boleta flag, not d.Tipo, selects the header layout and the
// prices.
QByteArray Dte(const DocPrueba& d, bool boleta)
{
    const QByteArray cafArchivo = LeerFixture(d.Caf);
    QByteArray caf = sim::BloqueElemento(cafArchivo, "CAF");
    if (d.RomperCaf) {
        const qsizetype frma = caf.indexOf("<FRMA");
        // Counting from the '>' that closes the opening tag, +5 is the fifth character of the
        // CAF's signature. The change precedes the stamp, so the stamp is validly signed over a
        // CAF whose own signature fails.
        CambiarUnCaracter(caf, caf.indexOf('>', frma) + 5);
    }
    // Without its tags the element is the bare PEM private key that goes with this CAF.
    const QByteArray rsask = sim::BloqueElemento(cafArchivo, "RSASK").replace("<RSASK>", "").replace("</RSASK>", "");
    const QByteArray tipo = QByteArray::number(d.Tipo), folio = QByteArray::number(d.Folio);
    // Integer division rounds the net down and the tax takes the remainder, so the two always add
    // up to the total: 1000 gives 100000 / 119 = 840 net and 160 tax.
    const QByteArray monto = QByteArray::number(d.Monto), neto = QByteArray::number(d.Monto * 100 / 119);
    const QByteArray iva = QByteArray::number(d.Monto - d.Monto * 100 / 119);
    const QByteArray fecha = d.Fecha.toLatin1(), recep = d.RutRecep.toLatin1();
    const QByteArray nombre = d.RznSocRecep.toLatin1(), item = d.NmbItem.toLatin1();
    // An entry in d.Timbre replaces the value of that tag in the stamp only. As this happens
    // before signing, the stamp stays valid but disagrees with the header.
    const auto dato = [&d](const char* tag, const QByteArray& valor) {
        const auto it = d.Timbre.find(QByteArray(tag));
        return "<" + QByteArray(tag) + ">" + (it == d.Timbre.end() ? valor : it->second) + "</" + QByteArray(tag) + ">";
    };
    // The stamp takes at most 40 characters of the receiver's name and of the item.
    const QByteArray dd = "<DD>" + dato("RE", RutEmisorPrueba) + dato("TD", tipo) + dato("F", folio) +
                          dato("FE", fecha) + dato("RR", recep) + dato("RSR", nombre.left(40)) + dato("MNT", monto) +
                          dato("IT1", item.left(40)) + "\r\n" + caf + "\r\n" + dato("TSTED", "2021-03-01T10:00:00") +
                          "</DD>";
    // The signature covers the text that TextoFirmadoBloque derives from the block, while the
    // block itself goes into the document with its line breaks.
    QByteArray frmt = crypto::ToBase64(crypto::RsaKey::FromPrivatePem(rsask).SignSha1(sim::TextoFirmadoBloque(dd)));
    // Altered after the stamp is signed but before the document is, so only the stamp signature
    // fails.
    if (d.RomperTimbre)
        CambiarUnCaracter(frmt, 3);

    QByteArray enc;
    // A boleta uses other tag names for the issuer, adds IndServicio and has no TasaIVA.
    // RomperMontos plays no part in this branch.
    if (boleta) {
        enc = "<IdDoc><TipoDTE>" + tipo + "</TipoDTE><Folio>" + folio + "</Folio><FchEmis>" + fecha +
              "</FchEmis><IndServicio>3</IndServicio></IdDoc>"
              "<Emisor><RUTEmisor>" +
              QByteArray(RutEmisorPrueba) +
              "</RUTEmisor><RznSocEmisor>EMPRESA DE PRUEBA LIMITADA"
              "</RznSocEmisor><GiroEmisor>Comercio</GiroEmisor><DirOrigen>Calle 1</DirOrigen><CmnaOrigen>Santiago"
              "</CmnaOrigen></Emisor><Receptor><RUTRecep>" +
              recep + "</RUTRecep><RznSocRecep>" + nombre.left(40) +
              "</RznSocRecep></Receptor>"
              "<Totales><MntNeto>" +
              neto + "</MntNeto><IVA>" + iva + "</IVA><MntTotal>" + monto + "</MntTotal></Totales>";
    } else {
        // RomperMontos raises only the net, by 100. With a total of 11900 the header then says
        // 10100 net and 1900 tax, which no longer add up.
        enc = "<IdDoc><TipoDTE>" + tipo + "</TipoDTE><Folio>" + folio + "</Folio><FchEmis>" + fecha +
              "</FchEmis></IdDoc>"
              "<Emisor><RUTEmisor>" +
              QByteArray(RutEmisorPrueba) +
              "</RUTEmisor><RznSoc>EMPRESA DE PRUEBA LIMITADA"
              "</RznSoc><GiroEmis>Comercio</GiroEmis><Acteco>523930</Acteco><DirOrigen>Calle 1</DirOrigen>"
              "<CmnaOrigen>Santiago</CmnaOrigen></Emisor><Receptor><RUTRecep>" +
              recep + "</RUTRecep><RznSocRecep>" + nombre +
              "</RznSocRecep><GiroRecep>Giro</GiroRecep><DirRecep>Calle 2</DirRecep>"
              "<CmnaRecep>Santiago</CmnaRecep></Receptor><Totales><MntNeto>" +
              (d.RomperMontos ? QByteArray::number(d.Monto * 100 / 119 + 100) : neto) +
              "</MntNeto><TasaIVA>19</TasaIVA>"
              "<IVA>" +
              iva + "</IVA><MntTotal>" + monto + "</MntTotal></Totales>";
    }
    // Boleta lines carry the price with tax, invoice lines the net price. A given d.Linea replaces
    // quantity and price, but MontoItem below is still computed from d.Monto.
    const QByteArray linea =
        d.Linea.isEmpty() ? "<QtyItem>1</QtyItem><PrcItem>" + (boleta ? monto : neto) + "</PrcItem>" : d.Linea;
    const QByteArray detalle = "<Detalle><NroLinDet>1</NroLinDet><NmbItem>" + item + "</NmbItem>" + linea +
                               "<MontoItem>" + (boleta ? monto : neto) + "</MontoItem></Detalle>";
    // With EspaciosDelSobre the document declares the envelope's namespaces itself and is signed
    // with them in place. Otherwise it is signed without them and inherits them only once it sits
    // inside the envelope.
    const QByteArray raiz = d.EspaciosDelSobre ? QByteArray("<DTE xmlns=\"http://www.sii.cl/SiiDte\" xmlns:xsi="
                                                            "\"http://www.w3.org/2001/XMLSchema-instance\" "
                                                            "version=\"1.0\">")
                                               : QByteArray("<DTE version=\"1.0\">");
    // The ID joins folio and type, so folio 7 of type 33 becomes "F7T33".
    const QByteArray dte = raiz + "\r\n<Documento ID=\"F" + folio + "T" + tipo + "\">\r\n<Encabezado>" + enc +
                           "</Encabezado>\r\n" + detalle + "\r\n<TED version=\"1.0\">\r\n" + dd +
                           "\r\n<FRMT algoritmo=\"SHA1withRSA\">" + frmt +
                           "</FRMT></TED>\r\n<TmstFirma>2021-03-01T10:00:00</TmstFirma></Documento>\r\n</DTE>";
    QByteArray firmado = FirmarPrueba(dte, "Documento", d.Firmante);
    // One letter added after signing breaks the document signature. The item in the stamp sits
    // under IT1 and is not touched, so the stamp signature still holds.
    if (d.RomperFirma)
        firmado.replace("<NmbItem>" + item + "</NmbItem>", "<NmbItem>" + item + "a</NmbItem>");
    return firmado;
}

}  // namespace

QString CertificadoPrueba() { return QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"); }

QString ClaveCertificadoPrueba() { return QStringLiteral("prueba-1234"); }

QStringList ArchivosEmpresasPrueba() { return {QStringLiteral(OVLN_DEMO_EMPRESA_SII)}; }

// Type and CAF belong together, because the stamp is signed with the key found in that CAF file.
DocPrueba Factura(qint64 folio)
{
    DocPrueba d;
    d.Tipo = 33;
    d.Folio = folio;
    d.Caf = QStringLiteral("caf/caf-33.xml");
    return d;
}

// Has to be sent with opciones.Boleta set: the envelope and the header follow that option and not
// the type 39 given here.
DocPrueba Boleta(qint64 folio)
{
    DocPrueba d;
    d.Tipo = 39;
    d.Folio = folio;
    d.Caf = QStringLiteral("caf/caf-39.xml");
    d.RutRecep = QStringLiteral("66666666-6");
    return d;
}

// Signing runs from the inside out: each document arrives already signed, and the set's signature
// then covers them all, including any that were damaged on purpose.
QByteArray ArmarEnvio(const QList<DocPrueba>& docs, const OpcionesEnvio& opciones)
{
    // Every envelope has a set ID of its own, as the writer gives one (the authority refuses a repeated one).
    static std::atomic<int> numero{0};
    // Generated IDs run SetDoc1, SetDoc2 and so on for the whole process. A test that wants a
    // repeated ID gives it in IdEnvio, which leaves the counter alone.
    const QByteArray id =
        opciones.IdEnvio.isEmpty() ? "SetDoc" + QByteArray::number(++numero) : opciones.IdEnvio.toLatin1();
    QByteArray dtes;
    // The map is sorted by type, so documents of types 39, 33, 33 give the subtotals 33: 2 and
    // then 39: 1, whatever their order in the list.
    QMap<int, int> conteo;
    for (const DocPrueba& d : docs) {
        dtes += Dte(d, opciones.Boleta) + "\r\n";
        ++conteo[d.Tipo];
    }
    QByteArray subtotales;
    bool primero = true;
    for (auto it = conteo.begin(); it != conteo.end(); ++it) {
        // The adjustment goes to the lowest type only: two invoices with an adjustment of 1 are
        // declared as three. An empty list has no subtotals and so nothing to adjust.
        const int n = it.value() + (primero ? opciones.AjusteCaratula : 0);
        primero = false;
        subtotales += "<SubTotDTE><TpoDTE>" + QByteArray::number(it.key()) + "</TpoDTE><NroDTE>" +
                      QByteArray::number(n) + "</NroDTE></SubTotDTE>";
    }
    // The issuer's registered resolutions (tools/sii-simulado/empresas.txt).
    const QByteArray fchResol = !opciones.FchResol.isEmpty() ? opciones.FchResol.toLatin1()
                                : opciones.Boleta            ? QByteArray("2020-11-02")
                                                             : QByteArray("2014-08-22");
    // A negative number asks for the default, because 0 is a real value here and is the one
    // boletas use.
    const QByteArray nroResol = QByteArray::number(opciones.NroResol >= 0 ? opciones.NroResol
                                                   : opciones.Boleta      ? 0
                                                                          : 80);
    const QByteArray raiz = opciones.Boleta ? "EnvioBOLETA" : "EnvioDTE";
    const QByteArray esquema = opciones.Boleta ? "EnvioBOLETA_v11.xsd" : "EnvioDTE_v10.xsd";
    const QByteArray envio =
        "<" + raiz +
        " xmlns=\"http://www.sii.cl/SiiDte\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://www.sii.cl/SiiDte " +
        esquema + "\" version=\"1.0\">\r\n<SetDTE ID=\"" + id + "\">\r\n<Caratula version=\"1.0\"><RutEmisor>" +
        QByteArray(RutEmisorPrueba) + "</RutEmisor><RutEnvia>" + QByteArray(RutEnviaPrueba) +
        "</RutEnvia><RutReceptor>" + opciones.RutReceptor.toLatin1() + "</RutReceptor><FchResol>" + fchResol +
        "</FchResol><NroResol>" + nroResol + "</NroResol><TmstFirmaEnv>2021-03-01T10:00:00</TmstFirmaEnv>" +
        subtotales + "</Caratula>\r\n" + dtes + "</SetDTE>\r\n</" + raiz + ">";
    QByteArray firmado = FirmarPrueba(envio, "SetDTE", opciones.Firmante);
    // Moves the time by one second after signing. The cover lies outside every Documento, so the
    // document signatures hold and only the set's signature fails.
    if (opciones.RomperFirmaEnvio)
        firmado.replace("<TmstFirmaEnv>2021-03-01T10:00:00", "<TmstFirmaEnv>2021-03-01T10:00:01");
    // The declaration is added after signing. It matches the bytes, since the text fields were
    // converted with toLatin1.
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r" + firmado;
}

// Replaces an existing file. A failed write marks the test as failed but does not stop it, and the
// path is returned in either case.
QString Escribir(const QString& carpeta, const QString& nombre, const QByteArray& bytes)
{
    const QString ruta = carpeta + QLatin1Char('/') + nombre;
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "no se pudo escribir " << ruta.toStdString();
    return ruta;
}

// The starting set that SetUp uses; a test needing other settings can change a copy and pass it to
// Arrancar.
sim::OpcionesSimulador SimuladorTest::Opciones() const
{
    sim::OpcionesSimulador o;
    o.Certificado = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.cert.pem");
    o.Llave = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.key.pem");
    o.CarpetaEsquemas = QStringLiteral(OVLN_SCHEMAS_DIR);
    o.LlaveAutoridad = QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem");
    o.ArchivosEmpresas = ArchivosEmpresasPrueba();
    return o;
}

void SimuladorTest::SetUp()
{
    setenv("OVLN_SII_CA", OVLN_FIXTURES_DIR "/sii/ca.cert.pem", 1);
    // Keeps requests to the local simulator away from a proxy configured on the machine. Both
    // spellings are set because HTTP libraries differ in which one they read.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    Arrancar(Opciones());
}

// Can be called again within a test to restart with other options; the earlier simulator is
// stopped first. A failed ASSERT leaves only this function, so the caller continues unless it
// checks for the failure.
void SimuladorTest::Arrancar(const sim::OpcionesSimulador& opciones)
{
    if (Sim)
        Sim->Detener();
    Sim = std::make_unique<sim::SimuladorSII>(opciones);
    ASSERT_TRUE(Sim->Iniciar());
    // Published only after a successful start, and followed by the reset so that the configuration
    // does not go on using an earlier address.
    setenv("OVLN_SII_SERVIDOR", Sim->Url().toUtf8().constData(), 1);
    ResetConfigOvln();
}

// googletest runs this even when SetUp failed, so Sim may be null. The reset comes after the
// variables are removed, otherwise the next reader could still find the stopped server's address.
void SimuladorTest::TearDown()
{
    if (Sim)
        Sim->Detener();
    unsetenv("OVLN_SII_SERVIDOR");
    unsetenv("OVLN_SII_CA");
    ResetConfigOvln();
}

}  // namespace pruebas
