// The tax-authority work item's state write-back and the work items' lazy load, on the test database.
#include "dte/sending/uDTEComprobantes.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/sending/uEnviosEnCurso.h"
#include "platform/rtl/Codecs.h"

#include "environment/uInicializacion.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/xml/Dom.h"
#include "tools/sii-simulado/FirmaXmlsec.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/DateTime.h"

#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>

namespace {

class CompSIITest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        SetClock([] { return EncodeDateTime(2021, 2, 26, 14, 30, 15, 0); });
        Con = &Connect();
        Consulta.SetConnection(Con);
    }

    void TearDown() override
    {
        ResetClock();
        Consulta.SetConnection(nullptr);
        PgTest::TearDown();
    }

    void Sql(const QString& s) { Con->Execute(s); }

    // A sales document with its electronic-document row, state P and an earlier answer stored.
    void Venta(int id, const QString& tcomp, const QString& ncomp, const QString& tipo, double total = 1190,
               double iva = 190)
    {
        Sql(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, T_DOC_DTE, IMPORTE, IMPORTE_GR, IMPORTE_IV) "
                           "VALUES (%1, %2, %3, %4, %5, %6, %7)")
                .arg(id)
                .arg(db::SqlQuoted(tcomp), db::SqlQuoted(ncomp), db::SqlQuoted(tipo))
                .arg(total)
                .arg(total - iva)
                .arg(iva));
        Sql(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, XML_RES_SI, MO_RECHAZO, "
                           "XML_COMP, XML_TIMBRE) VALUES (%1, %2, %3, 'S', '<viejo/>', 'motivo viejo', "
                           "'<DTE viejo/>', '<TED viejo/>')")
                .arg(id)
                .arg(db::SqlQuoted(tcomp), db::SqlQuoted(ncomp)));
    }

    std::unique_ptr<TCompSII> Item(const QString& tcomp, const QString& ncomp, const QString& tipo)
    {
        auto c = std::make_unique<TCompSII>(&Consulta);
        c->SetTComp(tcomp);
        c->SetNComp(ncomp);
        c->SetTDocDte(tipo);
        return c;
    }

    QString Valor(const QString& sql) { return Scalar(*Con, sql).ToString().trimmed(); }
    QString Columna(const QString& tabla, const QString& col, const QString& ncomp)
    {
        return Valor(QStringLiteral("SELECT %1 FROM %2 WHERE N_COMP = '%3'").arg(col, tabla, ncomp));
    }

    // The user's certificate for today (the clock says 26/02/2021), its password as hexadecimal text.
    void CertificadoDelUsuario()
    {
        QFile pfx(QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"));
        ASSERT_TRUE(pfx.open(QIODevice::ReadOnly));
        db::Parameter certif;
        certif.Value = Variant(pfx.readAll());
        Con->Execute(QStringLiteral("INSERT INTO GVA112 (ID_GVA112, USUARIO, CUIT_ENVIO, CLAVE, CERTIF, FECHA_DES, "
                                    "FECHA_HAS) VALUES (1, 'PRUEBA', '012345678-5', '7072756562612D31323334', ?, "
                                    "'20210101', '20211231')"),
                     {certif});
    }

    db::Connection* Con = nullptr;
    TCustomADODataSet Consulta;
};

TEST_F(CompSIITest, EachStateLetterWritesItsColumns)
{
    struct Caso {
        QString Letra;
        QString Estado;       // estado_de afterwards
        bool FechaRespuesta;  // fe_res_sii set
        QString XmlRes;       // xml_res_si afterwards
        QString Motivo;       // mo_rechazo afterwards
    };
    const QList<Caso> casos = {
        {QStringLiteral("A"), QStringLiteral("A"), true, QStringLiteral("<RESP a='1'/>"), QString()},
        {QStringLiteral("O"), QStringLiteral("O"), true, QStringLiteral("<RESP a='1'/>"),
         QStringLiteral("reparo, 'x'")},
        {QStringLiteral("R"), QStringLiteral("R"), true, QStringLiteral("<RESP a='1'/>"),
         QStringLiteral("reparo, 'x'")},
        {QStringLiteral("G"), QStringLiteral("S"), true, QStringLiteral("<RESP a='1'/>"), QString()},
        {QStringLiteral("D"), QStringLiteral("S"), true, QStringLiteral("<RESP a='1'/>"), QString()},
        {QString(), QStringLiteral("S"), false, QStringLiteral("<RESP a='1'/>"), QStringLiteral("reparo, 'x'")},
        {QStringLiteral("X"), QStringLiteral("S"), false, QStringLiteral("<viejo/>"), QStringLiteral("motivo viejo")},
    };
    int id = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Letra.toStdString());
        const QString ncomp = QStringLiteral("A0000100000%1").arg(id, 3, 10, QLatin1Char('0'));
        Venta(id++, QStringLiteral("FAC"), ncomp, QStringLiteral("33"));
        auto item = Item(QStringLiteral("FAC"), ncomp, QStringLiteral("33"));
        item->SetXmlResSII(QStringLiteral("<RESP a='1'/>"));
        item->SetMotivoRechSII(QStringLiteral("reparo, 'x'"));
        item->ActualizarEstado(c.Letra, false);
        EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("ESTADO_DE"), ncomp), c.Estado);
        EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("XML_RES_SI"), ncomp), c.XmlRes);
        EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("MO_RECHAZO"), ncomp), c.Motivo);
        const Variant fecha =
            Scalar(*Con, QStringLiteral("SELECT FE_RES_SII FROM GVA12DE WHERE N_COMP = '%1'").arg(ncomp));
        EXPECT_EQ(!fecha.IsNull(), c.FechaRespuesta);
        if (c.FechaRespuesta) {
            EXPECT_EQ(fecha.ToDateTime(), EncodeDate(2021, 2, 26));
        }
        // The stored DTE and stamp are never touched by an answer.
        EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("XML_COMP"), ncomp),
                  QStringLiteral("<DTE viejo/>"));
    }
}

TEST_F(CompSIITest, SentWritesTrackIdStampDteAndAmountsInOneGo)
{
    Venta(1, QStringLiteral("FAC"), QStringLiteral("A0000100000001"), QStringLiteral("33"), 1000, 160);
    // Three instalments summing 999 against a total of 1000: the last one takes the difference.
    Sql(QStringLiteral(
        "INSERT INTO GVA46 (ID_GVA46, T_COMP, N_COMP, FECHA_VTO, IMPORTE_VT) VALUES "
        "(1, 'FAC', 'A0000100000001', '2021-03-01', 333), (2, 'FAC', 'A0000100000001', '2021-04-01', 333), "
        "(3, 'FAC', 'A0000100000001', '2021-05-01', 333)"));
    // One VAT line below code 11 that differs: corrected.
    Sql(QStringLiteral("INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, IMPORTE, NETO_GRAV) VALUES "
                       "(1, 'FAC', 'A0000100000001', 1, 150, 850)"));
    auto item = Item(QStringLiteral("FAC"), QStringLiteral("A0000100000001"), QStringLiteral("33"));
    item->SetEstadoDe(QStringLiteral("P"));
    item->SetNroEnvSII(QStringLiteral("0012345678"));
    item->SetXmlTimbre(QStringLiteral("<TED>l'ed</TED>"));
    item->SetXmlComp(QStringLiteral("<DTE>O'Higgins</DTE>"));
    item->SetMontoGravado(840);
    item->SetMontoIVA(160);
    item->SetMontoTotal(1000);
    item->SetDatosEnvio(true);
    item->Enviar();

    const QString n = QStringLiteral("A0000100000001");
    EXPECT_EQ(item->EstadoDe(), QStringLiteral("S"));
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("ESTADO_DE"), n), QStringLiteral("S"));
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("N_ENV_SII"), n), QStringLiteral("0012345678"));
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("XML_COMP"), n),
              QStringLiteral("<DTE>O'Higgins</DTE>"));
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("XML_TIMBRE"), n), QStringLiteral("<TED>l'ed</TED>"));
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("XML_RES_SI"), n), QString());
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT FE_ENV_SII FROM GVA12DE")).ToDateTime(), EncodeDate(2021, 2, 26));
    EXPECT_EQ(Valor(QStringLiteral("SELECT IMPORTE_GR FROM GVA12")).toDouble(), 840);
    EXPECT_EQ(Valor(QStringLiteral("SELECT IMPORTE_VT FROM GVA46 WHERE ID_GVA46 = 3")).toDouble(), 334);
    EXPECT_EQ(Valor(QStringLiteral("SELECT IMPORTE_VT FROM GVA46 WHERE ID_GVA46 = 1")).toDouble(), 333);
    EXPECT_EQ(Valor(QStringLiteral("SELECT IMPORTE FROM GVA42")).toDouble(), 160);
    EXPECT_EQ(Valor(QStringLiteral("SELECT NETO_GRAV FROM GVA42")).toDouble(), 840);
}

TEST_F(CompSIITest, AmountCorrectionsByDocumentKind)
{
    // A receipt of type 39 with a negative taxed amount stores it as it is.
    Venta(1, QStringLiteral("BOL"), QStringLiteral("B0000100000001"), QStringLiteral("39"), 500, 80);
    auto boleta = Item(QStringLiteral("BOL"), QStringLiteral("B0000100000001"), QStringLiteral("39"));
    boleta->SetNroEnvSII(QStringLiteral("77"));
    boleta->SetMontoGravado(-84);
    boleta->SetMontoIVA(16);
    boleta->SetMontoTotal(9999);  // not written for receipts
    boleta->SetDatosEnvio(true);
    boleta->Enviar();
    EXPECT_EQ(Valor(QStringLiteral("SELECT IMPORTE_GR FROM GVA12 WHERE ID_GVA12 = 1")).toDouble(), -84);
    EXPECT_EQ(Valor(QStringLiteral("SELECT IMPORTE_IV FROM GVA12 WHERE ID_GVA12 = 1")).toDouble(), 16);
    EXPECT_EQ(Valor(QStringLiteral("SELECT IMPORTE FROM GVA12 WHERE ID_GVA12 = 1")).toDouble(), 500);

    // VAT spread over two lines below code 11 is not corrected.
    Venta(2, QStringLiteral("FAC"), QStringLiteral("A0000100000002"), QStringLiteral("33"));
    Sql(QStringLiteral("INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, IMPORTE, NETO_GRAV) VALUES "
                       "(1, 'FAC', 'A0000100000002', 1, 50, 0), (2, 'FAC', 'A0000100000002', 2, 60, 0)"));
    auto factura = Item(QStringLiteral("FAC"), QStringLiteral("A0000100000002"), QStringLiteral("33"));
    factura->SetNroEnvSII(QStringLiteral("78"));
    factura->SetMontoIVA(190);
    factura->SetMontoGravado(1000);
    factura->SetMontoTotal(1190);
    factura->SetDatosEnvio(true);
    factura->Enviar();
    EXPECT_EQ(Valor(QStringLiteral("SELECT SUM(IMPORTE) FROM GVA42")).toDouble(), 110);

    // A restaurant dispatch guide writes TRA84DE and corrects no amounts.
    Sql(QStringLiteral("INSERT INTO TRA84DE (ID_TRA84DE, T_COMP, N_COMP) VALUES (1, 'REM', 'R0000100000001')"));
    auto guia = Item(QStringLiteral("REM"), QStringLiteral("R0000100000001"), QStringLiteral("52"));
    guia->SetEsDulan(true);
    guia->SetNroEnvSII(QStringLiteral("79"));
    guia->SetMontoIVA(19);
    guia->SetDatosEnvio(true);
    guia->Enviar();
    EXPECT_EQ(Columna(QStringLiteral("TRA84DE"), QStringLiteral("N_ENV_SII"), QStringLiteral("R0000100000001")),
              QStringLiteral("79"));
}

