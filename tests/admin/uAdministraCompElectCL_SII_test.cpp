// The tax-authority batch on the test database, with a fake send module in place of the send road: which
// documents are sent and asked, the expired-CAF line, the receipt envelopes, rows changed after listing, the
// claim inside the send transaction, the certificate file on every path, the retries and the rejection report.
#include "admin/uAdministraCompElectCL_SII.h"
#include "admin/uAutomatizacion.h"
#include "dte/xml/uValidacionDTE.h"
#include "admin/uDTEComprobantesIMP.h"

#include "admin/uQxMails.h"
#include "../books/db/CertificadoLibros.h"

#include "data/uControlesKolvy.h"
#include "dte/model/uRevisionDocumento.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "environment/UTParamsGestion.h"
#include "environment/uInicializacion.h"
#include "foundation/UDulanException.h"
#include "foundation/uQxPaths.h"
#include "foundation/uQxStrUtils.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/net/MailTestServers.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/db/ProviderErrors.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

// What the fake send module saw.
struct Registro {
    std::vector<QStringList> Envios;     // document numbers of each enviarDTEs call
    std::vector<bool> AmbienteEnvio;     // ambienteProduccion at each send
    std::vector<QStringList> Consultas;  // document numbers of each consultarDTEsTrackIds call
    std::vector<bool> AmbienteConsulta;
    QStringList CertificadosVistos;  // certificate file at each call
    bool ArchivoCertificadoExistia = true;
    int EnviosQueFallan = 0;                // the next N sends raise
    bool FallanNoBoletas = false;           // every send of documents other than receipts raises
    bool SinEsquemas = false;               // every send raises for want of the authority's schemas
    QString Rechazo;                        // non-empty: enviarDTEs answers False with this text
    std::map<QString, QString> Respuestas;  // N_COMP -> state letter the query answers ("" = no answer)
    std::function<void()> AlCrear;          // run when a module is created
    int Creados = 0;
};

class ModuloFalso : public IModuloEnvioDTE {
public:
    explicit ModuloFalso(Registro& r) : R(r) {}
    TSistema& Sistema() override { return S; }
    bool enviarDTEs(TComprobantes& lista, QString& Error, bool) override
    {
        Anotar();
        QStringList n;
        for (TComprobante* c : lista.Comprobantes())
            n << c->NComp().trimmed();
        R.Envios.push_back(n);
        R.AmbienteEnvio.push_back(S.ambienteProduccion);
        if (R.EnviosQueFallan > 0) {
            --R.EnviosQueFallan;
            throw Exception(QStringLiteral("Falla simulada del envío"));
        }
        if (R.SinEsquemas)
            throw EEsquemasSII(QStringLiteral("No se encontraron los esquemas del SII"));
        if (R.FallanNoBoletas && !n.isEmpty() && !n.first().startsWith(u'B'))
            throw Exception(QStringLiteral("Falla simulada del envío de DTE"));
        if (!R.Rechazo.isEmpty()) {
            Error = R.Rechazo;
            return false;
        }
        for (TComprobante* c : lista.Comprobantes()) {
            c->SetNroEnvSII(QStringLiteral("4242"));
            c->SetXmlComp(QStringLiteral("<DTE/>"));
            c->SetXmlTimbre(QStringLiteral("<TED/>"));
            static_cast<TCompSII*>(c)->SetDatosEnvio(true);
        }
        return true;
    }
    bool consultarDTEsTrackIds(TComprobantes& lista) override
    {
        Anotar();
        QStringList n;
        bool alguna = false;
        for (TComprobante* c : lista.Comprobantes()) {
            const QString ncomp = c->NComp().trimmed();
            n << ncomp;
            auto* sii = static_cast<TCompSII*>(c);
            const auto it = R.Respuestas.find(ncomp);
            const QString estado = it == R.Respuestas.end() ? QStringLiteral("A") : it->second;
            sii->SetConsultaFallida(estado.isEmpty());
            if (!estado.isEmpty()) {
                alguna = true;
                sii->SetEstadoDe(estado);
                sii->SetXmlResSII(QStringLiteral("<RESP/>"));
                if (estado == u"R")
                    sii->SetMotivoRechSII(QStringLiteral("\"Montos del documento inconsistentes\""));
            }
        }
        R.Consultas.push_back(n);
        R.AmbienteConsulta.push_back(S.ambienteProduccion);
        return alguna;
    }

private:
    void Anotar()
    {
        R.CertificadosVistos << S.certFileName;
        R.ArchivoCertificadoExistia = R.ArchivoCertificadoExistia && QFile::exists(S.certFileName);
    }
    Registro& R;
    TSistema S;
};

class CertificadosFalsos : public IConsultaCertificados {
public:
    std::optional<TFilaCertificado> PrimeraFila(const QString&) override
    {
        TFilaCertificado f;
        f.cuit_envio = QStringLiteral("0011111111-1");
        f.clave = QStringLiteral("636C617665");  // "clave"
        f.certif = QByteArray("contenido del certificado");
        f.fecha_des = EncodeDate(2020, 1, 1);
        f.fecha_has = EncodeDate(2030, 1, 1);
        return f;
    }
};

