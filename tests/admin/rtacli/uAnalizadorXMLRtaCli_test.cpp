// The customer answer analysis: the transition table, the code maps, the reader of the answer files, and the
// folder runs over the answers of tests/fixtures/rtacli (both file orders, weaker answers, goods receipts, another
// company, unreadable and hostile files).
#include "admin/uAnalizadorXMLRtaCli.h"

#include "dte/reception/uDTEMR_XMLReader.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kRut = QStringLiteral("77777777-7");
const QString kEnviado = QStringLiteral("CLI_FAC0000100001520.xml");

QString Fixture(const QString& nombre) { return QStringLiteral(OVLN_FIXTURES_DIR "/rtacli/") + nombre; }

QString Texto(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

TInfoXMLRtaCli Info(const QString& estado, const QString& archivo)
{
    TInfoXMLRtaCli i;
    i.TipoComp = QStringLiteral("33");
    i.Folio = 1520;
    i.ArchivoEnviado = kEnviado;
    i.Estado = estado;
    i.ArchivoAnalizar = archivo;
    return i;
}

// A folder holding the fixtures under the given names (they sort in the order given).
struct Carpeta {
    QTemporaryDir dir;
    Carpeta(std::initializer_list<std::pair<const char*, const char*>> archivos)
    {
        for (const auto& [fixture, nombre] : archivos)
            EXPECT_TRUE(QFile::copy(Fixture(QString::fromLatin1(fixture)), dir.filePath(QString::fromLatin1(nombre))));
    }
    QString Ruta() const { return dir.path(); }
};

TEST(TransicionRtaCli, TheThirtySixCells)
{
    using E = TEstadoCli;
    const E estados[] = {E::Pendiente, E::Enviado, E::Leido, E::Rechazado, E::Aceptado, E::AceptadoConDiscrepancia};
    const char* filas[] = {"YYNNNN", "NYYYYY", "NNYYYY", "NNNYYY", "NNNNYY", "NNNNYY"};
    for (int a = 0; a < 6; ++a)
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ(TransicionRtaCliPermitida(estados[a], estados[n]), filas[a][n] == 'Y') << a << " -> " << n;
    // A letter this module does not know counts as pending.
    EXPECT_TRUE(TransicionRtaCliPermitida(E::Otro, E::Enviado));
    EXPECT_FALSE(TransicionRtaCliPermitida(E::Otro, E::Aceptado));
}

TEST(TransicionRtaCli, CodeMaps)
{
    const struct {
        TEstadoRecepEnv Codigo;
        TEstadoRtaCli Estado;
    } envios[] = {{ereRecibidoConforme, TEstadoRtaCli::Leido},
                  {ereErrorSchema, TEstadoRtaCli::Rechazado},
                  {ereErrorFirma, TEstadoRtaCli::Rechazado},
                  {ereRutReceptorNoCorresponde, TEstadoRtaCli::Rechazado},
                  {ereReciboMercaderias, TEstadoRtaCli::ReciboMercaderias},
                  {ereArchivoRepetido, TEstadoRtaCli::ArchivoRepetido},
                  {ereArchivoIlegible, TEstadoRtaCli::Rechazado},
                  {ereErrorIndefinido, TEstadoRtaCli::Rechazado}};
    for (const auto& c : envios)
        EXPECT_EQ(EstadoDeRecepEnv(c.Codigo), c.Estado) << int(c.Codigo);
    EXPECT_EQ(EstadoDeRecepDTE(erdRecibidoOK), TEstadoRtaCli::Leido);
    for (TEstadoRecepDTE c :
         {erdErrorFirma, erdErrorRutEmisor, erdErrorRutReceptor, erdDTERepetido, erdErrorIndefinido})
        EXPECT_EQ(EstadoDeRecepDTE(c), TEstadoRtaCli::Rechazado) << int(c);
    EXPECT_EQ(EstadoDeResultadoDTE(edDTEAceptadoOK), TEstadoRtaCli::Aceptado);
    EXPECT_EQ(EstadoDeResultadoDTE(edDTEAceptadoConDiscrepancia), TEstadoRtaCli::AceptadoConDiscrepancia);
    EXPECT_EQ(EstadoDeResultadoDTE(edDTERechazado), TEstadoRtaCli::Rechazado);
}

TEST(TDTEMR_XMLReader, ReadsTheResponseAndTheGoodsReceipt)
{
    TDTEMR_XMLReader r;
    r.ReadXMLFromFile(Fixture(QStringLiteral("acuse-recibo.xml")), kEnviado);
    const TDTEMensajeRespuesta& m = r.Modelo();
    EXPECT_EQ(m.Caratula().RutRecibe, kRut);
    EXPECT_EQ(m.Caratula().IdRespuesta, 7);
    EXPECT_EQ(m.Caratula().TmstFirmaResp, EncodeDateTime(2021, 3, 8, 10, 0, 0, 0));
    const auto envios = m.RecepcionEnvio();
    ASSERT_EQ(std::distance(envios.begin(), envios.end()), 1);
    const TDTEMR_RecepEnvio* e = *envios.begin();
    EXPECT_EQ(e->NmbEnvio, kEnviado);
    EXPECT_EQ(e->NroDTE, 1);
    ASSERT_EQ(e->RecepcionDTECount(), 1);
    EXPECT_EQ((*e->RecepcionDTE().begin())->Folio, 1520);

    // A goods receipt is named after the mailed file only when it is the answered document's.
    const struct {
        TDTEMR_DocumentoRespondido Documento;
        bool Nombrado;
    } recibos[] = {
        {{33, 1520, kRut}, true},  {{33, 1520, QStringLiteral(" 0077777777-7 ")}, true}, {{33, 1521, kRut}, false},
        {{34, 1520, kRut}, false}, {{33, 1520, QStringLiteral("76543210-3")}, false},
    };
    for (const auto& c : recibos) {
        TDTEMR_XMLReader g;
        g.SetDocumentoRespondido(c.Documento);
        g.ReadXMLFromFile(Fixture(QStringLiteral("recibo-mercaderias.xml")), kEnviado);
        const TDTEMR_RecepEnvio* rec = *g.Modelo().RecepcionEnvio().begin();
        const std::string donde = QStringLiteral("%1/%2/%3")
                                      .arg(c.Documento.TipoDTE)
                                      .arg(c.Documento.Folio)
                                      .arg(c.Documento.RutEmisor)
                                      .toStdString();
        EXPECT_EQ(rec->EstadoRecepEnv, ereReciboMercaderias) << donde;
        EXPECT_EQ(rec->NmbEnvio, c.Nombrado ? kEnviado : QString()) << donde;
        EXPECT_EQ(rec->Folio, 1520);
        EXPECT_EQ(rec->TipoDTE, QStringLiteral("33"));
        EXPECT_EQ(rec->RutEmisor, kRut);
        EXPECT_EQ(rec->RecepEnvGlosa, QStringLiteral("Bodega Central"));
    }
    // Without the answered document a receipt answers none.
    TDTEMR_XMLReader sin;
    sin.ReadXMLFromFile(Fixture(QStringLiteral("recibo-mercaderias.xml")), kEnviado);
    EXPECT_TRUE((*sin.Modelo().RecepcionEnvio().begin())->NmbEnvio.isEmpty());

    TDTEMR_XMLReader n;
    EXPECT_THROW(n.ReadXMLFromFile(Fixture(QStringLiteral("folio-no-numerico.xml")), kEnviado), EConvertError);
}

// One document, several answer files in a folder: the resulting state, reason and texts.
TEST(TAnalizadorXMLsRtaCli, FolderCases)
{
    const QString acuse = Texto(Fixture(QStringLiteral("acuse-recibo.xml")));
    const QString acepta = Texto(Fixture(QStringLiteral("aceptacion.xml")));
    // Both orders of a read receipt and an acceptance give "A" with each text in its place.
    for (const bool acuseAntes : {true, false}) {
        Carpeta c{{"acuse-recibo.xml", acuseAntes ? "1.xml" : "2.xml"},
                  {"aceptacion.xml", acuseAntes ? "2.xml" : "1.xml"}};
        TInfoXMLRtaCli i = Info(QStringLiteral("E"), c.Ruta());
        TAnalizadorXMLsRtaCli(kRut).ObtenerEstado(i);
        EXPECT_EQ(i.Estado, QStringLiteral("A")) << acuseAntes;
        EXPECT_EQ(i.XMLRta, acepta);
        EXPECT_EQ(i.XMLLei, acuse);
        EXPECT_EQ(i.MotivoRechazo, QStringLiteral("Aceptado sin observaciones"));
    }
    const struct {
        const char* Inicial;
        std::initializer_list<std::pair<const char*, const char*>> Archivos;
        const char* Final;
        const char* Motivo;
    } casos[] = {
        {"A", {{"rechazo.xml", "a.xml"}}, "A", ""},
        {"E", {{"repetido.xml", "a.xml"}}, "E", ""},
        {"E", {{"dos-resultados.xml", "a.xml"}}, "R", "Rechazado por precio"},
        // The envelope receipt names another file, but the document's own receipt is read.
        {"E", {{"otro-envio.xml", "a.xml"}}, "L", "DTE Recibido OK"},
        {"E", {{"otro-documento.xml", "a.xml"}}, "E", ""},
        {"E", {{"otra-empresa.xml", "a.xml"}}, "E", ""},
        // An unreadable file gives nothing, and the next file is still read.
        {"E", {{"folio-no-numerico.xml", "a.xml"}, {"aceptacion.xml", "b.xml"}}, "A", "Aceptado sin observaciones"},
        {"E",
         {{"../recepcion/hostil-entidad-externa.xml", "a.xml"},
          {"../recepcion/hostil-expansion-entidades.xml", "b.xml"},
          {"../recepcion/hostil-truncado.xml", "c.xml"},
          {"../recepcion/hostil-codificacion-falsa.xml", "d.xml"}},
         "E",
         ""},
        {"R", {{"aceptacion.xml", "a.xml"}}, "A", "Aceptado sin observaciones"},
    };
    for (const auto& caso : casos) {
        Carpeta c(caso.Archivos);
        TInfoXMLRtaCli i = Info(QString::fromLatin1(caso.Inicial), c.Ruta());
        TAnalizadorXMLsRtaCli(kRut).ObtenerEstado(i);
        const QString donde = QString::fromLatin1(caso.Archivos.begin()->first);
        EXPECT_EQ(i.Estado, QString::fromLatin1(caso.Final)) << donde.toStdString();
        EXPECT_EQ(i.MotivoRechazo, QString::fromLatin1(caso.Motivo)) << donde.toStdString();
        EXPECT_TRUE(i.XMLReciboLey.isEmpty());
    }
}

TEST(TAnalizadorXMLsRtaCli, GoodsReceiptNeverChangesTheState)
{
    const QString recibo = Texto(Fixture(QStringLiteral("recibo-mercaderias.xml")));
    for (const char* estado : {"", "E", "A"}) {
        TInfoXMLRtaCli i = Info(QString::fromLatin1(estado), Fixture(QStringLiteral("recibo-mercaderias.xml")));
        TAnalizadorXMLsRtaCli(kRut).ObtenerEstado(i);
        EXPECT_EQ(i.Estado, QString::fromLatin1(estado));
        EXPECT_EQ(i.XMLReciboLey, recibo) << estado;
        EXPECT_TRUE(i.XMLRta.isEmpty());
    }
}

// One answer holding the acceptances of three documents of one customer and the goods receipt of the second one:
// every document is accepted, only the second one gets the receipt.
TEST(TAnalizadorXMLsRtaCli, AGoodsReceiptCountsOnlyForItsOwnDocument)
{
    QTemporaryDir dir;
    const auto escribir = [&](const QString& nombre, const QString& texto) {
        QFile f(dir.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto.toLatin1());
    };
    QString resultados;
    for (int folio : {1520, 1521, 1522})
        resultados += QStringLiteral("<ResultadoDTE><TipoDTE>33</TipoDTE><Folio>%1</Folio>"
                                     "<RUTEmisor>77777777-7</RUTEmisor><EstadoDTE>0</EstadoDTE>"
                                     "<EstadoDTEGlosa>Aceptado</EstadoDTEGlosa></ResultadoDTE>")
                          .arg(folio);
    escribir(QStringLiteral("1-aceptacion.xml"),
             QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><RespuestaDTE "
                            "xmlns=\"http://www.sii.cl/SiiDte\" version=\"1.0\"><Resultado ID=\"R1\"><Caratula "
                            "version=\"1.0\"><RutResponde>76543210-3</RutResponde><RutRecibe>77777777-7</RutRecibe>"
                            "</Caratula>%1</Resultado></RespuestaDTE>")
                 .arg(resultados));
    escribir(QStringLiteral("2-recibo.xml"), Texto(Fixture(QStringLiteral("recibo-mercaderias.xml")))
                                                 .replace(QStringLiteral("1520"), QStringLiteral("1521")));
    if (HasFatalFailure())
        return;
    const QString recibo = Texto(dir.filePath(QStringLiteral("2-recibo.xml")));
    for (int folio : {1520, 1521, 1522}) {
        TInfoXMLRtaCli i = Info(QStringLiteral("E"), dir.path());
        i.Folio = folio;
        i.ArchivoEnviado = QStringLiteral("CLI_FAC000010000%1.xml").arg(folio);
        TAnalizadorXMLsRtaCli(kRut).ObtenerEstado(i);
        EXPECT_EQ(i.Estado, QStringLiteral("A")) << folio;
        EXPECT_EQ(i.XMLReciboLey, folio == 1521 ? recibo : QString()) << folio;
    }
}