TEST_F(CompSIITest, WithoutTrackIdOnlyTheHandedStampAndDteAreStored)
{
    Venta(1, QStringLiteral("FAC"), QStringLiteral("A0000100000001"), QStringLiteral("33"));
    Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P'"));
    auto item = Item(QStringLiteral("FAC"), QStringLiteral("A0000100000001"), QStringLiteral("33"));
    item->SetEstadoDe(QStringLiteral("P"));

    // Nothing handed by the send road: nothing written (and nothing loaded).
    item->Enviar();
    EXPECT_EQ(Valor(QStringLiteral("SELECT XML_COMP FROM GVA12DE")), QStringLiteral("<DTE viejo/>"));
    // A track id without the send's data: the state and track id, never an empty or reloaded DTE.
    item->SetNroEnvSII(QStringLiteral("42"));
    item->Enviar();
    EXPECT_EQ(Valor(QStringLiteral("SELECT N_ENV_SII FROM GVA12DE")), QStringLiteral("42"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT XML_COMP FROM GVA12DE")), QStringLiteral("<DTE viejo/>"));
    Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P', N_ENV_SII = NULL"));
    item->SetNroEnvSII(QString());
    item->SetEstadoDe(QStringLiteral("P"));

    item->SetXmlComp(QStringLiteral("<DTE nuevo/>"));
    item->SetXmlTimbre(QStringLiteral("<TED nuevo/>"));
    item->SetDatosEnvio(true);
    item->Enviar();
    EXPECT_EQ(item->EstadoDe(), QStringLiteral("P"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_DE FROM GVA12DE")), QStringLiteral("P"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT XML_COMP FROM GVA12DE")), QStringLiteral("<DTE nuevo/>"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT XML_TIMBRE FROM GVA12DE")), QStringLiteral("<TED nuevo/>"));
    EXPECT_TRUE(Scalar(*Con, QStringLiteral("SELECT N_ENV_SII FROM GVA12DE")).IsNull());
}

TEST_F(CompSIITest, AFailureLeavesTheDocumentAsItWas)
{
    // The electronic-document row exists but the header does not: the amount update changes no row, and the
    // state written just before is rolled back with it.
    Sql(QStringLiteral(
        "INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE) VALUES (1, 'FAC', 'A0000100000001', 'P')"));
    auto item = Item(QStringLiteral("FAC"), QStringLiteral("A0000100000001"), QStringLiteral("33"));
    item->SetNroEnvSII(QStringLiteral("55"));
    item->SetDatosEnvio(true);
    try {
        item->Enviar();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Los datos fueron modificados por otro usuario."));
    }
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_DE FROM GVA12DE")), QStringLiteral("P"));
    EXPECT_TRUE(Scalar(*Con, QStringLiteral("SELECT N_ENV_SII FROM GVA12DE")).IsNull());
    EXPECT_FALSE(Con->InTransaction());

    // A missing document row: the same message, nothing written.
    auto otro = Item(QStringLiteral("FAC"), QStringLiteral("A0000100000009"), QStringLiteral("33"));
    EXPECT_THROW(otro->ActualizarEstado(QStringLiteral("A"), false), Exception);

    // A track id that is not 1 to 20 digits never reaches the database.
    Venta(2, QStringLiteral("FAC"), QStringLiteral("A0000100000002"), QStringLiteral("33"));
    for (const QString& malo :
         {QStringLiteral("1, estado_de = 'A'"), QStringLiteral("12a"), QStringLiteral("123456789012345678901")}) {
        auto m = Item(QStringLiteral("FAC"), QStringLiteral("A0000100000002"), QStringLiteral("33"));
        m->SetNroEnvSII(malo);
        m->SetDatosEnvio(true);
        EXPECT_THROW(m->Enviar(), Exception) << malo.toStdString();
    }
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("ESTADO_DE"), QStringLiteral("A0000100000002")),
              QStringLiteral("S"));
}

TEST_F(CompSIITest, KeysAndTextsWithQuotesAreQuoted)
{
    Venta(1, QStringLiteral("FAC"), QStringLiteral("A'0001000001"), QStringLiteral("33"));
    Venta(2, QStringLiteral("FAC"), QStringLiteral("A00010000002"), QStringLiteral("33"));
    auto item = Item(QStringLiteral("FAC"), QStringLiteral("A'0001000001"), QStringLiteral("33"));
    item->SetXmlResSII(QStringLiteral("'); DELETE FROM GVA12DE; --"));
    item->SetMotivoRechSII(QStringLiteral("it's"));
    item->ActualizarEstado(QStringLiteral("R"), false);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM GVA12DE")), QStringLiteral("2"));
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("XML_RES_SI"), QStringLiteral("A''0001000001")),
              QStringLiteral("'); DELETE FROM GVA12DE; --"));
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("ESTADO_DE"), QStringLiteral("A00010000002")),
              QStringLiteral("S"));
}

TEST_F(CompSIITest, ADroppedConnectionLeavesTheDocumentUntouched)
{
    Venta(1, QStringLiteral("FAC"), QStringLiteral("A0000100000001"), QStringLiteral("33"));
    Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P'"));
    const QString pid = Valor(QStringLiteral("SELECT pg_backend_pid()"));
    db::Connection& otra = Connect();
    // The connection is cut just as the amount statement (the second one) is about to run.
    Con->SetStatementObserver([&](const QString& s) {
        if (s.contains(QStringLiteral("UPDATE GVA12 SET")))
            otra.Execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    });
    auto item = Item(QStringLiteral("FAC"), QStringLiteral("A0000100000001"), QStringLiteral("33"));
    item->SetNroEnvSII(QStringLiteral("55"));
    item->SetXmlComp(QStringLiteral("<DTE nuevo/>"));
    item->SetDatosEnvio(true);
    EXPECT_THROW(item->Enviar(), Exception);
    Con->SetStatementObserver({});
    EXPECT_EQ(Scalar(otra, QStringLiteral("SELECT ESTADO_DE FROM GVA12DE")).ToString(), QStringLiteral("P"));
    EXPECT_EQ(Scalar(otra, QStringLiteral("SELECT XML_COMP FROM GVA12DE")).ToString(), QStringLiteral("<DTE viejo/>"));
    EXPECT_TRUE(Scalar(otra, QStringLiteral("SELECT N_ENV_SII FROM GVA12DE")).IsNull());
}

TEST_F(CompSIITest, ARecordedFailedQueryWritesNothing)
{
    Venta(1, QStringLiteral("FAC"), QStringLiteral("A0000100000001"), QStringLiteral("33"));
    auto item = Item(QStringLiteral("FAC"), QStringLiteral("A0000100000001"), QStringLiteral("33"));
    item->SetEstadoDe(QStringLiteral("S"));
    item->SetConsultaFallida(true);
    item->Recibir();
    EXPECT_EQ(Valor(QStringLiteral("SELECT XML_RES_SI FROM GVA12DE")), QStringLiteral("<viejo/>"));
    EXPECT_TRUE(Scalar(*Con, QStringLiteral("SELECT FE_ENV_SII FROM GVA12DE")).IsNull());
    item->SetConsultaFallida(false);
    item->SetEstadoDe(QStringLiteral("A"));
    item->Recibir();
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_DE FROM GVA12DE")), QStringLiteral("A"));
    EXPECT_EQ(item->ConsultarXMLResSII(), QString());
}

// The environment of the program as the work items see it: the logged user.
class EntornoUsuario : public TInicializacion {
public:
    QString UsuarioNombre() override { return QStringLiteral("Prueba"); }
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Prueba"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    QString GetDatabaseName() override { return QStringLiteral("dbPrueba"); }
};

// The logged user of these tests for the scope of one test.
struct UsuarioDePrueba {
    UsuarioDePrueba()
    {
        SetFabricaInicializacion([] { return CrearInicializacion<EntornoUsuario>(); });
    }
    ~UsuarioDePrueba()
    {
        LiberarInicializacion();
        SetFabricaInicializacion({});
    }
};

