#include "EnvioPrueba_support.h"

#include "dte/authority/uConfigConnectWS.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/XmlSignature.h"
#include "platform/rtl/Codecs.h"
#include "tools/sii-simulado/VerificadorEnvio.h"

#include <QFile>
#include <QMap>

#include <cstdlib>

namespace pruebas {

namespace {

QByteArray LeerFixture(const QString& relativo)
{
    QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/") + relativo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const crypto::Credencial& Credencial()
{
    static const crypto::Credencial c = crypto::Credencial::DesdeArchivo(CertificadoPrueba(), ClaveCertificadoPrueba());
    return c;
}

QByteArray Firmar(const QByteArray& texto, const char* elemento)
{
    crypto::OpcionesFirmaXml o;
    o.ElementoReferencia = QString::fromLatin1(elemento);
    return crypto::FirmarXmlEnveloped(texto, Credencial(), o).Texto;
}

void CambiarUnCaracter(QByteArray& texto, qsizetype pos) { texto[pos] = texto[pos] == 'A' ? 'B' : 'A'; }

QByteArray Dte(const DocPrueba& d, bool boleta)
{
    const QByteArray cafArchivo = LeerFixture(d.Caf);
    QByteArray caf = sim::BloqueElemento(cafArchivo, "CAF");
    if (d.RomperCaf) {
        const qsizetype frma = caf.indexOf("<FRMA");
        CambiarUnCaracter(caf, caf.indexOf('>', frma) + 5);
    }
    const QByteArray rsask = sim::BloqueElemento(cafArchivo, "RSASK").replace("<RSASK>", "").replace("</RSASK>", "");
    const QByteArray tipo = QByteArray::number(d.Tipo), folio = QByteArray::number(d.Folio);
    const QByteArray monto = QByteArray::number(d.Monto), neto = QByteArray::number(d.Monto * 100 / 119);
    const QByteArray iva = QByteArray::number(d.Monto - d.Monto * 100 / 119);
    const QByteArray fecha = d.Fecha.toLatin1(), recep = d.RutRecep.toLatin1();

    const QByteArray dd = "<DD><RE>" + QByteArray(RutEmisorPrueba) + "</RE><TD>" + tipo + "</TD><F>" + folio +
                          "</F><FE>" + fecha + "</FE><RR>" + recep + "</RR><RSR>Cliente de Prueba</RSR><MNT>" + monto +
                          "</MNT><IT1>Servicio</IT1>\r\n" + caf + "\r\n<TSTED>2021-03-01T10:00:00</TSTED></DD>";
    QByteArray frmt = crypto::ToBase64(crypto::RsaKey::FromPrivatePem(rsask).SignSha1(sim::TextoFirmadoBloque(dd)));
    if (d.RomperTimbre)
        CambiarUnCaracter(frmt, 3);

    QByteArray enc;
    if (boleta) {
        enc = "<IdDoc><TipoDTE>" + tipo + "</TipoDTE><Folio>" + folio + "</Folio><FchEmis>" + fecha +
              "</FchEmis><IndServicio>3</IndServicio></IdDoc>"
              "<Emisor><RUTEmisor>" +
              QByteArray(RutEmisorPrueba) +
              "</RUTEmisor><RznSocEmisor>EMPRESA DE PRUEBA LIMITADA"
              "</RznSocEmisor><GiroEmisor>Comercio</GiroEmisor><DirOrigen>Calle 1</DirOrigen><CmnaOrigen>Santiago"
              "</CmnaOrigen></Emisor><Receptor><RUTRecep>" +
              recep +
              "</RUTRecep></Receptor>"
              "<Totales><MntNeto>" +
              neto + "</MntNeto><IVA>" + iva + "</IVA><MntTotal>" + monto + "</MntTotal></Totales>";
    } else {
        enc = "<IdDoc><TipoDTE>" + tipo + "</TipoDTE><Folio>" + folio + "</Folio><FchEmis>" + fecha +
              "</FchEmis></IdDoc>"
              "<Emisor><RUTEmisor>" +
              QByteArray(RutEmisorPrueba) +
              "</RUTEmisor><RznSoc>EMPRESA DE PRUEBA LIMITADA"
              "</RznSoc><GiroEmis>Comercio</GiroEmis><Acteco>523930</Acteco><DirOrigen>Calle 1</DirOrigen>"
              "<CmnaOrigen>Santiago</CmnaOrigen></Emisor><Receptor><RUTRecep>" +
              recep +
              "</RUTRecep>"
              "<RznSocRecep>Cliente de Prueba</RznSocRecep><GiroRecep>Giro</GiroRecep><DirRecep>Calle 2</DirRecep>"
              "<CmnaRecep>Santiago</CmnaRecep></Receptor><Totales><MntNeto>" +
              neto +
              "</MntNeto><TasaIVA>19</TasaIVA>"
              "<IVA>" +
              iva + "</IVA><MntTotal>" + monto + "</MntTotal></Totales>";
    }
    const QByteArray detalle = "<Detalle><NroLinDet>1</NroLinDet><NmbItem>Servicio</NmbItem><QtyItem>1</QtyItem>"
                               "<PrcItem>" +
                               (boleta ? monto : neto) + "</PrcItem><MontoItem>" + (boleta ? monto : neto) +
                               "</MontoItem></Detalle>";
    const QByteArray dte = "<DTE version=\"1.0\">\r\n<Documento ID=\"F" + folio + "T" + tipo + "\">\r\n<Encabezado>" +
                           enc + "</Encabezado>\r\n" + detalle + "\r\n<TED version=\"1.0\">\r\n" + dd +
                           "\r\n<FRMT algoritmo=\"SHA1withRSA\">" + frmt +
                           "</FRMT></TED>\r\n<TmstFirma>2021-03-01T10:00:00</TmstFirma></Documento>\r\n</DTE>";
    QByteArray firmado = Firmar(dte, "Documento");
    if (d.RomperFirma)
        firmado.replace("<NmbItem>Servicio</NmbItem>", "<NmbItem>Servicia</NmbItem>");
    return firmado;
}

}  // namespace

QString CertificadoPrueba() { return QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"); }

QString ClaveCertificadoPrueba() { return QStringLiteral("prueba-1234"); }

DocPrueba Factura(qint64 folio)
{
    DocPrueba d;
    d.Tipo = 33;
    d.Folio = folio;
    d.Caf = QStringLiteral("caf/caf-33.xml");
    return d;
}

DocPrueba Boleta(qint64 folio)
{
    DocPrueba d;
    d.Tipo = 39;
    d.Folio = folio;
    d.Caf = QStringLiteral("caf/caf-39.xml");
    d.RutRecep = QStringLiteral("66666666-6");
    return d;
}

QByteArray ArmarEnvio(const QList<DocPrueba>& docs, const OpcionesEnvio& opciones)
{
    QByteArray dtes;
    QMap<int, int> conteo;
    for (const DocPrueba& d : docs) {
        dtes += Dte(d, opciones.Boleta) + "\r\n";
        ++conteo[d.Tipo];
    }
    QByteArray subtotales;
    bool primero = true;
    for (auto it = conteo.begin(); it != conteo.end(); ++it) {
        const int n = it.value() + (primero ? opciones.AjusteCaratula : 0);
        primero = false;
        subtotales += "<SubTotDTE><TpoDTE>" + QByteArray::number(it.key()) + "</TpoDTE><NroDTE>" +
                      QByteArray::number(n) + "</NroDTE></SubTotDTE>";
    }
    const QByteArray raiz = opciones.Boleta ? "EnvioBOLETA" : "EnvioDTE";
    const QByteArray esquema = opciones.Boleta ? "EnvioBOLETA_v11.xsd" : "EnvioDTE_v10.xsd";
    const QByteArray envio = "<" + raiz +
                             " xmlns=\"http://www.sii.cl/SiiDte\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xsi:schemaLocation=\"http://www.sii.cl/SiiDte " +
                             esquema +
                             "\" version=\"1.0\">\r\n"
                             "<SetDTE ID=\"SetDoc\">\r\n<Caratula version=\"1.0\"><RutEmisor>" +
                             QByteArray(RutEmisorPrueba) + "</RutEmisor><RutEnvia>" + QByteArray(RutEnviaPrueba) +
                             "</RutEnvia><RutReceptor>60803000-K</RutReceptor><FchResol>2014-08-22</FchResol>"
                             "<NroResol>80</NroResol><TmstFirmaEnv>2021-03-01T10:00:00</TmstFirmaEnv>" +
                             subtotales + "</Caratula>\r\n" + dtes + "</SetDTE>\r\n</" + raiz + ">";
    QByteArray firmado = Firmar(envio, "SetDTE");
    if (opciones.RomperFirmaEnvio)
        firmado.replace("<NroResol>80</NroResol>", "<NroResol>81</NroResol>");
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r" + firmado;
}

QString Escribir(const QString& carpeta, const QString& nombre, const QByteArray& bytes)
{
    const QString ruta = carpeta + QLatin1Char('/') + nombre;
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "no se pudo escribir " << ruta.toStdString();
    return ruta;
}

sim::OpcionesSimulador SimuladorTest::Opciones() const
{
    sim::OpcionesSimulador o;
    o.Certificado = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.cert.pem");
    o.Llave = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.key.pem");
    o.CarpetaEsquemas = QStringLiteral(OVLN_SCHEMAS_DIR);
    o.LlaveAutoridad = QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem");
    return o;
}

void SimuladorTest::SetUp()
{
    Sim = std::make_unique<sim::SimuladorSII>(Opciones());
    ASSERT_TRUE(Sim->Iniciar());
    setenv("OVLN_SII_SERVIDOR", Sim->Url().toUtf8().constData(), 1);
    setenv("OVLN_SII_CA", OVLN_FIXTURES_DIR "/sii/ca.cert.pem", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    ResetConfigOvln();
}

void SimuladorTest::TearDown()
{
    if (Sim)
        Sim->Detener();
    unsetenv("OVLN_SII_SERVIDOR");
    unsetenv("OVLN_SII_CA");
    ResetConfigOvln();
}

}  // namespace pruebas