class AdministraSIITest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        SetClock([] { return EncodeDateTime(2021, 3, 10, 10, 0, 0, 0); });
        ListaResultados().clear();
        Con = &Connect();
        Listado.SetConnection(Con);
        Consulta.SetConnection(Con);
        Sql(QStringLiteral("INSERT INTO GVA16 (CUIT, RAZON_SOCI, ETAPA_DE, ETAPA_BOLETA, AVISA_RECHAZOS) "
                           "VALUES ('0076543210-3', 'Comercial Prueba', 'C', 'P', 1)"));
        Sql(QStringLiteral("INSERT INTO GVA15 (ID_GVA15, IDENT_COMP, TIPO_COMP) VALUES (1, 'FAC', 'D'), "
                           "(2, 'BOL', 'D'), (3, 'NCC', 'C')"));
        Sql(QStringLiteral("INSERT INTO GVA113 (T_DOC_DTE, DESC_DTE) VALUES ('33', 'Factura electrónica'), "
                           "('39', 'Boleta electrónica'), ('52', 'Guía de despacho electrónica')"));
        // Book 1 is authorised until next year; book 2's authorisation ends today.
        Sql(QStringLiteral("INSERT INTO GVA43 (ID_GVA43, TALONARIO, FECHA_VTO) VALUES (1, 1, '20220101'), "
                           "(2, 2, '20210310'), (3, 3, '20220101')"));
        Sql(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT) VALUES "
                           "(1, 'C00001', 'Cliente Uno', '0012345678-5')"));
        M = std::make_unique<TAdministraCompElectCL_SII>(&Listado, &Memoria, &Consulta, &Resumen);
        M->SetPendiente_SII(true);
        M->SetEnviado_SII(true);
        M->SetRechazado_SII(true);
        M->SetEsDulan(false);
        M->SetFabricaModuloEnvio([this] {
            ++R.Creados;
            if (R.AlCrear)
                R.AlCrear();
            return std::make_unique<ModuloFalso>(R);
        });
        M->SetFabricaCertificado(
            [this] { return std::make_unique<TCertificadoActivo>(Certificados, QStringLiteral("ANA"), true, false); });
        M->SetDatosEmisor([] {
            TDatosEmisorDTE d;
            d.CUIT = QStringLiteral("0076543210-3");
            d.ResSII = 80.9;
            d.AmbienteProduccion = false;       // DTE: certification
            d.AmbienteProduccionBoleta = true;  // receipts: production
            return d;
        });
        M->SetEspera([this](int ms) { Esperas.push_back(ms); });
        M->SetArchivoIni(Carpeta.filePath(QStringLiteral("Ovalin.ini")));
    }

    void TearDown() override
    {
        M.reset();
        Listado.Close();
        Consulta.Close();
        Listado.SetConnection(nullptr);
        Consulta.SetConnection(nullptr);
        ResetClock();
        PgTest::TearDown();
    }

    void Sql(const QString& s) { Con->Execute(s); }

    // A sales document: id, number, state, tax type, book (1 valid, 2 expiring today).
    void Venta(int id, const QString& ncomp, const QString& estado, const QString& tipo = QStringLiteral("33"),
               int talonario = 1)
    {
        const QString tcomp = tipo == u"39" ? QStringLiteral("BOL") : QStringLiteral("FAC");
        Sql(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, IMPORTE, "
                           "TALONARIO, FECHA_INGRESO) VALUES (%1, '%2', '%3', 'C00001', '20210301', '%4', 1190, %5, "
                           "'20210301')")
                .arg(id)
                .arg(tcomp, ncomp, tipo)
                .arg(talonario));
        Sql(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, N_ENV_SII) VALUES "
                           "(%1, '%2', '%3', '%4', '%5')")
                .arg(id)
                .arg(tcomp, ncomp, estado, estado == u"S" ? QStringLiteral("777") : QString()));
    }

    // A dispatch guide to a customer.
    void Guia(int id, const QString& ncomp, const QString& estado)
    {
        Sql(QStringLiteral("INSERT INTO STA14 (ID_STA14, TCOMP_IN_S, NCOMP_IN_S, T_COMP, N_COMP, T_DOC_DTE, TALONARIO, "
                           "FECHA_MOV, COD_PRO_CL, IMPORTE_TO, IMP_IVA) VALUES (%1, 'RE', '%2', 'REM', '%3', '52', 3, "
                           "'20210301', 'C00001', 100, 19)")
                .arg(id)
                .arg(ncomp.right(8), ncomp));
        Sql(QStringLiteral("INSERT INTO STA14DE (ID_STA14DE, T_COMP, N_COMP, TCOMP_IN_S, NCOMP_IN_S, ESTADO_DE, "
                           "N_ENV_SII) VALUES (%1, 'REM', '%2', 'RE', '%3', '%4', '777')")
                .arg(id)
                .arg(ncomp, ncomp.right(8), estado));
    }

    QString Estado(const QString& tabla, const QString& ncomp)
    {
        return Scalar(*Con, QStringLiteral("SELECT ESTADO_DE FROM %1 WHERE N_COMP = '%2'").arg(tabla, ncomp))
            .ToString()
            .trimmed();
    }

    // Unselects the memory row of a document.
    void Deseleccionar(const QString& ncomp)
    {
        ASSERT_TRUE(Memoria.Locate(QStringLiteral("N_COMP"), Variant(ncomp))) << ncomp.toStdString();
        Memoria.Edit();
        Memoria.FieldByName(QStringLiteral("SELECCIONADO"))->SetAsBoolean(false);
        Memoria.Post();
    }

    // Every certificate file the run handed out is gone.
    void SinCertificados()
    {
        ASSERT_FALSE(R.CertificadosVistos.isEmpty());
        for (const QString& f : R.CertificadosVistos) {
            EXPECT_FALSE(f.isEmpty());
            EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
        }
    }

    db::Connection* Con = nullptr;
    TCustomADODataSet Listado;
    TCustomADODataSet Consulta;
    TCustomMemDataJw Memoria;
    TResumenDTE Resumen;
    CertificadosFalsos Certificados;
    Registro R;
    std::vector<int> Esperas;
    QTemporaryDir Carpeta;
    std::unique_ptr<TAdministraCompElectCL_SII> M;
};

TEST_F(AdministraSIITest, SendsPendingAndRejectedAsksSentAndIgnoresUnselected)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    Venta(2, QStringLiteral("A0001000000002"), QStringLiteral("R"));
    Venta(3, QStringLiteral("A0001000000003"), QStringLiteral("S"));
    Venta(4, QStringLiteral("A0001000000004"), QStringLiteral("P"));
    Venta(5, QStringLiteral("A0001000000005"), QStringLiteral("A"));  // not listed
    Guia(6, QStringLiteral("R0001000000006"), QStringLiteral("P"));
    M->ConsultarComprobantes();
    ASSERT_EQ(Memoria.RecordCount(), 5);
    // Dispatch ids are negative: the guide is walked first.
    Deseleccionar(QStringLiteral("A0001000000004"));

    M->EnviarRecibir(false, 0);

    ASSERT_EQ(R.Envios.size(), 1u);  // no receipts: no receipt envelope
    EXPECT_EQ(R.Envios[0], (QStringList{QStringLiteral("R0001000000006"), QStringLiteral("A0001000000001"),
                                        QStringLiteral("A0001000000002")}));
    ASSERT_EQ(R.Consultas.size(), 1u);
    EXPECT_EQ(R.Consultas[0], QStringList{QStringLiteral("A0001000000003")});
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000001")), QStringLiteral("S"));
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000002")), QStringLiteral("S"));
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000003")), QStringLiteral("A"));
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000004")), QStringLiteral("P"));
    EXPECT_EQ(Estado(QStringLiteral("STA14DE"), QStringLiteral("R0001000000006")), QStringLiteral("S"));
    EXPECT_EQ(Resumen.EnviadosSII(), 3);
    EXPECT_EQ(Resumen.AprobadosSII(), 1);
    EXPECT_TRUE(M->AvisaRechazados());
    EXPECT_TRUE(
        ListaResultados().contains(QStringLiteral("33 - Factura electrónica - A0001000000003 - Estado: Aceptado")))
        << ListaResultados().join(u'\n').toStdString();
    SinCertificados();
    EXPECT_TRUE(R.ArchivoCertificadoExistia);
}

// A stored password that does not open the certificate: the run says so once, with where to correct it, and signs,
// sends and asks nothing; the documents stay as they were.
TEST_F(AdministraSIITest, AStoredPasswordThatDoesNotOpenTheCertificateIsSaidOnceAndNothingIsSigned)
{
    // The fixtures' certificate with the password the test gives.
    struct CertificadoReal : CertificadoLibros {
        std::optional<TFilaCertificado> PrimeraFila(const QString& Usuario) override
        {
            std::optional<TFilaCertificado> f = CertificadoLibros::PrimeraFila(Usuario);
            if (f)
                f->clave = StrToHex(Clave);
            return f;
        }
        QString Clave;
    } real;
    M->SetFabricaCertificado(
        [&real] { return std::make_unique<TCertificadoActivo>(real, QStringLiteral("ANA"), true, false); });
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    Venta(2, QStringLiteral("A0001000000002"), QStringLiteral("S"));

    real.Clave = QStringLiteral("clave-equivocada");
    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);
    EXPECT_EQ(ListaResultados(), QStringList{TextoClaveCertificadoNoAbre(QStringLiteral("12345678-5"))});
    EXPECT_TRUE(ListaResultados().first().contains(QStringLiteral("\"Admin. certificados\"")));
    EXPECT_TRUE(R.Envios.empty());
    EXPECT_TRUE(R.Consultas.empty());
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000001")), QStringLiteral("P"));
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000002")), QStringLiteral("S"));

    // The right password: the same run sends and asks.
    real.Clave = QStringLiteral("prueba-1234");
    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);
    EXPECT_FALSE(ListaResultados().contains(TextoClaveCertificadoNoAbre(QStringLiteral("12345678-5"))));
    EXPECT_EQ(R.Envios.size(), 1u);
    EXPECT_EQ(R.Consultas.size(), 1u);
    SinCertificados();
}