TEST_F(CompSIITest, LazyLoadReadsTheStoredDocumentOnceAndSignsTheCustomerCopyWithTheUsersCertificate)
{
    const UsuarioDePrueba usuario;
    Sql(QStringLiteral("INSERT INTO GVA16 (CUIT, ETAPA_DE, RES_SII, FEC_INS_DE) VALUES ('0076543210-3', 'C', 80, "
                       "'2014-08-22')"));
    Sql(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, CUIT) VALUES (1, 'CLI001', '011111111-1')"));
    Sql(QStringLiteral(
        "INSERT INTO GVA116 (ID_GVA116, ID_GVA43, T_DOC_DTE, FOLIO_DES, FOLIO_HAS) VALUES (1, 1, '33', 1, 100)"));
    Venta(1, QStringLiteral("FAC"), QStringLiteral("A0000100000007"), QStringLiteral("33"), 1190, 190);
    Sql(QStringLiteral("UPDATE GVA12 SET COD_CLIENT = 'CLI001'"));
    Sql(QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = 1, IMG_TYP = 'imagen', "
                       "XML_COMP = '<DTE version=\"1.0\"><Documento ID=\"F7T33\"/></DTE>'"));
    ASSERT_NO_FATAL_FAILURE(CertificadoDelUsuario());

    auto item = Item(QStringLiteral("FAC"), QStringLiteral("A0000100000007"), QStringLiteral("33"));
    EXPECT_EQ(item->Folio(), 7);
    const QString copia = item->XmlComp();
    EXPECT_EQ(item->XmlTimbre(), QStringLiteral("<TED viejo/>"));
    EXPECT_EQ(item->ImgTyp(), QStringLiteral("imagen"));
    EXPECT_EQ(item->MontoTotal(), 1190);
    EXPECT_EQ(item->MontoIVA(), 190);
    // The stored DTE in an envelope of its own, signed with the user's certificate, whose RUT sends it.
    EXPECT_TRUE(copia.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r<EnvioDTE ")));
    for (const char* parte :
         {"<RutEmisor>76543210-3</RutEmisor>", "<RutEnvia>12345678-5</RutEnvia>",
          "<RutReceptor>11111111-1</RutReceptor>", "<FchResol>2014-08-22</FchResol>", "<NroResol>80</NroResol>",
          "<SetDTE ID=\"DocumentoF7T33\">", "<DTE version=\"1.0\"><Documento ID=\"F7T33\"/></DTE>"})
        EXPECT_TRUE(copia.contains(QString::fromLatin1(parte))) << parte;
    const xml::Document doc = xml::Document::Parse(copia.toLatin1());
    const sim::VeredictoFirma firma =
        sim::VerificarFirmaXmlsec(doc.Native(), doc.Root().FirstChild(QStringLiteral("Signature")).Native(), QString(),
                                  QStringLiteral("12345678-5"));
    EXPECT_TRUE(firma.Valida()) << firma.Motivo.toStdString();

    auto falta = Item(QStringLiteral("FAC"), QStringLiteral("A0000100000099"), QStringLiteral("33"));
    try {
        (void)falta->XmlComp();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No existe información para consultar."));
    }

    // Without a certificate for today nothing is loaded: the certificate's message reaches the reader (the user's
    // one certificate expired: when, and where to load another).
    Sql(QStringLiteral("UPDATE GVA112 SET FECHA_HAS = '20210225'"));
    auto sinCertificado = Item(QStringLiteral("FAC"), QStringLiteral("A0000100000007"), QStringLiteral("33"));
    try {
        (void)sinCertificado->XmlComp();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("venció el 25/02/2021")) &&
                    e.Message().contains(QStringLiteral("Admin. certificados")))
            << e.Message().toStdString();
    }
    EXPECT_TRUE(sinCertificado->XmlCompActual().isEmpty());
    EXPECT_EQ(sinCertificado->MontoTotal(), 0);
}

TEST_F(CompSIITest, OneRunReadsTheCertificateOnceAndTheNextRunReadsTheRowAgain)
{
    const UsuarioDePrueba usuario;
    Sql(QStringLiteral("INSERT INTO GVA16 (CUIT, ETAPA_DE, RES_SII, FEC_INS_DE) VALUES ('0076543210-3', 'C', 80, "
                       "'2014-08-22')"));
    Sql(QStringLiteral(
        "INSERT INTO GVA116 (ID_GVA116, ID_GVA43, T_DOC_DTE, FOLIO_DES, FOLIO_HAS) VALUES (1, 1, '33', 1, 100)"));
    Venta(1, QStringLiteral("FAC"), QStringLiteral("A0000100000007"), QStringLiteral("33"));
    Venta(2, QStringLiteral("FAC"), QStringLiteral("A0000100000008"), QStringLiteral("33"));
    Sql(QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = 1, IMG_TYP = 'imagen', "
                       "XML_COMP = '<DTE version=\"1.0\"><Documento ID=\"F7T33\"/></DTE>'"));
    ASSERT_NO_FATAL_FAILURE(CertificadoDelUsuario());

    // The copies of one run, each read with the list alive: one read of the certificate for all of them.
    auto corrida = [&](QStringList& copias) {
        TComprobantes lote;
        for (const char* ncomp : {"A0000100000007", "A0000100000008"})
            lote.Add(Item(QStringLiteral("FAC"), QString::fromLatin1(ncomp), QStringLiteral("33")));
        const int antes = CertificadosDeCopiaLeidos();
        for (TComprobante* c : lote.Comprobantes())
            copias.append(c->XmlComp());
        return CertificadosDeCopiaLeidos() - antes;
    };
    QStringList primera;
    EXPECT_EQ(corrida(primera), 1);
    ASSERT_EQ(primera.size(), 2);
    for (const QString& copia : primera)
        EXPECT_TRUE(copia.contains(QStringLiteral("<RutEnvia>12345678-5</RutEnvia>")));

    // The row changed between runs: the next run sends with it.
    Sql(QStringLiteral("UPDATE GVA112 SET CUIT_ENVIO = '011111111-1'"));
    QStringList segunda;
    EXPECT_EQ(corrida(segunda), 1);
    ASSERT_EQ(segunda.size(), 2);
    for (const QString& copia : segunda)
        EXPECT_TRUE(copia.contains(QStringLiteral("<RutEnvia>11111111-1</RutEnvia>")));

    // A wrong password in the next run still gives the signer's message, and nothing is loaded.
    Sql(QStringLiteral("UPDATE GVA112 SET CLAVE = '6D616C61'"));
    TComprobantes lote;
    lote.Add(Item(QStringLiteral("FAC"), QStringLiteral("A0000100000007"), QStringLiteral("33")));
    try {
        (void)lote.Item(0)->XmlComp();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("la clave guardada no abre el certificado de firma"),
                                         Qt::CaseInsensitive))
            << e.Message().toStdString();
    }
    EXPECT_EQ(lote.Item(0)->MontoTotal(), 0);
}

TEST(Comprobantes, CompositeForwardsAndEmptiesWhatItLoads)
{
    struct Registro : TComprobante {
        QStringList* Log;
        explicit Registro(QStringList* l) : Log(l) {}
        void ActualizarEstado(const QString& e, bool) override { Log->append(TDocDte() + u':' + e); }
        void Enviar() override { Log->append(QStringLiteral("enviar ") + TDocDte()); }
    };
    QStringList log;
    TComprobantes lote;
    for (const char* t : {"33", " 34", "39", "52"}) {
        auto r = std::make_unique<Registro>(&log);
        r->SetTDocDte(QString::fromLatin1(t));
        r->SetXmlComp(QStringLiteral("x"));
        lote.Add(std::move(r));
    }
    lote.ActualizarEstado(QStringLiteral("A"), false);
    EXPECT_EQ(log, QStringList({QStringLiteral("39:A"), QStringLiteral("52:A")}));
    lote.Enviar();
    EXPECT_EQ(lote.Count(), 4);
    EXPECT_TRUE(lote.Item(0)->XmlCompActual().isEmpty());

    // Texts handed over as bytes read back as the same text, without loading anything.
    Registro bytes(&log);
    const QString dte = QStringLiteral("<DTE>Peñalolén € 'x'</DTE>");
    bytes.SetXmlCompCp1252(EncodeCp1252(dte));
    bytes.SetXmlTimbreCp1252(EncodeCp1252(QStringLiteral("<TED>ñ</TED>")));
    EXPECT_EQ(bytes.XmlCompTexto(), dte);
    EXPECT_EQ(bytes.XmlComp(), dte);
    EXPECT_EQ(bytes.XmlCompActual(), dte);
    EXPECT_EQ(bytes.XmlTimbre(), QStringLiteral("<TED>ñ</TED>"));
    bytes.SetXmlComp(QString());
    EXPECT_TRUE(bytes.XmlCompActual().isEmpty());

    // A DTE held as its stretch of the envelope file is read back from it; a file that changed since raises and
    // gives nothing.
    QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath(QStringLiteral("envio.xml"));
    const QByteArray dteBytes = EncodeCp1252(dte);
    const auto escribir = [&](const QByteArray& contenido) {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido);
    };
    escribir("<SetDTE>\r\n" + dteBytes + "\r\n</SetDTE>");
    Registro tramo(&log);
    tramo.SetXmlCompEnArchivo(archivo, 10, dteBytes.size(), HuellaTramo(dteBytes));
    EXPECT_EQ(tramo.XmlCompTexto(), dte);
    Registro cambiado(&log);
    cambiado.SetXmlCompEnArchivo(archivo, 10, dteBytes.size(), HuellaTramo(dteBytes));
    escribir("<SetDTE>\r\n" + EncodeCp1252(QStringLiteral("<DTE>Peñalolén € 'y'</DTE>")) + "\r\n</SetDTE>");
    OlvidarArchivoDeEnvio();  // nothing of the file kept from the read before
    EXPECT_THROW(cambiado.XmlCompTexto(), EInOutError);
    QFile::remove(archivo);
    EXPECT_THROW(cambiado.XmlCompActual(), EInOutError);
    OlvidarArchivoDeEnvio();

    TComprobante c;
    for (const auto& [ncomp, folio] : {std::pair{"A0000100000123", 123}, std::pair{"A00001ABC", 0}, std::pair{"", 0}}) {
        c.SetNComp(QString::fromLatin1(ncomp));
        EXPECT_EQ(c.Folio(), folio) << ncomp;
    }
    c.SetTComp(QStringLiteral("FAC"));
    c.SetNComp(QStringLiteral("A0000100000123"));
    EXPECT_EQ(c.NombreArchivoXML(QStringLiteral("DTE")), QStringLiteral("DTE_FACA0000100000123.xml"));
    EXPECT_TRUE(ObtenerArchivoTemporal(QStringLiteral("a/b.pdf")).endsWith(QStringLiteral("/a_b.pdf")));
}

}  // namespace