TEST(TAnalizadorXMLRtaCli, AnotherCompanyNamesTheFileAndAMissingPathChangesNothing)
{
    TInfoXMLRtaCli i = Info(QStringLiteral("E"), Fixture(QStringLiteral("otra-empresa.xml")));
    TAnalizadorXMLRtaCli a(kRut);
    a.ObtenerEstado(i);
    EXPECT_EQ(a.Estado(), TEstadoRtaCli::Ninguno);
    EXPECT_EQ(a.MotivoRechazo(),
              QStringLiteral("Archivo: ") + i.ArchivoAnalizar + QStringLiteral(" - RUT emisor de los DTE inválido."));
    // The company's RUT is compared trimmed, upper-cased and without the leading zeros GVA16 keeps.
    i.ArchivoAnalizar = Fixture(QStringLiteral("aceptacion.xml"));
    for (const char* rut : {" 77777777-7 ", "0077777777-7"}) {
        TAnalizadorXMLRtaCli b(QString::fromLatin1(rut));
        b.ObtenerEstado(i);
        EXPECT_EQ(b.Estado(), TEstadoRtaCli::Aceptado) << rut;
    }

    TInfoXMLRtaCli m = Info(QStringLiteral("E"), QStringLiteral("/no/existe/carpeta"));
    TAnalizadorXMLsRtaCli(kRut).ObtenerEstado(m);
    EXPECT_EQ(m.Estado, QStringLiteral("E"));
    EXPECT_TRUE(m.MotivoRechazo.isEmpty());
}

}  // namespace