// The company's own RUT is checked as any RUT when the run starts: a wrong check digit is said as such, with the one
// it should have, before anything is signed or sent; the documents stay as they were.
TEST(FallaRutEmpresa, AValidRutPassesABadOneIsSaidWithWhatToDo)
{
    for (const char* valido : {"76354771-K", "76354771-k", "76.354.771-K", "0076543210-3", " 76543210-3 "})
        EXPECT_TRUE(FallaRutEmpresa(QString::fromLatin1(valido)).isEmpty()) << valido;
    EXPECT_EQ(FallaRutEmpresa(QStringLiteral("76354771-5")),
              QStringLiteral("No se envió al SII: el RUT de la empresa, 76354771-5, no es válido: su dígito "
                             "verificador debería ser K. Corríjalo en los datos de la empresa y ejecute de nuevo; los "
                             "documentos siguen pendientes."));
    for (const char* malo : {"", "76354771", "7635477-1K", "abc-1", "76354771-KK"}) {
        const QString falla = FallaRutEmpresa(QString::fromLatin1(malo));
        EXPECT_TRUE(FallaDeLaCorridaSII(falla)) << malo << " " << falla.toStdString();
        EXPECT_FALSE(falla.contains(u'\n'));
    }
}

TEST_F(AdministraSIITest, ACompanyRutWithAWrongCheckDigitSendsNothing)
{
    M->SetDatosEmisor([] {
        TDatosEmisorDTE d;
        d.CUIT = QStringLiteral("76543210-4");
        return d;
    });
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);
    ASSERT_EQ(ListaResultados().size(), 1) << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(ListaResultados().first(), FallaRutEmpresa(QStringLiteral("76543210-4")));
    EXPECT_TRUE(ListaResultados().first().contains(QStringLiteral("debería ser 3")));
    EXPECT_TRUE(R.Envios.empty());
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000001")), QStringLiteral("P"));
}

// With only sent documents to follow, the authority is not asked their state under the bad RUT either.
TEST_F(AdministraSIITest, ACompanyRutWithAWrongCheckDigitAsksNoState)
{
    M->SetDatosEmisor([] {
        TDatosEmisorDTE d;
        d.CUIT = QStringLiteral("76543210-4");
        return d;
    });
    Venta(1, QStringLiteral("A0001000000002"), QStringLiteral("S"));
    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);
    EXPECT_EQ(ListaResultados(), QStringList{FallaRutEmpresa(QStringLiteral("76543210-4"))});
    EXPECT_TRUE(R.Consultas.empty());
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000002")), QStringLiteral("S"));
}

TEST_F(AdministraSIITest, ExpiredAuthorisationHoldsBackPendingButNotSent)
{
    // Held back: a pending document of an expired CAF, and one of an expired book with no CAF of its own (the cause
    // named is the missing CAF).
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"), QStringLiteral("33"), 2);
    Sql(QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = 9 WHERE N_COMP = 'A0001000000001'"));
    Venta(2, QStringLiteral("A0001000000002"), QStringLiteral("S"), QStringLiteral("33"), 2);
    Venta(3, QStringLiteral("A0001000000003"), QStringLiteral("P"), QStringLiteral("33"), 2);
    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);

    for (const QStringList& e : R.Envios) {
        EXPECT_FALSE(e.contains(QStringLiteral("A0001000000001")));
        EXPECT_FALSE(e.contains(QStringLiteral("A0001000000003")));
    }
    ASSERT_EQ(R.Consultas.size(), 1u);
    EXPECT_EQ(R.Consultas[0], QStringList{QStringLiteral("A0001000000002")});
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000001")), QStringLiteral("P"));
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000003")), QStringLiteral("P"));
    for (const QString& linea :
         {QStringLiteral("33 - Factura electrónica - A0001000000001 - Estado: El DTE tiene asociado un CAF vencido."),
          QStringLiteral("33 - Factura electrónica - A0001000000003 - Estado: El DTE no tiene asociado un CAF. Cargue "
                         "la autorización de folios (CAF) en su talonario y vuelva a enviarlo.")}) {
        EXPECT_TRUE(ListaResultados().contains(linea)) << ListaResultados().join(u'\n').toStdString();
        // A document held back is one the run did not send: the run does not end as one that sent everything.
        EXPECT_TRUE(LineaCAFNoVigente(linea) && NoQuedoEnviado(linea)) << linea.toStdString();
    }
    // Each is a failure of the run, and one failure line of the log.
    QStringList fallas;
    for (QDirIterator it(qEnvironmentVariable("OVLN_ROOT"), {QStringLiteral("*.log")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            fallas +=
                QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n")).filter(QStringLiteral("| #FALLA |"));
    }
    for (const char* ncomp : {"A0001000000001", "A0001000000003"})
        EXPECT_EQ(fallas.filter(QLatin1String(ncomp)).size(), 1) << ncomp << "\n" << fallas.join(u'\n').toStdString();
    for (const QString& linea : ListaResultados()) {
        if (!linea.contains(QStringLiteral("A0001000000001")) && !linea.contains(QStringLiteral("A0001000000003"))) {
            EXPECT_FALSE(LineaCAFNoVigente(linea)) << linea.toStdString();
        }
    }
}

TEST_F(AdministraSIITest, ReceiptsTravelInEnvelopesOfFiveHundredAndAreAskedInTheirEnvironment)
{
    // 1,001 receipts to send, one invoice to send, one receipt and one invoice to ask.
    QStringList filas12, filasDE;
    for (int i = 1; i <= 1001; ++i) {
        const QString n = QStringLiteral("B%1").arg(i, 13, 10, QLatin1Char('0'));
        filas12 << QStringLiteral("(%1, 'BOL', '%2', 'C00001', '20210301', '39', 1000, 1, '20210301')").arg(i).arg(n);
        filasDE << QStringLiteral("(%1, 'BOL', '%2', 'P')").arg(i).arg(n);
    }
    Sql(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, IMPORTE, "
                       "TALONARIO, FECHA_INGRESO) VALUES ") +
        filas12.join(u','));
    Sql(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE) VALUES ") + filasDE.join(u','));
    Venta(2001, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    Venta(2002, QStringLiteral("B0000000009999"), QStringLiteral("S"), QStringLiteral("39"));
    Venta(2003, QStringLiteral("A0001000000003"), QStringLiteral("S"));
    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);

    ASSERT_EQ(R.Envios.size(), 4u);
    EXPECT_EQ(R.Envios[0], QStringList{QStringLiteral("A0001000000001")});
    EXPECT_EQ(R.Envios[1].size(), 500);
    EXPECT_EQ(R.Envios[2].size(), 500);
    EXPECT_EQ(R.Envios[3].size(), 1);
    EXPECT_EQ(R.AmbienteEnvio, (std::vector<bool>{false, true, true, true}));
    ASSERT_EQ(R.Consultas.size(), 2u);
    EXPECT_EQ(R.Consultas[0], QStringList{QStringLiteral("A0001000000003")});
    EXPECT_EQ(R.Consultas[1], QStringList{QStringLiteral("B0000000009999")});
    // Receipts are asked in the receipt environment, not the DTE one.
    EXPECT_EQ(R.AmbienteConsulta, (std::vector<bool>{false, true}));
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT COUNT(*) FROM GVA12DE WHERE ESTADO_DE = 'S'")).ToInt(), 1002);
}

TEST_F(AdministraSIITest, RowChangedAfterListingIsNotSentAgain)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    Venta(2, QStringLiteral("A0001000000002"), QStringLiteral("P"));
    M->ConsultarComprobantes();
    // Another process sent document 1 after the list was shown.
    Connect().Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'S' WHERE N_COMP = 'A0001000000001'"));
    M->EnviarRecibir(false, 0);

    ASSERT_FALSE(R.Envios.empty());
    EXPECT_EQ(R.Envios[0], QStringList{QStringLiteral("A0001000000002")});
    EXPECT_TRUE(R.Consultas.empty() || !R.Consultas[0].contains(QStringLiteral("A0001000000001")));
}