namespace {

QString Campo(const QString& nombre, const QString& contenido)
{
    return QStringLiteral("<CAMPO NOMBRE=\"%1\" X=1>%2</CAMPO>").arg(nombre, contenido);
}

TEST(ActualizarImagen, AmountFieldsKeepTheirWidthAndSeparator)
{
    struct Caso {
        const char* Nombre;
        QString Contenido;
        int Tipo;
        bool Viejo;
        QString Esperado;  // the new content
    };
    TDatosImagen d;
    d.MontoExento = 2345.6;
    d.MontoGravado = 2345.996;
    d.MontoIVA = 1234567;
    d.MontoTotal = 5;
    const QList<Caso> casos = {
        {"@TE", QStringLiteral("1.234"), 33, false, QStringLiteral("2.345")},  // decimals dropped, not rounded
        {"@TG", QStringLiteral("1.234"), 33, false, QStringLiteral("2.346")},  // rounded to two decimals first
        {"@TE", QStringLiteral("   "), 33, false, QStringLiteral("   ")},      // a blank field is kept
        {"@TE", QStringLiteral("1"), 33, false, QStringLiteral("2,345")},      // longer than the old: not cut
        {"@TE", QStringLiteral("      1234"), 33, false, QStringLiteral("      2345")},  // 1000 or more, no separator
        {"@T8", QStringLiteral("0,000,000,000"), 52, false, QStringLiteral("    1,234,567")},
        {"@T8", QStringLiteral("9"), 52, true, QStringLiteral("9")},  // old guides keep their totals
        {"@TE", QStringLiteral("9"), 52, true, QStringLiteral("9")},
        {"@T2", QStringLiteral("9"), 61, false, QStringLiteral("1,234,567")},
        {"@T2", QStringLiteral("9"), 33, false, QStringLiteral("9")},
        {"@T0", QStringLiteral("   9"), 39, false, QStringLiteral("   5")},
        {"@CU", QStringLiteral("66.666.666-6"), 39, false, QString(10, u' ')},
        {"@CU", QStringLiteral("12.345.678-5"), 39, false, QStringLiteral("12.345.678-5")},
        {"@CU", QStringLiteral("66.666.666-6"), 33, false, QStringLiteral("66.666.666-6")},
        {"@XX", QStringLiteral("1"), 33, false, QStringLiteral("1")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.Nombre) + " " + c.Contenido.toStdString());
        d.TipoDte = c.Tipo;
        d.EsRemitoViejo = c.Viejo;
        const QString nombre = QString::fromLatin1(c.Nombre);
        EXPECT_EQ(ActualizarImagenTexto(QStringLiteral("  ") + Campo(nombre, c.Contenido) + QStringLiteral(" "), d, {}),
                  Campo(nombre, c.Esperado));
    }
    d.EsDulan = true;
    d.TipoDte = 33;
    EXPECT_EQ(ActualizarImagenTexto(Campo(QStringLiteral("@TE"), QStringLiteral("1")), d, {}),
              Campo(QStringLiteral("@TE"), QStringLiteral("1")));
}

TEST(ActualizarImagen, EachCopyTakesTheInstalmentsFromTheFirst)
{
    TDatosImagen d;
    d.TipoDte = 33;
    const QString vc = Campo(QStringLiteral("@VC"), QStringLiteral("     0"));
    const QString imagen = QStringList({QStringLiteral("<COPIA 1>"), vc, vc, vc, QStringLiteral("<COPIA 2>"), vc})
                               .join(QStringLiteral("\n"));
    const QString esperado =
        QStringList({QStringLiteral("<COPIA 1>"), Campo(QStringLiteral("@VC"), QStringLiteral("   500")),
                     Campo(QStringLiteral("@VC"), QStringLiteral(" 1,500")), vc, QStringLiteral("<COPIA 2>"),
                     Campo(QStringLiteral("@VC"), QStringLiteral("   500"))})
            .join(QStringLiteral("\r\n"));
    EXPECT_EQ(ActualizarImagenTexto(imagen, d, {QStringLiteral("500.00"), QStringLiteral("1500.00")}), esperado);
}

}  // namespace

// The documents of one envelope are written back together: each gets its own stamp, DTE and amounts (an invoice all
// of them, a receipt its taxed amount and VAT only), all the envelope's state and track id, and their upload records
// go. When one of them cannot be written the envelope is written document by document, as each alone would be:
// those before it are stored, it raises, nothing after it.
TEST_F(CompSIITest, AnEnvelopesDocumentsAreWrittenBackTogether)
{
    struct Caso {
        const char* TComp;
        const char* Tipo;
        bool Falta;  // the third document's row is missing
    };
    for (const Caso& caso :
         {Caso{"FAC", "33", false}, Caso{"FAC", "33", true}, Caso{"BOL", "39", false}, Caso{"BOL", "39", true}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(caso.Tipo).arg(caso.Falta).toStdString());
        const QString tcomp = QString::fromLatin1(caso.TComp);
        const QString tipo = QString::fromLatin1(caso.Tipo);
        const bool boleta = tipo == u"39";
        Sql(QStringLiteral("DELETE FROM GVA12; DELETE FROM GVA12DE; DELETE FROM OVLN_ENVIO_EN_CURSO"));
        TComprobantes lote;
        QStringList ncomps;
        for (int i = 1; i <= 4; ++i) {
            const QString n = QStringLiteral("A00001000000%1").arg(i, 2, 10, QLatin1Char('0'));
            ncomps << n;
            if (!(caso.Falta && i == 3))
                Venta(i, tcomp, n, tipo, 1000 + i, 160);
            Sql(QStringLiteral("INSERT INTO OVLN_ENVIO_EN_CURSO (T_COMP, N_COMP, T_DOC_DTE, FOLIO, FECHA_REG) VALUES "
                               "('%1', '%2', %3, %4, getdate())")
                    .arg(tcomp, n, tipo)
                    .arg(i));
            auto item = Item(tcomp, n, tipo);
            item->SetEstadoDe(QStringLiteral("P"));
            item->SetNroEnvSII(QStringLiteral("0012345678"));
            // The send road hands its texts over as their Windows-1252 bytes: every other item so here.
            if (i % 2 == 0) {
                item->SetXmlTimbreCp1252(EncodeCp1252(QStringLiteral("<TED>%1</TED>").arg(i)));
                item->SetXmlCompCp1252(EncodeCp1252(QStringLiteral("<DTE>O'Higgins %1</DTE>").arg(i)));
            } else {
                item->SetXmlTimbre(QStringLiteral("<TED>%1</TED>").arg(i));
                item->SetXmlComp(QStringLiteral("<DTE>O'Higgins %1</DTE>").arg(i));
            }
            item->SetMontoGravado(840.5 + i);
            item->SetMontoIVA(159 + i);
            item->SetMontoTotal(2000 + i);
            item->SetDatosEnvio(true);
            lote.Add(std::move(item));
        }
        if (caso.Falta)
            EXPECT_THROW(lote.Enviar(), Exception);
        else
            lote.Enviar();
        const int escritos = caso.Falta ? 2 : 4;
        for (int i = 1; i <= 4; ++i) {
            SCOPED_TRACE(i);
            const QString& n = ncomps[i - 1];
            if (caso.Falta && i == 3)
                continue;
            const bool escrito = i <= escritos;
            EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("N_ENV_SII"), n),
                      escrito ? QStringLiteral("0012345678") : QString());
            EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("XML_COMP"), n),
                      escrito ? QStringLiteral("<DTE>O'Higgins %1</DTE>").arg(i) : QStringLiteral("<DTE viejo/>"));
            EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("XML_TIMBRE"), n),
                      escrito ? QStringLiteral("<TED>%1</TED>").arg(i) : QStringLiteral("<TED viejo/>"));
            EXPECT_EQ(Columna(QStringLiteral("GVA12"), QStringLiteral("IMPORTE_GR"), n).toDouble(),
                      escrito ? 840.5 + i : 1000 + i - 160);
            EXPECT_EQ(Columna(QStringLiteral("GVA12"), QStringLiteral("IMPORTE_IV"), n).toDouble(),
                      escrito ? 159 + i : 160);
            // A receipt keeps its stored total.
            EXPECT_EQ(Columna(QStringLiteral("GVA12"), QStringLiteral("IMPORTE"), n).toDouble(),
                      escrito && !boleta ? 2000 + i : 1000 + i);
        }
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), 4 - escritos);
    }
}

TEST_F(CompSIITest, AnEnvelopesInvoicesCorrectTheirAmountsAsEachDoesAlone)
{
    // Invoices, exempt invoices and credit notes whose VAT lines and instalments need each correction the
    // write-back knows, or none: written back one by one and as one envelope, the rows come out the same.
    struct Caso {
        const char* TComp;
        const char* Tipo;
        int LineasIVA;      // VAT lines below code 11 (and one of code 11, never corrected)
        double IVALinea;    // their amount
        int Cuotas;         // instalments
        double Cuota;       // each one's amount
        double Total, IVA;  // the DTE's
    };
    const Caso casos[] = {
        {"FAC", "33", 1, 150, 1, 1000, 1190, 190},    // the VAT line and the single instalment corrected
        {"FAC", "33", 1, 190, 1, 1190, 1190, 190},    // both already right
        {"FAC", "33", 2, 95, 3, 400, 1190, 190},      // two VAT lines kept; the last instalment takes -10
        {"FAC", "33", 0, 0, 0, 0, 2380.5, 380.5},     // nothing but the header
        {"FAC", "33", 1, 100, 2, 595.25, 1190.5, 0},  // no VAT: the line kept; instalments 1190.5 already
        {"FAE", "34", 0, 0, 2, 300, 700, 0},          // exempt: its instalments are not corrected
        {"N/C", "61", 1, 10, 1, 50, 119, 19},         // credit note
    };
    const auto escribir = [&](bool juntos) {
        Sql(QStringLiteral("DELETE FROM GVA12; DELETE FROM GVA12DE; DELETE FROM GVA42; DELETE FROM GVA46; "
                           "DELETE FROM OVLN_ENVIO_EN_CURSO"));
        TComprobantes lote;
        std::vector<std::unique_ptr<TCompSII>> solos;
        int id = 0;
        for (const Caso& caso : casos) {
            ++id;
            const QString tcomp = QString::fromLatin1(caso.TComp);
            const QString ncomp = QStringLiteral("A0000100000%1").arg(id, 3, 10, QLatin1Char('0'));
            Venta(id, tcomp, ncomp, QString::fromLatin1(caso.Tipo), 999, 99);
            for (int l = 1; l <= caso.LineasIVA + (caso.LineasIVA ? 1 : 0); ++l)
                Sql(QStringLiteral("INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, IMPORTE, NETO_GRAV) "
                                   "VALUES (%1, '%2', '%3', %4, %5, 7)")
                        .arg(id * 10 + l)
                        .arg(tcomp, ncomp)
                        .arg(l > caso.LineasIVA ? 11 : l)
                        .arg(caso.IVALinea));
            for (int k = 1; k <= caso.Cuotas; ++k)
                Sql(QStringLiteral("INSERT INTO GVA46 (ID_GVA46, T_COMP, N_COMP, FECHA_VTO, IMPORTE_VT) VALUES "
                                   "(%1, '%2', '%3', '20210301', %4)")
                        .arg(id * 10 + k)
                        .arg(tcomp, ncomp)
                        .arg(caso.Cuota));
            auto item = Item(tcomp, ncomp, QString::fromLatin1(caso.Tipo));
            item->SetEstadoDe(QStringLiteral("P"));
            item->SetNroEnvSII(QStringLiteral("0012345678"));
            item->SetXmlTimbre(QStringLiteral("<TED>%1</TED>").arg(id));
            item->SetXmlComp(QStringLiteral("<DTE>%1</DTE>").arg(id));
            item->SetMontoExento(caso.IVA == 0 ? caso.Total : 0);
            item->SetMontoGravado(caso.Total - caso.IVA - (caso.IVA == 0 ? caso.Total : 0));
            item->SetMontoIVA(caso.IVA);
            item->SetMontoTotal(caso.Total);
            item->SetDatosEnvio(true);
            if (juntos)
                lote.Add(std::move(item));
            else
                solos.push_back(std::move(item));
        }
        if (juntos)
            lote.Enviar();
        for (auto& item : solos)
            item->Enviar();
        QStringList filas;
        for (const char* sql : {"SELECT N_COMP, ESTADO_DE, N_ENV_SII, XML_COMP FROM GVA12DE ORDER BY N_COMP",
                                "SELECT N_COMP, IMPORTE_EX, IMPORTE_GR, IMPORTE_IV, IMPORTE FROM GVA12 ORDER BY N_COMP",
                                "SELECT N_COMP, COD_ALICUO, IMPORTE, NETO_GRAV FROM GVA42 ORDER BY ID_GVA42",
                                "SELECT N_COMP, IMPORTE_VT FROM GVA46 ORDER BY ID_GVA46"}) {
            const auto rs = Con->OpenRecordset(QString::fromLatin1(sql));
            for (; !rs->Eof(); rs->MoveNext()) {
                QStringList f;
                for (int i = 0; i < rs->FieldCount(); ++i)
                    f << rs->Fields(i).Value().ToString().trimmed();
                filas << f.join(u'|');
            }
        }
        return filas;
    };
    const QStringList solos = escribir(false);
    const QStringList juntos = escribir(true);
    EXPECT_EQ(juntos, solos);
    // The corrections took place: the first invoice's VAT line and instalment, the third's last instalment; the
    // exempt invoice's instalments stay as they were.
    const auto cuotas = [&](const QString& ncomp) {
        return solos.filter(QRegularExpression(QStringLiteral("^%1\\|[0-9.]+$").arg(ncomp)));
    };
    EXPECT_TRUE(solos.contains(QStringLiteral("A0000100000001|1|190|1000")));
    EXPECT_TRUE(solos.contains(QStringLiteral("A0000100000001|11|150|7")));
    EXPECT_EQ(cuotas(QStringLiteral("A0000100000001")), QStringList({QStringLiteral("A0000100000001|1190")}));
    EXPECT_EQ(cuotas(QStringLiteral("A0000100000003")),
              QStringList({QStringLiteral("A0000100000003|400"), QStringLiteral("A0000100000003|400"),
                           QStringLiteral("A0000100000003|390")}));
    EXPECT_EQ(cuotas(QStringLiteral("A0000100000006")),
              QStringList({QStringLiteral("A0000100000006|300"), QStringLiteral("A0000100000006|300")}));
}

// Given as Windows-1252 bytes, the texts come out as UTF-8 exactly as their decoded text does: every byte, the C1
// range (the euro sign, unassigned bytes) included; an item given the text itself gives its UTF-8.
TEST(Comprobantes, TheTextsAsUtf8AreTheirDecodedTextsBytes)
{
    QByteArray todos;
    for (int b = 1; b < 256; ++b)
        todos.append(char(b));
    for (const QByteArray& bytes : {todos, QByteArray("<DTE>solo ASCII</DTE>"), QByteArray("\x80\x81\xd1")}) {
        TCompSII item(nullptr);
        item.SetXmlCompCp1252(bytes);
        item.SetXmlTimbreCp1252(bytes);
        EXPECT_EQ(item.XmlCompUtf8(), DecodeCp1252(bytes).toUtf8());
        EXPECT_EQ(item.XmlTimbreUtf8(), DecodeCp1252(bytes).toUtf8());
    }
    TCompSII texto(nullptr);
    texto.SetXmlComp(QStringLiteral("<DTE>Ñuñoa Ω</DTE>"));
    EXPECT_EQ(texto.XmlCompUtf8(), QStringLiteral("<DTE>Ñuñoa Ω</DTE>").toUtf8());
}

// Hashes given with an item's texts stand for those texts only: setting a text in any form forgets its own.
TEST(Comprobantes, AGivenHashIsForgottenWhenItsTextIsSet)
{
    const std::function<void(TCompSII&)> cambios[] = {
        [](TCompSII& i) { i.SetXmlComp(QStringLiteral("<DTE>otro</DTE>")); },
        [](TCompSII& i) { i.SetXmlCompCp1252("<DTE>otro</DTE>"); },
        [](TCompSII& i) { i.SetXmlCompEnArchivo(QStringLiteral("/tmp/sobre.xml"), 0, 10, 1); },
        [](TCompSII& i) { i.SetXmlTimbre(QStringLiteral("<TED>otro</TED>")); },
        [](TCompSII& i) { i.SetXmlTimbreCp1252("<TED>otro</TED>"); },
    };
    for (size_t k = 0; k < std::size(cambios); ++k) {
        SCOPED_TRACE(k);
        TCompSII item(nullptr);
        item.SetXmlComp(QStringLiteral("<DTE>1</DTE>"));
        item.SetXmlTimbre(QStringLiteral("<TED>1</TED>"));
        item.SetHuellasUtf8(HuellaTexto("<TED>1</TED>"), HuellaTexto("<DTE>1</DTE>"));
        cambios[k](item);
        const bool comp = k < 3;
        EXPECT_EQ(item.HuellaCompUtf8().isEmpty(), comp);
        EXPECT_EQ(item.HuellaTimbreUtf8().isEmpty(), !comp);
    }
}

// The texts of an envelope's documents are copied from their upload records only where a record holds exactly the
// texts the item holds; when any record of the statement holds another text, or none, every row of it is written
// from the items' own texts. Either way each row gets its item's own stamp and DTE and the records go.
TEST_F(CompSIITest, AnEnvelopesTextsComeFromItsUploadRecordsOnlyWhenTheyHoldExactlyThem)
{
    enum class Registro { Iguales, UnoDistinto, UnoFalta, PrimeroFalta };
    // The items' hashes: worked out by the write-back, or given (as the send road gives them).
    enum class Huellas { Ninguna, Dadas };
    struct Caso {
        Registro Registros;
        bool DesdeLosTextos;  // the statement with the texts themselves runs
        Huellas Dadas = Huellas::Ninguna;
    };
    for (const Caso& caso :
         {Caso{Registro::Iguales, false}, Caso{Registro::UnoDistinto, true}, Caso{Registro::UnoFalta, true},
          Caso{Registro::PrimeroFalta, true}, Caso{Registro::Iguales, false, Huellas::Dadas},
          Caso{Registro::UnoDistinto, true, Huellas::Dadas}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(caso.Registros)).arg(int(caso.Dadas)).toStdString());
        Sql(QStringLiteral("DELETE FROM GVA12; DELETE FROM GVA12DE; DELETE FROM OVLN_ENVIO_EN_CURSO"));
        TComprobantes lote;
        std::vector<TEnvioEnCurso> registros;
        std::vector<QByteArray> dtes, timbres;
        for (int i = 1; i <= 4; ++i) {
            const QString n = QStringLiteral("B00001000000%1").arg(i, 2, 10, QLatin1Char('0'));
            Venta(i, QStringLiteral("BOL"), n, QStringLiteral("39"));
            // The euro sign and an unassigned byte of the C1 range, accents, a quote; "?" where the record may
            // hold a letter that Windows-1252 cannot write.
            dtes.push_back(QByteArray("<DTE>O'Higgins \x80 \x81 \xd1u\xf1oa ?") + QByteArray::number(i) + "</DTE>");
            timbres.push_back(QByteArray("<TED>\xe9") + QByteArray::number(i) + "</TED>");
            auto item = Item(QStringLiteral("BOL"), n, QStringLiteral("39"));
            item->SetEstadoDe(QStringLiteral("P"));
            item->SetNroEnvSII(QStringLiteral("0012345678"));
            item->SetXmlTimbreCp1252(timbres.back());
            item->SetXmlCompCp1252(dtes.back());
            item->SetMontoGravado(840);
            item->SetMontoIVA(160);
            item->SetDatosEnvio(true);
            TEnvioEnCurso e;
            e.TComp = QStringLiteral("BOL");
            e.NComp = n;
            e.XmlTimbre = DecodeCp1252(timbres.back());
            e.XmlComp = DecodeCp1252(dtes.back());
            if (caso.Registros == Registro::UnoDistinto && i == 3)
                e.XmlComp.replace(u'?', QStringLiteral("Ω"));
            if (caso.Dadas == Huellas::Dadas)
                item->SetHuellasUtf8(HuellaTexto(DecodeCp1252(timbres.back()).toUtf8()),
                                     HuellaTexto(DecodeCp1252(dtes.back()).toUtf8()));
            lote.Add(std::move(item));
            const bool falta = (caso.Registros == Registro::UnoFalta && i == 3) ||
                               (caso.Registros == Registro::PrimeroFalta && i == 1);
            if (!falta)
                registros.push_back(e);
        }
        TEnviosEnCurso(*Con).Registrar(registros);
        bool desdeLosTextos = false;
        Con->SetStatementObserver([&](const QString& s) {
            desdeLosTextos =
                desdeLosTextos || s.contains(QStringLiteral("AS v (t_comp, n_comp, xml_timbre, xml_comp)"));
        });
        lote.Enviar();
        Con->SetStatementObserver({});
        EXPECT_EQ(desdeLosTextos, caso.DesdeLosTextos);
        for (int i = 1; i <= 4; ++i) {
            SCOPED_TRACE(i);
            const QString n = QStringLiteral("B00001000000%1").arg(i, 2, 10, QLatin1Char('0'));
            EXPECT_EQ(
                Scalar(*Con, QStringLiteral("SELECT XML_COMP FROM GVA12DE WHERE N_COMP = '%1'").arg(n)).ToString(),
                DecodeCp1252(dtes[size_t(i - 1)]));
            EXPECT_EQ(
                Scalar(*Con, QStringLiteral("SELECT XML_TIMBRE FROM GVA12DE WHERE N_COMP = '%1'").arg(n)).ToString(),
                DecodeCp1252(timbres[size_t(i - 1)]));
            EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("ESTADO_DE"), n), QStringLiteral("S"));
            EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("N_ENV_SII"), n), QStringLiteral("0012345678"));
        }
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), 0);
    }
}