TEST_F(AdministraSIITest, DocumentTakenByAnotherProcessBeforeTheSendIsLeftOut)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    Venta(2, QStringLiteral("A0001000000002"), QStringLiteral("P"));
    M->ConsultarComprobantes();
    // The items are already built when the send module is created: the change lands between the listing's
    // check and the send, and only the claim inside the send transaction sees it.
    db::Connection& otra = Connect();
    R.AlCrear = [&] {
        if (R.Creados == 1)
            otra.Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'S', N_ENV_SII = '99' "
                                        "WHERE N_COMP = 'A0001000000002'"));
    };
    M->EnviarRecibir(false, 0);

    ASSERT_FALSE(R.Envios.empty());
    EXPECT_EQ(R.Envios[0], QStringList{QStringLiteral("A0001000000001")});
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT N_ENV_SII FROM GVA12DE WHERE N_COMP = 'A0001000000002'"))
                  .ToString()
                  .trimmed(),
              QStringLiteral("99"));
}

// Another run of the company holds a document (its send's transaction) longer than a command time-out: the claim
// (read with no time-out) waits for it instead of failing the run, then finds it taken and leaves it out.
TEST_F(AdministraSIITest, ADocumentAnotherRunHoldsIsWaitedForBeyondTheCommandTimeOut)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    Venta(2, QStringLiteral("A0001000000002"), QStringLiteral("P"));
    M->ConsultarComprobantes();
    Consulta.SetCommandTimeout(1);
    db::Connection& otra = Connect();
    std::thread suelta;
    R.AlCrear = [&] {
        if (R.Creados != 1)
            return;
        otra.BeginTrans();
        otra.Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'S', N_ENV_SII = '99' "
                                    "WHERE N_COMP = 'A0001000000002'"));
        // Held for longer than the claim's time-out, then committed as the other run's send would.
        suelta = std::thread([&otra] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            otra.CommitTrans();
        });
    };
    M->EnviarRecibir(false, 0);
    if (suelta.joinable())
        suelta.join();

    ASSERT_FALSE(R.Envios.empty()) << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(R.Envios[0], QStringList{QStringLiteral("A0001000000001")});
    EXPECT_FALSE(ListaResultados().join(u'\n').contains(QStringLiteral("Timeout")))
        << ListaResultados().join(u'\n').toStdString();
    // One attempt: a claim that gave up at the time-out fails the attempt, and the run's next one (after its wait)
    // would find the document free.
    EXPECT_TRUE(Esperas.empty()) << Esperas.size();
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000002")), QStringLiteral("S"));
}

TEST_F(AdministraSIITest, FailingSendModuleRetriesThenReportsAndRemovesTheCertificate)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    M->ConsultarComprobantes();

    struct Caso {
        int Fallas;
        size_t Intentos;
        std::vector<int> Esperas;
        bool Reportada;
    };
    const Caso casos[] = {{1, 2, {1000}, false}, {2, 3, {1000, 1000}, false}, {3, 3, {1000, 1000}, true}};
    for (const Caso& c : casos) {
        R = Registro();
        Esperas.clear();
        R.EnviosQueFallan = c.Fallas;
        EXPECT_NO_THROW(M->EnviarRecibir(false, 0)) << c.Fallas;
        EXPECT_EQ(R.Envios.size(), c.Intentos) << c.Fallas;
        EXPECT_EQ(Esperas, c.Esperas) << c.Fallas;
        const bool reportada = ListaResultados().contains(
            QStringLiteral("No se pudo completar el envío y la recepción con el SII: Falla simulada del envío"));
        EXPECT_EQ(reportada, c.Reportada) << ListaResultados().join(u'\n').toStdString();
        EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000001")),
                  c.Reportada ? QStringLiteral("P") : QStringLiteral("S"));
        SinCertificados();
        if (!c.Reportada)
            Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P' WHERE N_COMP = 'A0001000000001'"));
    }
}

TEST_F(AdministraSIITest, AFailedDteUploadHoldsBackNeitherTheReceiptsNorTheStateQueries)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    Venta(2, QStringLiteral("B0000000000002"), QStringLiteral("P"), QStringLiteral("39"));
    Venta(3, QStringLiteral("A0001000000003"), QStringLiteral("S"));
    M->ConsultarComprobantes();
    R.FallanNoBoletas = true;
    EXPECT_NO_THROW(M->EnviarRecibir(false, 0));
    // The receipt went out once and the sent invoice was asked, although every invoice upload failed.
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("B0000000000002")), QStringLiteral("S"));
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000003")), QStringLiteral("A"));
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000001")), QStringLiteral("P"));
    int subidasBoleta = 0;
    for (const QStringList& e : R.Envios)
        subidasBoleta += e.contains(QStringLiteral("B0000000000002")) ? 1 : 0;
    EXPECT_EQ(subidasBoleta, 1);
    EXPECT_FALSE(R.Consultas.empty());
    EXPECT_TRUE(ListaResultados().contains(
        QStringLiteral("No se pudo completar el envío y la recepción con el SII: Falla simulada del envío de DTE")))
        << ListaResultados().join(u'\n').toStdString();
}

// A rejection the run learns is a failure of that run, its line with the authority's reason and what to do; the run
// (its retries included) does not upload the document again unchanged. The next run sends it once, as the other
// rejected documents.
TEST_F(AdministraSIITest, ARejectionTheRunLearnsIsItsFailureAndIsNotUploadedAgainByIt)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    Venta(3, QStringLiteral("A0001000000003"), QStringLiteral("S"));
    R.Respuestas[QStringLiteral("A0001000000003")] = QStringLiteral("R");
    R.FallanNoBoletas = true;  // every attempt of the run fails and is retried, the list read again
    M->ConsultarComprobantes();
    EXPECT_NO_THROW(M->EnviarRecibir(true, 0));
    const auto subidas = [this] {
        int n = 0;
        for (const QStringList& e : R.Envios)
            n += e.contains(QStringLiteral("A0001000000003")) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(R.Envios.size(), 3u);
    EXPECT_EQ(subidas(), 0);
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000003")), QStringLiteral("R"));
    const QStringList lineas = ListaResultados().filter(QStringLiteral("A0001000000003"));
    ASSERT_EQ(lineas.size(), 1) << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(lineas.front(), QStringLiteral("33 - Factura electrónica - A0001000000003 - ") +
                                  EstadoRechazadoSII(QStringLiteral("\"Montos del documento inconsistentes\"")));
    EXPECT_TRUE(lineas.front().contains(QStringLiteral("(motivo: Montos del documento inconsistentes)")));
    EXPECT_EQ(Resumen.RechazadosSII(), 1);

    R.FallanNoBoletas = false;
    EXPECT_NO_THROW(M->EnviarRecibir(true, 0));
    EXPECT_EQ(subidas(), 1);
}