// An envelope's upload records are written in statements of several documents, a large envelope in parts on
// connections of the journal's own: every field of every document comes back as given, of both kinds and past a
// statement's size; a document recorded before is replaced, and one given twice is recorded once, as given last.
// When one part fails, nothing of the envelope stays recorded.
namespace {
// A journal record read back holds the document's data as it was given.
void EsperarMismosDatos(const TEnvioEnCurso& r, const TEnvioEnCurso& e)
{
    EXPECT_EQ(r.TDocDte, e.TDocDte);
    EXPECT_EQ(r.Folio, e.Folio);
    EXPECT_EQ(r.FechaEmis, e.FechaEmis);
    EXPECT_EQ(r.RutReceptor, e.RutReceptor);
    EXPECT_EQ(r.MontoExento, e.MontoExento);
    EXPECT_EQ(r.MontoGravado, e.MontoGravado);
    EXPECT_EQ(r.MontoIVA, e.MontoIVA);
    EXPECT_EQ(r.MontoTotal, e.MontoTotal);
    EXPECT_EQ(r.XmlTimbre, e.XmlTimbre);
    EXPECT_EQ(r.XmlComp, e.XmlComp);
}
}  // namespace

TEST_F(CompSIITest, AnEnvelopesUploadRecordsHoldEveryDocumentAsGiven)
{
    const auto registro = [](const QString& tcomp, int i, const QString& texto) {
        TEnvioEnCurso e;
        e.TComp = tcomp;
        e.NComp = QStringLiteral("B00001%1").arg(i, 8, 10, QLatin1Char('0'));
        e.TDocDte = tcomp == u"BOL" ? QStringLiteral("39") : QStringLiteral("61");
        e.Folio = i;
        e.FechaEmis = EncodeDate(2021, 2, 1 + i % 20);
        e.RutReceptor = QStringLiteral("1111111-%1").arg(i % 10);
        e.MontoExento = i;
        e.MontoGravado = 840.5 + i;
        e.MontoIVA = 159.75;
        e.MontoTotal = 1000.25 + i;
        e.XmlTimbre = QStringLiteral("<TED>%1 ñ</TED>").arg(i);
        e.XmlComp = QStringLiteral("<DTE>O'Higgins %1 %2</DTE>").arg(i).arg(texto);
        e.Archivo = QStringLiteral("/tmp/EnvioBOLETA_%1.xml").arg(i);
        e.Digest = QString(64, QChar(char16_t(u'a' + i % 6)));
        return e;
    };
    for (const int documentos : {120, 320}) {
        SCOPED_TRACE(documentos);
        Sql(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO"));
        // 320 documents on the journal's own connections go in three parts.
        std::unique_ptr<TEnviosEnCurso> propio = documentos > 120
                                                     ? std::make_unique<TEnviosEnCurso>(Con->ConnectionString())
                                                     : std::make_unique<TEnviosEnCurso>(*Con);
        TEnviosEnCurso& diario = *propio;
        diario.Registrar({registro(QStringLiteral("BOL"), 7, QStringLiteral("antes"))});
        std::vector<TEnvioEnCurso> envios;
        for (int i = 1; i <= documentos; ++i)
            envios.push_back(registro(i % 3 ? QStringLiteral("BOL") : QStringLiteral("N/C"), i, QStringLiteral("€")));
        envios.push_back(registro(QStringLiteral("BOL"), 5, QStringLiteral("último")));
        diario.Registrar(envios);
        envios[4] = envios.back();
        envios.pop_back();
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), documentos);
        for (const TEnvioEnCurso& e : envios) {
            SCOPED_TRACE(e.NComp.toStdString());
            const std::optional<TEnvioEnCurso> r = diario.Buscar(e.TComp, e.NComp);
            ASSERT_TRUE(r.has_value());
            EsperarMismosDatos(*r, e);
            EXPECT_EQ(r->Archivo, e.Archivo);
            EXPECT_EQ(r->Digest, e.Digest);
            EXPECT_EQ(r->Corrida, diario.Corrida());
        }
        // A new envelope whose last document the database refuses (a kind longer than its column): its first
        // parts were committed on their own and are taken back.
        Sql(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO"));
        std::vector<TEnvioEnCurso> otro;
        for (int i = 1; i <= documentos; ++i)
            otro.push_back(registro(QStringLiteral("BOL"), 1000 + i, QStringLiteral("otro")));
        otro.back().TComp = QStringLiteral("BOLETA");
        EXPECT_THROW(diario.Registrar(otro), Exception);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), 0);
    }
}

// How many parts an envelope's records go in: parts of at least 100 records, no more than the connections allowed.
TEST(PartesRegistro, EachPartHoldsAHundredRecordsAtLeast)
{
    const struct {
        size_t Registros, Maximo, Partes;
    } casos[] = {{1, 3, 1},   {99, 3, 1},   {199, 3, 1},  {200, 3, 2}, {299, 3, 2},
                 {300, 3, 3}, {5000, 3, 3}, {5000, 1, 1}, {5000, 0, 1}};
    for (const auto& c : casos)
        EXPECT_EQ(PartesRegistro(c.Registros, c.Maximo), c.Partes) << c.Registros << " / " << c.Maximo;
}

// How many connections a run's records go on, opened while its first envelope is signed: one for a couple of tandas.
TEST(ConexionesAnticipadas, OneForACoupleOfTandasMoreForMore)
{
    const size_t tanda = RegistrosPorTanda();
    const struct {
        size_t Documentos, Maximo, Conexiones;
    } casos[] = {{0, 3, 1},         {1, 3, 1},     {4 * tanda - 1, 3, 1}, {4 * tanda, 3, 2},
                 {6 * tanda, 3, 3}, {20000, 3, 3}, {20000, 1, 1},         {20000, 0, 1}};
    for (const auto& c : casos)
        EXPECT_EQ(ConexionesAnticipadas(c.Documentos, c.Maximo), c.Conexiones) << c.Documentos << " / " << c.Maximo;
}

// An envelope's digest is the same whether taken from its bytes or read back from its file (longer than the part
// the file is read in); a file that cannot be read has none.
TEST(DigestArchivo, TheFilesDigestIsThatOfItsBytes)
{
    QTemporaryDir carpeta;
    QByteArray bytes(2500001, Qt::Uninitialized);
    for (qsizetype k = 0; k < bytes.size(); ++k)
        bytes[k] = char(k * 7 + k / 251);
    QFile f(carpeta.filePath(QStringLiteral("F1T33.Xml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_EQ(DigestArchivo(f.fileName()), DigestBytes(bytes));
    EXPECT_EQ(DigestBytes("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(HuellaTexto("abc"), DigestBytes("abc"));
    EXPECT_TRUE(DigestArchivo(carpeta.filePath(QStringLiteral("no-existe.Xml"))).isEmpty());
}

// The journal's statements run again and again on one connection (envelopes of one shape, each replacing documents
// of the one before, a failed envelope among them, removals one by one): what stays recorded is always what was
// given last.
TEST_F(CompSIITest, TheJournalKeepsItsRecordsRightAcrossManyEnvelopesAndAFailure)
{
    db::Connection& propia = Connect();
    TEnviosEnCurso diario(propia);
    std::map<int, TEnvioEnCurso> esperados;
    const auto registro = [](int i, int vuelta) {
        TEnvioEnCurso e;
        e.TComp = QStringLiteral("BOL");
        e.NComp = QStringLiteral("B00001%1").arg(i, 8, 10, QLatin1Char('0'));
        e.TDocDte = QStringLiteral("39");
        e.Folio = i;
        e.FechaEmis = EncodeDate(2021, 3, 1 + vuelta);
        e.MontoTotal = 1000.5 * vuelta + i;
        e.XmlTimbre = QStringLiteral("<TED>%1</TED>").arg(i);
        e.XmlComp = QStringLiteral("<DTE>%1 vuelta %2 ñ</DTE>").arg(i).arg(vuelta);
        e.Digest = QString(64, QChar(u'a' + vuelta % 6));
        return e;
    };
    for (int vuelta = 0; vuelta < 9; ++vuelta) {
        SCOPED_TRACE(vuelta);
        std::vector<TEnvioEnCurso> envio;
        for (int i = 30 * vuelta; i < 30 * vuelta + 55; ++i)
            envio.push_back(registro(i, vuelta));
        if (vuelta == 4) {
            // Refused by the database (a kind longer than its column): nothing of it stays.
            envio[10].TComp = QStringLiteral("BOLETA");
            EXPECT_THROW(diario.Registrar(envio), Exception);
            continue;
        }
        diario.Registrar(envio);
        for (const TEnvioEnCurso& e : envio)
            esperados[e.Folio] = e;
        if (vuelta % 3 == 2) {
            diario.Quitar({envio[0], envio[1]});
            esperados.erase(envio[0].Folio);
            esperados.erase(envio[1].Folio);
        }
    }
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), int(esperados.size()));
    for (const auto& [folio, e] : esperados) {
        SCOPED_TRACE(folio);
        const std::optional<TEnvioEnCurso> r = diario.Buscar(e.TComp, e.NComp);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->XmlComp, e.XmlComp);
        EXPECT_EQ(r->FechaEmis, e.FechaEmis);
        EXPECT_EQ(r->MontoTotal, e.MontoTotal);
        EXPECT_EQ(r->Digest, e.Digest);
    }
}

namespace {

TEnvioEnCurso RegistroSobre(int i, const QString& texto)
{
    TEnvioEnCurso e;
    e.TComp = QStringLiteral("BOL");
    e.NComp = QStringLiteral("B00002%1").arg(i, 8, 10, QLatin1Char('0'));
    e.TDocDte = QStringLiteral("39");
    e.Folio = i;
    e.FechaEmis = EncodeDate(2021, 2, 1 + i % 20);
    e.RutReceptor = QStringLiteral("1111111-%1").arg(i % 10);
    e.MontoGravado = 840.5 + i;
    e.MontoIVA = 159.75;
    e.MontoTotal = 1000.25 + i;
    e.XmlTimbre = QStringLiteral("<TED>%1 ñ</TED>").arg(i);
    e.XmlComp = QStringLiteral("<DTE>O'Higgins %1 %2</DTE>").arg(i).arg(texto);
    e.Archivo = QStringLiteral("/tmp/F1T39_F130T39.Xml");
    e.Digest = QString(64, u'c');
    return e;
}

}  // namespace

// An envelope recorded while it is signed: its tandas are invisible until it is confirmed, and then the journal holds
// exactly the envelope as it went out: a document handed over and then left out goes, one changed since is written
// again, the ones never handed over are written, and every record carries the envelope's file and digest.
TEST_F(CompSIITest, AnEnvelopeRecordedAsItIsSignedHoldsExactlyTheEnvelopeOnceConfirmed)
{
    Sql(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO"));
    TEnviosEnCurso diario(Con->ConnectionString());
    // An earlier record of one of its documents is replaced.
    diario.Registrar({RegistroSobre(3, QStringLiteral("antes"))});
    auto sobre = diario.EmpezarSobre();
    std::vector<TEnvioEnCurso> dados;
    for (int i = 1; i <= 130; ++i)
        dados.push_back(RegistroSobre(i, QStringLiteral("€")));
    for (size_t k = 0; k + RegistrosPorTanda() <= dados.size(); k += RegistrosPorTanda())
        sobre->Agregar(std::vector<TEnvioEnCurso>(dados.begin() + qsizetype(k),
                                                  dados.begin() + qsizetype(k + RegistrosPorTanda())));
    // Written, not committed: nobody else sees them.
    for (int i = 0; i < 6000 && Valor(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'idle in "
                                                     "transaction' AND datname = current_database()"))
                                        .toInt() == 0;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), 1);

    std::vector<TEnvioEnCurso> envio = dados;
    envio.erase(envio.begin() + 9);                                     // handed over, then left out of the envelope
    envio[19].XmlComp = QStringLiteral("<DTE>firmado de nuevo</DTE>");  // changed since
    envio[20].MontoTotal = 1;
    sobre->Confirmar(envio).get();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), int(envio.size()));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO WHERE ARCHIVO = "
                                   "'/tmp/F1T39_F130T39.Xml' AND DIGEST = '%1' AND FECHA_REG IS NOT NULL")
                        .arg(QString(64, u'c')))
                  .toInt(),
              int(envio.size()));
    EXPECT_FALSE(diario.Buscar(dados[9].TComp, dados[9].NComp).has_value());
    for (const TEnvioEnCurso& e : envio) {
        SCOPED_TRACE(e.NComp.toStdString());
        const std::optional<TEnvioEnCurso> r = diario.Buscar(e.TComp, e.NComp);
        ASSERT_TRUE(r.has_value());
        EsperarMismosDatos(*r, e);
        EXPECT_EQ(r->Corrida, diario.Corrida());
    }
    // An envelope given up leaves nothing, and the next one goes on the same connections.
    auto otro = diario.EmpezarSobre();
    otro->Agregar({RegistroSobre(500, QStringLiteral("x"))});
    otro.reset();
    auto tercero = diario.EmpezarSobre();
    tercero->Confirmar({RegistroSobre(501, QStringLiteral("y"))}).get();
    EXPECT_FALSE(diario.Buscar(QStringLiteral("BOL"), RegistroSobre(500, QString()).NComp).has_value());
    EXPECT_TRUE(diario.Buscar(QStringLiteral("BOL"), RegistroSobre(501, QString()).NComp).has_value());
}

// A journal's sessions go back to the process's pool when it goes, outside any transaction; the next journal of
// the process records on them instead of connecting again.
TEST_F(CompSIITest, TheNextJournalOfTheProcessRecordsOnTheSessionsTheLastOneGaveBack)
{
    Sql(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO"));
    db::ConnectionPool& pool = db::ConnectionPool::Shared();
    pool.Clear();
    const QString sesiones = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()");
    {
        TEnviosEnCurso diario(Con->ConnectionString());
        diario.EmpezarSobre()->Confirmar({RegistroSobre(1, QStringLiteral("a"))}).get();
        // Given up: rolled back before its session goes back.
        diario.EmpezarSobre()->Agregar({RegistroSobre(2, QStringLiteral("b"))});
    }
    const size_t devueltas = pool.Kept();
    EXPECT_GE(devueltas, 1u);
    const int antes = Valor(sesiones).toInt();
    {
        TEnviosEnCurso diario(Con->ConnectionString());
        diario.EmpezarSobre()->Confirmar({RegistroSobre(3, QStringLiteral("c"))}).get();
        EXPECT_EQ(pool.Kept(), 0u);
        EXPECT_EQ(Valor(sesiones).toInt(), antes);
    }
    EXPECT_EQ(pool.Kept(), devueltas);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), 2);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                   "state <> 'idle'"))
                  .toInt(),
              1);  // this query's own
    pool.Clear();
}

// A small run's envelopes, their tandas written as fast as they come, are recorded on one session of the journal's
// (the server starts no other, and the journal's own is opened only where it is needed); their long texts are
// stored compressed with LZ4 and read back as they were.
TEST_F(CompSIITest, ASmallRunIsRecordedOnOneSessionWithItsTextsCompressedWithLz4)
{
    Sql(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO"));
    db::ConnectionPool& pool = db::ConnectionPool::Shared();
    pool.Clear();
    const QString largo = QStringLiteral("<Detalle>Artículo de prueba</Detalle>").repeated(200);
    std::vector<TEnvioEnCurso> envio;
    {
        TEnviosEnCurso diario(Con->ConnectionString());
        for (int sobre = 0; sobre < 3; ++sobre) {
            std::vector<TEnvioEnCurso> tanda;
            for (size_t i = 1; i <= RegistrosPorTanda(); ++i)
                tanda.push_back(RegistroSobre(sobre * 100 + int(i), largo));
            auto registro = diario.EmpezarSobre();
            registro->Agregar(tanda);
            registro->Confirmar(tanda).get();
            envio.insert(envio.end(), tanda.begin(), tanda.end());
        }
        EXPECT_EQ(pool.Kept(), 0u);
    }
    // Given back: its only session.
    EXPECT_EQ(pool.Kept(), 1u);
    pool.Clear();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO WHERE "
                                   "pg_column_compression(XML_COMP) = 'lz4'"))
                  .toInt(),
              int(envio.size()));
    TEnviosEnCurso lector(*Con);
    for (const TEnvioEnCurso& e : {envio.front(), envio.back()}) {
        const std::optional<TEnvioEnCurso> r = lector.Buscar(e.TComp, e.NComp);
        ASSERT_TRUE(r.has_value());
        EsperarMismosDatos(*r, e);
    }
}

// A run tells the journal its size: a large one has its sessions opened while its first envelope is signed, a small
// one stays on one. An envelope given whole (none of it handed over as it was signed) goes on the sessions open
// already, never on one opened right before its upload, and every record of it, of two kinds, is named with the
// envelope's file.
TEST_F(CompSIITest, ARunsSessionsAreOpenedAheadForItsSizeAndAnEnvelopeGivenWholeGoesOnThoseOpen)
{
    db::ConnectionPool& pool = db::ConnectionPool::Shared();
    for (const size_t documentos : {size_t(10), size_t(5000)}) {
        SCOPED_TRACE(documentos);
        Sql(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO"));
        pool.Clear();
        // The sessions the server started from here on: those the journal opens (a session closed before may still
        // be ending, and is not one of them).
        const QString desde = Valor(QStringLiteral("SELECT clock_timestamp()::text"));
        const QString sesiones = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                "current_database() AND backend_start >= '%1'::timestamptz")
                                     .arg(desde);
        const int esperadas = int(ConexionesAnticipadas(documentos, 3));
        std::vector<TEnvioEnCurso> envio;
        for (int i = 1; i <= 130; ++i) {
            envio.push_back(RegistroSobre(i, QStringLiteral("x")));
            if (i % 2)
                envio.back().TComp = QStringLiteral("FAC");
        }
        {
            TEnviosEnCurso diario(Con->ConnectionString());
            diario.Anticipar(documentos);
            for (int k = 0; k < 6000 && Valor(sesiones).toInt() < esperadas; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(Valor(sesiones).toInt(), esperadas);
            diario.EmpezarSobre()->Confirmar(envio).get();
            EXPECT_EQ(Valor(sesiones).toInt(), esperadas);
        }
        EXPECT_EQ(pool.Kept(), size_t(esperadas));
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO WHERE ARCHIVO = "
                                       "'/tmp/F1T39_F130T39.Xml' AND DIGEST = '%1'")
                            .arg(QString(64, u'c')))
                      .toInt(),
                  130);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO WHERE T_COMP = 'FAC'")).toInt(), 65);
    }
    pool.Clear();
}