// "Never sent" is one rule for the books and the send run: a document the books wait for as never sent
// (SQLEstadoSinEnviar) is one the send run lists as pending and sends, whatever its state column holds (no state, a
// blank one, "P"); an annulled one neither waits nor goes.
TEST_F(AdministraSIITest, WhatTheBooksWaitForAsNeverSentIsWhatTheRunSends)
{
    const struct {
        const char* NComp;
        const char* Estado;  // nullptr: no state
        bool Anulado;
    } casos[] = {
        {"A0001000000001", nullptr, false}, {"A0001000000002", "", false},  {"A0001000000003", " ", false},
        {"A0001000000004", "P", false},     {"A0001000000005", "S", false}, {"A0001000000006", "A", false},
        {"A0001000000007", nullptr, true},
    };
    // An installation whose state column admits no state.
    Sql(QStringLiteral("ALTER TABLE GVA12DE ALTER COLUMN ESTADO_DE DROP NOT NULL"));
    int id = 0;
    for (const auto& c : casos) {
        Venta(++id, QString::fromLatin1(c.NComp), QStringLiteral("P"));
        Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = %1 WHERE N_COMP = '%2'")
                .arg(c.Estado ? db::SqlQuoted(QString::fromLatin1(c.Estado)) : QStringLiteral("NULL"),
                     QString::fromLatin1(c.NComp)));
        if (c.Anulado)
            Sql(QStringLiteral("UPDATE GVA12 SET ESTADO = 'ANU' WHERE N_COMP = '%1'")
                    .arg(QString::fromLatin1(c.NComp)));
    }
    Sql(QStringLiteral("UPDATE GVA12 SET DOC_ELECTR = 1"));
    // What the books wait for as never sent (their rule, on the run's own rows: electronic and not annulled).
    QStringList esperan;
    for (auto rs = Con->OpenRecordset(
             QStringLiteral("SELECT GVA12.N_COMP FROM GVA12 JOIN GVA12DE ON GVA12.T_COMP = "
                            "GVA12DE.T_COMP AND GVA12.N_COMP = GVA12DE.N_COMP WHERE "
                            "GVA12.DOC_ELECTR = 1 AND ISNULL(GVA12.ESTADO, '') <> 'ANU' AND ") +
             SQLEstadoSinEnviar(QStringLiteral("GVA12DE.ESTADO_DE")) + QStringLiteral(" ORDER BY GVA12.N_COMP"));
         !rs->Eof(); rs->MoveNext())
        esperan << rs->Fields(0).Value().ToString().trimmed();
    EXPECT_EQ(esperan, (QStringList{QStringLiteral("A0001000000001"), QStringLiteral("A0001000000002"),
                                    QStringLiteral("A0001000000003"), QStringLiteral("A0001000000004")}));

    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);
    ASSERT_EQ(R.Envios.size(), 1u);
    QStringList enviados = R.Envios[0];
    enviados.sort();
    EXPECT_EQ(enviados, esperan);
    for (const QString& n : esperan)
        EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), n), QStringLiteral("S")) << n.toStdString();
    EXPECT_TRUE(
        Scalar(*Con, QStringLiteral("SELECT ESTADO_DE FROM GVA12DE WHERE N_COMP = 'A0001000000007'")).IsClear());
}

// Missing schemas stop the sending at once (no retry finds them) but not the state queries of the run, and the result
// says that nothing was sent rather than that the run failed.
TEST_F(AdministraSIITest, MissingSchemasStopTheSendingButNotTheStateQueries)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    Venta(3, QStringLiteral("A0001000000003"), QStringLiteral("S"));
    M->ConsultarComprobantes();
    R.SinEsquemas = true;
    EXPECT_NO_THROW(M->EnviarRecibir(false, 0));
    EXPECT_EQ(R.Envios.size(), 1u);
    EXPECT_TRUE(Esperas.empty());
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000001")), QStringLiteral("P"));
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000003")), QStringLiteral("A"));
    EXPECT_TRUE(
        ListaResultados().contains(QStringLiteral("No se envió al SII: No se encontraron los esquemas del SII")))
        << ListaResultados().join(u'\n').toStdString();
    EXPECT_TRUE(ListaResultados().filter(QStringLiteral("No se pudo completar")).isEmpty())
        << ListaResultados().join(u'\n').toStdString();
    SinCertificados();
}

TEST_F(AdministraSIITest, RefusedEnvelopeGivesItsErrorAndChangesNoState)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    M->ConsultarComprobantes();
    R.Rechazo = QStringLiteral("El SII rechazó el envío");
    M->EnviarRecibir(false, 0);
    EXPECT_EQ(ListaResultados(), QStringList{QStringLiteral("El SII rechazó el envío")});
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000001")), QStringLiteral("P"));
    EXPECT_FALSE(M->AvisaRechazados());
    SinCertificados();
}

TEST_F(AdministraSIITest, UnansweredQueryShowsNoAnswerAndKeepsTheState)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("S"));
    Venta(2, QStringLiteral("A0001000000002"), QStringLiteral("S"));
    R.Respuestas[QStringLiteral("A0001000000001")] = QStringLiteral("R");
    R.Respuestas[QStringLiteral("A0001000000002")] = QString();
    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000001")), QStringLiteral("R"));
    EXPECT_EQ(Estado(QStringLiteral("GVA12DE"), QStringLiteral("A0001000000002")), QStringLiteral("S"));
    EXPECT_TRUE(ListaResultados().contains(QStringLiteral(
        "33 - Factura electrónica - A0001000000002 - Estado: No se ha obtenido respuesta del SII, por favor intente "
        "luego")))
        << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(Resumen.RechazadosSII(), 1);
    EXPECT_EQ(Resumen.SinCambiosSII(), 1);
}

// --- Rejection report ------------------------------------------------------------------------------------------------

TEST_F(AdministraSIITest, RejectionReportAtMostEvery180Minutes)
{
    // Three rejected sales documents and three rejected dispatch guides.
    for (int i = 1; i <= 3; ++i) {
        Venta(i, QStringLiteral("A000100000000%1").arg(i), QStringLiteral("S"));
        R.Respuestas[QStringLiteral("A000100000000%1").arg(i)] = QStringLiteral("R");
        Guia(10 + i, QStringLiteral("R000100000000%1").arg(i), QStringLiteral("R"));
    }
    Sql(QStringLiteral("UPDATE STA14DE SET XML_RES_SI = NULL"));
    std::vector<TAvisoRechazos> avisos;
    M->SetEnviarAviso([&](const TAvisoRechazos& a) {
        avisos.push_back(a);
        return true;
    });
    M->ConsultarComprobantes();
    R.Rechazo = QStringLiteral("sin envío");  // the guides in "R" are not resent here
    M->EnviarRecibir(false, 0);
    ASSERT_TRUE(M->AvisaRechazados());

    M->AvisarRechazos();
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Cantidad, 6);
    EXPECT_EQ(avisos[0].Asunto, QStringLiteral("Ref.: DTES RECHAZADOS POR EL SII"));
    EXPECT_TRUE(avisos[0].Cuerpo.startsWith(QStringLiteral("Razón social: Comercial Prueba\rNro. de Llave: ")));
    EXPECT_TRUE(avisos[0].Cuerpo.contains(QStringLiteral("\rCantidad de DTEs rechazados: 6\r")));
    EXPECT_TRUE(avisos[0].Cuerpo.contains(QStringLiteral("TIPO: REM   NÚMERO: R0001000000001")));
    EXPECT_FALSE(avisos[0].Cuerpo.contains(u'\n'));
    // The running program named, its own log attached.
    EXPECT_TRUE(avisos[0].Cuerpo.contains(QStringLiteral("\rEjecutable: ") + NombrePrograma() + u'\r'));
    EXPECT_TRUE(avisos[0].Adjunto.endsWith(QStringLiteral("/Logs/") + NombrePrograma() + QStringLiteral(".log")));

    const TDateTime hora = EncodeDateTime(2021, 3, 10, 10, 0, 0, 0);
    SetClock([hora] { return hora + 179.0 / 1440.0; });
    M->AvisarRechazos();
    EXPECT_EQ(avisos.size(), 1u);
    SetClock([hora] { return hora + 180.0 / 1440.0; });
    M->AvisarRechazos();
    EXPECT_EQ(avisos.size(), 2u);
}

TEST_F(AdministraSIITest, RejectionReportNotSentOrStampedWhenSwitchedOffOrMailerFails)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("S"));
    R.Respuestas[QStringLiteral("A0001000000001")] = QStringLiteral("R");
    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);
    const QString ini = Carpeta.filePath(QStringLiteral("Ovalin.ini"));
    int llamadas = 0;

    Sql(QStringLiteral("UPDATE GVA16 SET AVISA_RECHAZOS = 0"));
    M->SetEnviarAviso([&](const TAvisoRechazos&) { return ++llamadas > 0; });
    M->AvisarRechazos();
    EXPECT_EQ(llamadas, 0);
    EXPECT_FALSE(QFile::exists(ini));

    Sql(QStringLiteral("UPDATE GVA16 SET AVISA_RECHAZOS = 1"));
    M->SetEnviarAviso([&](const TAvisoRechazos&) -> bool {
        ++llamadas;
        throw Exception(QStringLiteral("servidor de correo caído"));
    });
    EXPECT_NO_THROW(M->AvisarRechazos());
    EXPECT_EQ(llamadas, 1);
    EXPECT_TRUE(
        TIniFile(ini).ReadString(QStringLiteral("FECHA_ULITMO_MAIL"), QStringLiteral("FECHA_HORA"), {}).isEmpty());

    // An unreadable stamp does not stop the report.
    TIniFile(ini).WriteString(QStringLiteral("FECHA_ULITMO_MAIL"), QStringLiteral("FECHA_HORA"),
                              QStringLiteral("no es una fecha"));
    M->SetEnviarAviso([&](const TAvisoRechazos&) { return ++llamadas > 0; });
    EXPECT_NO_THROW(M->AvisarRechazos());
    EXPECT_EQ(llamadas, 2);
    EXPECT_NE(TIniFile(ini).ReadString(QStringLiteral("FECHA_ULITMO_MAIL"), QStringLiteral("FECHA_HORA"), {}),
              QStringLiteral("no es una fecha"));
}