// The process stopped while an envelope is recorded (its connections gone, as when it is killed): between two of
// its tandas, or once every connection but one has written its last statement and waits for the commit. Nothing of
// the envelope stays recorded, an earlier record of one of its documents stays as it was, and the same documents
// are recorded again by the next run.
TEST_F(CompSIITest, AnEnvelopeRecordOfAStoppedProcessLeavesNothingOfTheEnvelope)
{
    for (const bool antesDelCommit : {false, true}) {
        SCOPED_TRACE(antesDelCommit);
        Sql(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO"));
        const TEnvioEnCurso anterior = RegistroSobre(5, QStringLiteral("antes"));
        TEnviosEnCurso(*Con).Registrar({anterior});
        std::vector<TEnvioEnCurso> envio;
        for (int i = 1; i <= 9 + (antesDelCommit ? 0 : int(RegistrosPorTanda())); ++i)
            envio.push_back(RegistroSobre(i, QStringLiteral("nuevo")));
        db::Connection& cerrojo = Connect();
        const QString propios =
            QStringLiteral("%1, %2").arg(Valor(QStringLiteral("SELECT pg_backend_pid()")),
                                         Scalar(cerrojo, QStringLiteral("SELECT pg_backend_pid()")).ToString());
        const auto sesiones = [&](const QString& condicion) {
            return Valor(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND pid NOT IN (%1) AND %2")
                             .arg(propios, condicion))
                .toInt();
        };
        // A state the sessions stay in (seen on five looks in a row), not one they pass through between two
        // statements of a tanda.
        const auto esperar = [&](const QString& condicion, int cuantas = 1) {
            int seguidas = 0;
            for (int i = 0; i < 1000 && seguidas < 5; ++i) {
                seguidas = sesiones(condicion) >= cuantas ? seguidas + 1 : 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return seguidas == 5;
        };
        {
            TEnviosEnCurso diario(Con->ConnectionString());
            // Its connections open: its own, and those of a large run's envelopes (an envelope given whole goes on
            // those open). An envelope's session is open once it has prepared the envelope's last statement, its
            // last one then; idle before that, it may still be opening, and the envelope would go on fewer.
            diario.Buscar(QStringLiteral("BOL"), QStringLiteral("-"));
            diario.Anticipar(20000);
            ASSERT_TRUE(esperar(QStringLiteral("state = 'idle' AND query LIKE 'UPDATE OVLN_ENVIO_EN_CURSO SET "
                                               "ARCHIVO%'"),
                                3));
            ASSERT_TRUE(esperar(QStringLiteral("state = 'idle'"), 4));
            auto sobre = diario.EmpezarSobre();
            std::future<void> confirmado;
            if (!antesDelCommit) {
                // One tanda written, the next not yet.
                sobre->Agregar(
                    std::vector<TEnvioEnCurso>(envio.begin(), envio.begin() + qsizetype(RegistrosPorTanda())));
                ASSERT_TRUE(esperar(QStringLiteral("state = 'idle in transaction'")));
            } else {
                // The earlier record is held by another session: the connection that replaces it waits, the others
                // have named the envelope's file on their records and wait for the commit.
                cerrojo.BeginTrans();
                cerrojo.Execute(
                    QStringLiteral("UPDATE OVLN_ENVIO_EN_CURSO SET MONTO_TOTAL = MONTO_TOTAL WHERE N_COMP = '%1'")
                        .arg(anterior.NComp));
                confirmado = sobre->Confirmar(envio);
                ASSERT_TRUE(esperar(QStringLiteral("wait_event_type = 'Lock'")));
                ASSERT_TRUE(esperar(QStringLiteral("state = 'idle in transaction'"), 2));
                ASSERT_EQ(sesiones(QStringLiteral("state = 'idle in transaction'")), 2);
            }
            EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), 1);
            // Each of them gone before the lock is given up (a session still ending might yet write).
            Valor(QStringLiteral("SELECT COUNT(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity WHERE datname = "
                                 "current_database() AND pid NOT IN (%1)")
                      .arg(propios));
            if (antesDelCommit) {
                cerrojo.RollbackTrans();
                EXPECT_THROW(confirmado.get(), Exception);
            }
        }
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), 1);
        TEnviosEnCurso otro(*Con);
        const std::optional<TEnvioEnCurso> r = otro.Buscar(anterior.TComp, anterior.NComp);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->XmlComp, anterior.XmlComp);
        // The next run records them.
        TEnviosEnCurso siguiente(Con->ConnectionString());
        siguiente.EmpezarSobre()->Confirmar(envio).get();
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), int(envio.size()));
    }
}

// An envelope of more documents than a statement with two parameters each may carry is written back in one
// statement per table (its texts copied from the upload records); when its records do not hold its texts, the texts
// go as parameters in several statements. Either way every document is stored as sent and its record goes.
TEST_F(CompSIITest, AnEnvelopePastTheParameterLimitIsWrittenBackInOneStatementPerTable)
{
    constexpr int Documentos = 620;
    for (const bool registrosIguales : {true, false}) {
        SCOPED_TRACE(registrosIguales);
        Sql(QStringLiteral("DELETE FROM GVA12; DELETE FROM GVA12DE; DELETE FROM OVLN_ENVIO_EN_CURSO"));
        TComprobantes lote;
        std::vector<TEnvioEnCurso> registros;
        for (int i = 1; i <= Documentos; ++i) {
            const QString n = QStringLiteral("B00003%1").arg(i, 8, 10, QLatin1Char('0'));
            Venta(i, QStringLiteral("BOL"), n, QStringLiteral("39"));
            auto item = Item(QStringLiteral("BOL"), n, QStringLiteral("39"));
            item->SetEstadoDe(QStringLiteral("P"));
            item->SetNroEnvSII(QStringLiteral("0012345678"));
            item->SetXmlTimbre(QStringLiteral("<TED>%1</TED>").arg(i));
            item->SetXmlComp(QStringLiteral("<DTE>Ñuñoa %1</DTE>").arg(i));
            item->SetMontoGravado(840 + i);
            item->SetMontoIVA(160);
            item->SetDatosEnvio(true);
            lote.Add(std::move(item));
            TEnvioEnCurso e;
            e.TComp = QStringLiteral("BOL");
            e.NComp = n;
            e.XmlTimbre = QStringLiteral("<TED>%1</TED>").arg(i);
            e.XmlComp = QStringLiteral("<DTE>Ñuñoa %1</DTE>").arg(i);
            if (!registrosIguales && i == Documentos)
                e.XmlComp = QStringLiteral("<DTE>otro</DTE>");
            registros.push_back(e);
        }
        TEnviosEnCurso(*Con).Registrar(registros);
        std::map<QString, int> sentencias;
        Con->SetStatementObserver([&](const QString& s) {
            for (const char* t : {"UPDATE GVA12DE", "UPDATE GVA12 ", "DELETE FROM OVLN_ENVIO_EN_CURSO"})
                if (s.contains(QLatin1String(t), Qt::CaseInsensitive))
                    ++sentencias[QString::fromLatin1(t)];
        });
        lote.Enviar();
        Con->SetStatementObserver({});
        EXPECT_EQ(sentencias[QStringLiteral("UPDATE GVA12DE")], registrosIguales ? 1 : 1 + 4);
        EXPECT_EQ(sentencias[QStringLiteral("UPDATE GVA12 ")], 1);
        EXPECT_EQ(sentencias[QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO")], 1);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM GVA12DE WHERE ESTADO_DE = 'S' AND N_ENV_SII = "
                                       "'0012345678'"))
                      .toInt(),
                  Documentos);
        for (const int i : {1, 200, 201, Documentos}) {
            const QString n = QStringLiteral("B00003%1").arg(i, 8, 10, QLatin1Char('0'));
            EXPECT_EQ(
                Scalar(*Con, QStringLiteral("SELECT XML_COMP FROM GVA12DE WHERE N_COMP = '%1'").arg(n)).ToString(),
                QStringLiteral("<DTE>Ñuñoa %1</DTE>").arg(i));
            EXPECT_EQ(Columna(QStringLiteral("GVA12"), QStringLiteral("IMPORTE_GR"), n).toDouble(), 840 + i);
        }
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), 0);
    }
}

TEST_F(CompSIITest, AnEnvelopesWriteBackRunsTheSameStatementsWhateverItsNumberOfDocuments)
{
    // On PostgreSQL the write-back's statements take the envelope's keys and values as arrays: envelopes of two and
    // of five invoices and of receipts run statements of the same texts (nothing to rewrite or plan afresh for each
    // size), and every row is written as before.
    for (const char* tipo : {"33", "39"}) {
        const QString tdoc = QString::fromLatin1(tipo);
        const QString tcomp = tdoc == u"33" ? QStringLiteral("FAC") : QStringLiteral("BOL");
        QStringList textos[2];
        for (const int documentos : {2, 5}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(tdoc).arg(documentos).toStdString());
            Sql(QStringLiteral("DELETE FROM GVA12; DELETE FROM GVA12DE; DELETE FROM OVLN_ENVIO_EN_CURSO"));
            TComprobantes lote;
            std::vector<TEnvioEnCurso> registros;
            for (int i = 1; i <= documentos; ++i) {
                const QString n = QStringLiteral("A00004%1").arg(i, 8, 10, QLatin1Char('0'));
                Venta(i, tcomp, n, tdoc);
                auto item = Item(tcomp, n, tdoc);
                item->SetEstadoDe(QStringLiteral("P"));
                item->SetNroEnvSII(QStringLiteral("0012345678"));
                item->SetXmlTimbre(QStringLiteral("<TED>%1</TED>").arg(i));
                item->SetXmlComp(QStringLiteral("<DTE>O'Higgins \"%1\"</DTE>").arg(i));
                item->SetMontoExento(i);
                item->SetMontoGravado(840.5 + i);
                item->SetMontoIVA(159 + i);
                item->SetMontoTotal(2000 + i);
                item->SetDatosEnvio(true);
                lote.Add(std::move(item));
                TEnvioEnCurso e;
                e.TComp = tcomp;
                e.NComp = n;
                e.XmlTimbre = QStringLiteral("<TED>%1</TED>").arg(i);
                e.XmlComp = QStringLiteral("<DTE>O'Higgins \"%1\"</DTE>").arg(i);
                registros.push_back(e);
            }
            TEnviosEnCurso(*Con).Registrar(registros);
            QStringList& vistos = textos[documentos == 2 ? 0 : 1];
            Con->SetStatementObserver([&](const QString& s) { vistos << s; });
            lote.Enviar();
            Con->SetStatementObserver({});
            for (int i = 1; i <= documentos; ++i) {
                SCOPED_TRACE(i);
                const QString n = QStringLiteral("A00004%1").arg(i, 8, 10, QLatin1Char('0'));
                EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("ESTADO_DE"), n), u"S");
                EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("N_ENV_SII"), n), u"0012345678");
                EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("MO_RECHAZO"), n), QString());
                EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("XML_RES_SI"), n), QString());
                EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT FE_ENV_SII FROM GVA12DE WHERE N_COMP = '%1'").arg(n))
                              .ToDateTime(),
                          EncodeDate(2021, 2, 26));
                EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("XML_COMP"), n),
                          QStringLiteral("<DTE>O'Higgins \"%1\"</DTE>").arg(i));
                EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("XML_TIMBRE"), n),
                          QStringLiteral("<TED>%1</TED>").arg(i));
                EXPECT_EQ(Columna(QStringLiteral("GVA12"), QStringLiteral("IMPORTE_GR"), n).toDouble(), 840.5 + i);
                EXPECT_EQ(Columna(QStringLiteral("GVA12"), QStringLiteral("IMPORTE_IV"), n).toDouble(), 159 + i);
                // A receipt keeps its stored exempt amount and total.
                EXPECT_EQ(Columna(QStringLiteral("GVA12"), QStringLiteral("IMPORTE"), n).toDouble(),
                          tdoc == u"33" ? 2000 + i : 1190);
                EXPECT_EQ(Columna(QStringLiteral("GVA12"), QStringLiteral("IMPORTE_EX"), n).toDouble(),
                          tdoc == u"33" ? i : 0);
            }
            EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).toInt(), 0);
        }
        EXPECT_FALSE(textos[0].isEmpty());
        EXPECT_EQ(textos[0], textos[1]);
    }
}