// The report's time is written before the report leaves: a run stopped right after the mail left (the time kept)
// does not mail it again within the 180 minutes. The report leaves under the lock that keeps another run of the
// installation out of it, and the lock is gone once it is done.
TEST_F(AdministraSIITest, RejectionReportIsStampedBeforeItLeaves)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("S"));
    R.Respuestas[QStringLiteral("A0001000000001")] = QStringLiteral("R");
    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);
    const QString ini = Carpeta.filePath(QStringLiteral("Ovalin.ini"));
    QString alSalir;
    bool tomado = false;
    int llamadas = 0;
    M->SetEnviarAviso([&](const TAvisoRechazos&) {
        alSalir = TIniFile(ini).ReadString(QStringLiteral("FECHA_ULITMO_MAIL"), QStringLiteral("FECHA_HORA"), {});
        QLockFile otraCorrida(ini + QStringLiteral(".lock"));
        tomado = !otraCorrida.tryLock(0);
        return ++llamadas > 0;
    });
    M->AvisarRechazos();
    EXPECT_EQ(llamadas, 1);
    EXPECT_FALSE(alSalir.isEmpty());
    EXPECT_TRUE(tomado);
    EXPECT_FALSE(QFile::exists(ini + QStringLiteral(".lock")));
    M->AvisarRechazos();
    EXPECT_EQ(llamadas, 1);
}

TEST_F(AdministraSIITest, NoReportAfterARunThatAskedNothing)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);
    EXPECT_FALSE(M->AvisaRechazados());
    int llamadas = 0;
    M->SetEnviarAviso([&](const TAvisoRechazos&) { return ++llamadas > 0; });
    M->AvisarRechazos();
    EXPECT_EQ(llamadas, 0);
}

// --- The rejection report through the SMTP server -------------------------------------------------------------------

class AvisoRechazosCorreoTest : public AdministraSIITest {
protected:
    void SetUp() override
    {
        AdministraSIITest::SetUp();
        if (HasFatalFailure())
            return;
        if (!mailtest::Info().Available)
            GTEST_FAIL() << mailtest::Info().Problem.toStdString();
        ::setenv("OVLN_CORREO_CA", mailtest::Info().Get(QStringLiteral("MAIL_CA")).toLocal8Bit().constData(), 1);
        Sql(QStringLiteral("UPDATE GVA16 SET SERV_SMTP = '127.0.0.1', PTO_SMTP = %1, USU_MAIL = 'prueba', CLAVE_MAIL = "
                           "'%2', AUTEN_SMTP = 1, SSL_SMTP = 1, ORI_MAIL = 'dte@example.com'")
                .arg(mailtest::Info().Port(QStringLiteral("SMTP_PORT")))
                .arg(StrToHex(mailtest::Info().Get(QStringLiteral("SMTP_PASSWORD")))));
        Alias = std::make_unique<TCB4DataBaseJW>();
        Alias->SetDatabaseName(QStringLiteral("dbAviso"));
        Alias->SetConnectionString(Odbc());
        Alias->SetConnected(true);
        // The program's log, which the report attaches.
        const QString logs = TQxPaths::ApplicationData_Zelvo(QStringLiteral("Logs"));
        QDir().mkpath(logs);
        QFile log(QDir(logs).filePath(NombrePrograma() + QStringLiteral(".log")));
        if (!log.exists() && log.open(QIODevice::WriteOnly))
            log.write("log de prueba\n");
    }
    void TearDown() override
    {
        ::unsetenv("OVLN_CORREO_CA");
        Params.reset();
        Alias.reset();
        AdministraSIITest::TearDown();
    }
    // The report is mailed with the company's settings as they are now.
    void Casilla(const QString& casilla)
    {
        M->SetEnviarAviso([this, casilla](const TAvisoRechazos& a) {
            Params = std::make_unique<TParamsGestion>(QStringLiteral("dbAviso"));
            return EnviarAvisoRechazosPorCorreo(a, *Params, casilla);
        });
    }
    QString Sello()
    {
        return TIniFile(Carpeta.filePath(QStringLiteral("Ovalin.ini")))
            .ReadString(QStringLiteral("FECHA_ULITMO_MAIL"), QStringLiteral("FECHA_HORA"), {});
    }

    std::unique_ptr<TCB4DataBaseJW> Alias;
    std::unique_ptr<TParamsGestion> Params;
};

TEST_F(AvisoRechazosCorreoTest, ReachesTheSupportMailboxOnceWithin180MinutesWithTheLogAttached)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("S"));
    R.Respuestas[QStringLiteral("A0001000000001")] = QStringLiteral("R");
    M->ConsultarComprobantes();
    M->EnviarRecibir(false, 0);
    const QString soporte = mailtest::UniqueAddress(QStringLiteral("soporte"));

    // No support mailbox: nothing is sent and nothing stamped.
    Casilla(QString());
    M->AvisarRechazos();
    EXPECT_TRUE(Sello().isEmpty());

    // A server that cannot be reached: no stamp, so the next run tries again.
    Sql(QStringLiteral("UPDATE GVA16 SET PTO_SMTP = 1"));
    Casilla(soporte);
    M->AvisarRechazos();
    EXPECT_TRUE(Sello().isEmpty());
    EXPECT_TRUE(mailtest::Received(soporte).isEmpty());

    Sql(QStringLiteral("UPDATE GVA16 SET PTO_SMTP = %1").arg(mailtest::Info().Port(QStringLiteral("SMTP_PORT"))));
    const TDateTime hora = EncodeDateTime(2021, 3, 10, 10, 0, 0, 0);
    for (int minutos : {0, 90, 179}) {
        SetClock([=] { return hora + minutos / 1440.0; });
        M->AvisarRechazos();
    }
    const QList<QJsonObject> recibidos = mailtest::Received(soporte);
    ASSERT_EQ(recibidos.size(), 1);
    EXPECT_FALSE(Sello().isEmpty());
    EXPECT_TRUE(recibidos[0].value(QStringLiteral("tls")).toBool());
    EXPECT_TRUE(recibidos[0].value(QStringLiteral("auth")).toBool());
    EXPECT_EQ(recibidos[0].value(QStringLiteral("from")).toString(), QStringLiteral("dte@example.com"));
    const net::MailStructure m = net::DescribeMessage(mailtest::MessageOf(recibidos[0]));
    EXPECT_EQ(m.Subject, QStringLiteral("Ref.: DTES RECHAZADOS POR EL SII"));
    EXPECT_EQ(m.ContentType, QStringLiteral("multipart/mixed"));
    ASSERT_EQ(m.Parts.size(), 2);
    EXPECT_TRUE(QString::fromUtf8(m.Parts[0].Content).contains(QStringLiteral("Razón social: Comercial Prueba\r\n")));
    EXPECT_TRUE(QString::fromUtf8(m.Parts[0].Content).contains(QStringLiteral("Cantidad de DTEs rechazados: 1\r\n")));
    EXPECT_EQ(m.Parts[1].FileName, NombrePrograma() + QStringLiteral(".log"));
    EXPECT_FALSE(m.Parts[1].Content.isEmpty());

    SetClock([=] { return hora + 180.0 / 1440.0; });
    M->AvisarRechazos();
    EXPECT_EQ(mailtest::Received(soporte).size(), 2);
}

TEST_F(AvisoRechazosCorreoTest, TheLogIsFoundWhateverItsCaseAndAMissingLogStopsNoReport)
{
    QTemporaryDir logs;
    QFile log(logs.filePath(QStringLiteral("ovalin.log")));  // the program's log is named after the program
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("linea del log\n");
    log.close();
    const TParamsGestion params(QStringLiteral("dbAviso"));
    TAvisoRechazos aviso;
    aviso.Asunto = QStringLiteral("Ref.: DTES RECHAZADOS POR EL SII");
    aviso.Cuerpo = QStringLiteral("cuerpo");
    aviso.Adjunto = logs.filePath(QStringLiteral("Ovalin.log"));

    const QString soporte = mailtest::UniqueAddress(QStringLiteral("soporte"));
    ASSERT_TRUE(EnviarAvisoRechazosPorCorreo(aviso, params, soporte));
    ASSERT_EQ(mailtest::Received(soporte).size(), 1);
    net::MailStructure m = net::DescribeMessage(mailtest::MessageOf(mailtest::Received(soporte).first()));
    ASSERT_EQ(m.Parts.size(), 2);
    EXPECT_EQ(m.Parts[1].FileName, QStringLiteral("ovalin.log"));
    EXPECT_EQ(m.Parts[1].Content, QByteArray("linea del log\n"));

    QFile::remove(log.fileName());
    const QString otra = mailtest::UniqueAddress(QStringLiteral("soporte"));
    ASSERT_TRUE(EnviarAvisoRechazosPorCorreo(aviso, params, otra));
    ASSERT_EQ(mailtest::Received(otra).size(), 1);
    m = net::DescribeMessage(mailtest::MessageOf(mailtest::Received(otra).first()));
    EXPECT_EQ(m.Parts.size(), 1);
    EXPECT_FALSE(EnviarAvisoRechazosPorCorreo(aviso, params, QStringLiteral("  ")));
}
}  // namespace

namespace {

TEST(FormatearRespuesta, BlankValidAndUnreadableAnswers)
{
    const QString m(29, u' ');
    EXPECT_EQ(TAdministraCompElectCL_SII::FormatearRespuesta(QStringLiteral("  ")),
              m + QStringLiteral("No existen respuestas para este DTE."));
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\"?><SII:RESPUESTA xmlns:SII=\"http://www.sii.cl/XMLSchema\"><SII:RESP_HDR>"
                       "<ESTADO>DOK</ESTADO><GLOSA_ESTADO>Documento Recibido</GLOSA_ESTADO><ERR_CODE>2</ERR_CODE>"
                       "<GLOSA_ERR>  primera\n   segunda  </GLOSA_ERR><NUM_ATENCION>123</NUM_ATENCION></SII:RESP_HDR>"
                       "</SII:RESPUESTA>");
    EXPECT_EQ(TAdministraCompElectCL_SII::FormatearRespuesta(xml),
              m + "ESTADO: DOK\r" + m + "GLOSA: Documento Recibido\r" + m + "ERR_CODE: 2\r" + m +
                  "GLOSA_ERR: primera segunda \r" + m + "NUM. DE ATENCIÓN: 123\r");
    const QString roto = QStringLiteral("<no es <xml");
    EXPECT_EQ(TAdministraCompElectCL_SII::FormatearRespuesta(roto), roto);
}

}  // namespace

namespace {

// A batch whose items are print items, to see what filling and copying give them.
class AdministraImpresionPrueba : public TAdministraCompElectCL_SII {
public:
    using TAdministraCompElectCL::CopiarComprobante;
    using TAdministraCompElectCL_SII::TAdministraCompElectCL_SII;
    std::unique_ptr<TComprobante> NuevoComprobante() override { return std::make_unique<TCompIMP>(FdstConsulta); }
};

TEST_F(AdministraSIITest, PrintItemsTakeTheirPageRulesFromTheBooksTemplate)
{
    Venta(1, QStringLiteral("A0001000000001"), QStringLiteral("P"));
    Sql(QStringLiteral("INSERT INTO GVA44 (ID_GVA44, TALONARIO, TIPO, HABITUAL, NOMB_TYP) VALUES (1, 1, 'FAC', 'S', "
                       "'TICKET')"));
    Sql(QStringLiteral("INSERT INTO TYPS (NOMBRE_TYP, MEMO_TYP) VALUES ('TICKET', '@TICKET=S\r\n@COPIAS=2\r\n')"));
    for (const bool dulan : {false, true}) {
        AdministraImpresionPrueba a(&Listado, &Memoria, &Consulta, &Resumen);
        a.SetPendiente_SII(true);
        a.SetEsDulan(dulan);
        a.ConsultarComprobantes();
        TComprobantes lista;
        a.ComprobantesSeleccionados(lista);
        ASSERT_EQ(lista.Count(), 1);
        auto* imp = dynamic_cast<TCompIMP*>(lista.Item(0));
        ASSERT_NE(imp, nullptr);
        EXPECT_TRUE(imp->ReplaceNewPageByEnddoc);
        // Ticket mode sets the page height from the content only in the restaurant edition.
        EXPECT_EQ(imp->CalculatePageHeight, dulan);
        imp->Imagen_FileName = QStringLiteral("logo.bmp");
        imp->DestImpresion = QStringLiteral("Caja 1");
        const std::unique_ptr<TComprobante> copia = a.CopiarComprobante(*imp);
        auto* c = dynamic_cast<TCompIMP*>(copia.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->ReplaceNewPageByEnddoc, imp->ReplaceNewPageByEnddoc);
        EXPECT_EQ(c->CalculatePageHeight, imp->CalculatePageHeight);
        EXPECT_EQ(c->Imagen_FileName, QStringLiteral("logo.bmp"));
        EXPECT_EQ(c->DestImpresion, QStringLiteral("Caja 1"));
    }
}

}  // namespace

namespace {

// The environment of the program as the work items see it: the logged user.
class EntornoUsuarioPDF : public TInicializacion {
public:
    QString UsuarioNombre() override { return QStringLiteral("Prueba"); }
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Prueba"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    QString GetDatabaseName() override { return QStringLiteral("dbPrueba"); }
};

TEST_F(AdministraSIITest, PdfOfAListedDocumentCarriesItsStamp)
{
    static int argc = 1;
    static char nombre[] = "prueba";
    static char* argv[] = {nombre, nullptr};
    static QGuiApplication* app = qApp ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    SetFabricaInicializacion([] { return CrearInicializacion<EntornoUsuarioPDF>(); });
    struct Liberar {
        ~Liberar()
        {
            LiberarInicializacion();
            SetFabricaInicializacion({});
        }
    } liberar;
    Venta(1, QStringLiteral("A0001000001520"), QStringLiteral("S"));
    QFile imagen(QStringLiteral(OVLN_FIXTURES_DIR "/impresion/factura.xml"));
    ASSERT_TRUE(imagen.open(QIODevice::ReadOnly));
    db::Parameter img;
    img.Value = Variant(QString::fromUtf8(imagen.readAll()));
    Con->Execute(QStringLiteral("UPDATE GVA12DE SET IMG_TYP = ?, XML_TIMBRE = '<TED version=\"1.0\"><DD><TD>33</TD>"
                                "<F>1520</F></DD></TED>', XML_COMP = '<DTE version=\"1.0\"><Documento ID=\"F1520T33\"/>"
                                "</DTE>'"),
                 {img});
    QFile pfx(QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"));
    ASSERT_TRUE(pfx.open(QIODevice::ReadOnly));
    db::Parameter certif;
    certif.Value = Variant(pfx.readAll());
    Con->Execute(QStringLiteral("INSERT INTO GVA112 (ID_GVA112, USUARIO, CUIT_ENVIO, CLAVE, CERTIF, FECHA_DES, "
                                "FECHA_HAS) VALUES (1, 'PRUEBA', '012345678-5', '7072756562612D31323334', ?, "
                                "'20210101', '20211231')"),
                 {certif});
    // The company keeps its PDFs: the one rendered is archived once.
    Sql(QStringLiteral("UPDATE GVA16 SET GUARDA_PDF_EN_BD = 'S'"));
    M->ConsultarComprobantes();
    EXPECT_TRUE(M->ConsultarPDF(QStringLiteral("FAC"), QStringLiteral("A0009999999999")).isEmpty());
    const QString pdf = M->ConsultarPDF(QStringLiteral("FAC"), QStringLiteral("A0001000001520"));
    ASSERT_FALSE(pdf.isEmpty());
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("pagina"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, base});
    ASSERT_TRUE(p.waitForFinished(60000));
    QProcess z;
    z.start(QStringLiteral("ZXingReader"), {QStringLiteral("-format"), QStringLiteral("PDF417"),
                                            QStringLiteral("-bytes"), base + QStringLiteral(".png")});
    ASSERT_TRUE(z.waitForFinished(60000));
    EXPECT_TRUE(z.readAllStandardOutput().contains("<F>1520</F>"));
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT COUNT(*) FROM GVA12DE_PDF WHERE N_COMP = 'A0001000001520'")).ToInt(),
              1);
}

// --- Receipt lots sharing one send module ---------------------------------------------------------------------------

// The fake send module whose Nth send overall (counted over every module of the test) raises.
class ModuloQueFallaUnEnvio : public ModuloFalso {
public:
    ModuloQueFallaUnEnvio(Registro& r, int& Envios, int Falla) : ModuloFalso(r), FEnvios(Envios), FFalla(Falla) {}
    bool enviarDTEs(TComprobantes& lista, QString& Error, bool SoloXML) override
    {
        if (++FEnvios == FFalla)
            throw Exception(QStringLiteral("Falla simulada del envío"));
        return ModuloFalso::enviarDTEs(lista, Error, SoloXML);
    }

private:
    int& FEnvios;
    int FFalla;
};

class AdministraLotesTest : public AdministraSIITest {
protected:
    // n receipts B0000000000001.. in state "P".
    void Boletas(int n)
    {
        QStringList filas12, filasDE;
        for (int i = 1; i <= n; ++i) {
            const QString ncomp = NComp(i);
            filas12 << QStringLiteral("(%1, 'BOL', '%2', 'C00001', '20210301', '39', 1000, 1, '20210301')")
                           .arg(i)
                           .arg(ncomp);
            filasDE << QStringLiteral("(%1, 'BOL', '%2', 'P')").arg(i).arg(ncomp);
        }
        Sql(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, IMPORTE, "
                           "TALONARIO, FECHA_INGRESO) VALUES ") +
            filas12.join(u','));
        Sql(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE) VALUES ") + filasDE.join(u','));
    }
    static QString NComp(int i) { return QStringLiteral("B%1").arg(i, 13, 10, QLatin1Char('0')); }
    int Enviadas()
    {
        return Scalar(*Con, QStringLiteral("SELECT COUNT(*) FROM GVA12DE WHERE ESTADO_DE = 'S'")).ToInt();
    }

    // How many sends had been made when each send module was created.
    std::vector<size_t> Creaciones;
};

TEST_F(AdministraLotesTest, LotsOfOneListShareOneModuleEachWithCertificateAndReceiptEnvironment)
{
    Boletas(1001);
    M->ConsultarComprobantes();
    R.AlCrear = [this] { Creaciones.push_back(R.Envios.size()); };
    M->EnviarRecibir(false, 0);

    ASSERT_EQ(R.Envios.size(), 3u);
    EXPECT_EQ(R.Envios[0].size(), 500);
    EXPECT_EQ(R.Envios[1].size(), 500);
    EXPECT_EQ(R.Envios[2], QStringList{NComp(1001)});
    EXPECT_EQ(R.Envios[0].first(), NComp(1));
    EXPECT_EQ(R.Envios[1].first(), NComp(501));
    EXPECT_EQ(R.AmbienteEnvio, (std::vector<bool>{true, true, true}));
    // The documents other than receipts (none) and the receipts each get a module before any send; the state
    // queries their own after the last lot: none is made between two lots.
    EXPECT_EQ(Creaciones, (std::vector<size_t>{0, 0, 3}));
    // Every lot was sent with the run's certificate file on disk, which is gone once the run is over.
    EXPECT_EQ(R.CertificadosVistos.size(), 3u);
    EXPECT_EQ(R.CertificadosVistos.count(R.CertificadosVistos.first()), 3);
    EXPECT_TRUE(R.ArchivoCertificadoExistia);
    SinCertificados();
    EXPECT_EQ(Enviadas(), 1001);
    EXPECT_EQ(Resumen.EnviadosSII(), 1001);
}

TEST_F(AdministraLotesTest, FailedLotEndsTheListFreesTheModuleAndTheRetrySendsTheRest)
{
    Boletas(1001);
    M->ConsultarComprobantes();
    int envios = 0;
    // The second lot fails; nothing else does.
    M->SetFabricaModuloEnvio([&] {
        ++R.Creados;
        Creaciones.push_back(R.Envios.size());
        return std::make_unique<ModuloQueFallaUnEnvio>(R, envios, 2);
    });
    int enviadasTrasElFallo = -1;
    R.AlCrear = nullptr;
    M->SetEspera([&](int) { enviadasTrasElFallo = Enviadas(); });
    EXPECT_NO_THROW(M->EnviarRecibir(false, 0));

    // The first lot stays sent, the failed one is not written and the third is not sent in that attempt.
    EXPECT_EQ(enviadasTrasElFallo, 500);
    // The retry finds the first lot sent and sends the rest again from the failed lot on, in new lots.
    ASSERT_EQ(R.Envios.size(), 3u);  // the failed send raised before it was recorded
    EXPECT_EQ(R.Envios[0].first(), NComp(1));
    EXPECT_EQ(R.Envios[1].size(), 500);
    EXPECT_EQ(R.Envios[1].first(), NComp(501));
    EXPECT_EQ(R.Envios[2], QStringList{NComp(1001)});
    // Attempt 1: DTE, receipts (freed after the failed lot), queries; attempt 2: DTE, receipts, queries.
    EXPECT_EQ(Creaciones, (std::vector<size_t>{0, 0, 1, 1, 1, 3}));
    SinCertificados();
    EXPECT_EQ(Enviadas(), 1001);
}

}  // namespace

namespace {

// A run that failed because the company's database went away says so in Spanish, from the message table, without the
// driver's English text (which the log keeps); any other failure keeps its own words.
TEST(TextoFallaCorrida, LostDatabaseIsSaidInSpanishWithoutTheDriverText)
{
    SetArchivoDeMensajes(QStringLiteral(OVLN_FIXTURES_DIR "/../../foundation/Dulan_msg.tsv"));
    const EOleException perdida(QStringLiteral("Connection failure (no connection to the server)"), qint32(0x80004005),
                                db::SqlServerProviderSource());
    const EOleException enMedio(QStringLiteral("SQLDescribeColW unable due to the connection lost"), qint32(0x80004005),
                                db::SqlServerProviderSource());
    for (const Exception* e : {static_cast<const Exception*>(&perdida), static_cast<const Exception*>(&enMedio)}) {
        const QString texto = TextoFallaCorrida(*e);
        SCOPED_TRACE(e->Message().toStdString());
        EXPECT_TRUE(texto.startsWith(QStringLiteral("Se perdió la conexión con el servidor de base de datos.")))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("no del SII"))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("connection"), Qt::CaseInsensitive)) << texto.toStdString();
    }
    EXPECT_EQ(TextoFallaCorrida(Exception(QStringLiteral("El SII no respondió a tiempo."))),
              QStringLiteral("El SII no respondió a tiempo."));
    SetArchivoDeMensajes(QString());
}

}  // namespace
