// The signing-certificate table: the validator's judgement over certificates made by
// tests/fixtures/certificados/make-fixtures.sh (judged on 2030-06-15), the row checks in their order, and the data
// module's round trip on the test database.
#include "admin/udmCertificados.h"

#include "foundation/uQxStrUtils.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Clave = QStringLiteral("prueba-1234");

QString Fixture(const QString& nombre) { return QStringLiteral(OVLN_FIXTURES_DIR "/certificados/") + nombre; }

QByteArray Leer(const QString& nombre)
{
    QFile f(Fixture(nombre));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

crypto::OpcionesValidacion Opciones(bool conConfianza)
{
    crypto::OpcionesValidacion o;
    o.Hoy = QDate(2030, 6, 15);
    o.AlmacenSistema = false;
    if (conConfianza)
        o.CarpetasConfianza << Fixture(QStringLiteral("confianza"));
    return o;
}

template <class F> QString MensajeDe(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(sin error)");
}

}  // namespace

TEST(QxCertValidator, JudgesExpiryAndIssuerOnTheDayGiven)
{
    const QString vencido = TQxCertValidator::TextoVencido();
    const QString invalido = TQxCertValidator::TextoInvalido();
    struct Caso {
        const char* Archivo;
        bool Confianza;
        QString Error;  // empty: valid
    };
    const Caso casos[] = {
        {"autofirmado.pfx", true, {}},
        {"autofirmado.pem", true, {}},
        {"autofirmado.cert.der", true, {}},
        {"vence-hoy.pfx", true, {}},                       // valid to today at noon: today's midnight is not later
        {"vencido-ayer.pfx", true, vencido},               // valid to yesterday
        {"de-ac-vencida.pfx", true, vencido},              // its trusted issuer expired yesterday
        {"de-ac-vencida-con-cadena.pfx", false, vencido},  // the same issuer found in the file itself
        {"de-ac-vigente-con-cadena.pfx", true, {}},        // a valid issuer carried in the file
        // An issuer nobody knows passes on the strength of the key alone; without the key it is refused.
        {"de-ac-vencida.pfx", false, {}},
        {"de-ac-desconocida.pfx", true, {}},
        {"de-ac-desconocida.cert.pem", true, invalido},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Archivo);
        const QByteArray bytes = Leer(QString::fromLatin1(c.Archivo));
        ASSERT_FALSE(bytes.isEmpty());
        const crypto::Credencial cred = crypto::Credencial::DesdeBytes(bytes, Clave);
        QString error = QStringLiteral("sin tocar");
        const bool ok = TQxCertValidator::ValidateCertificate(cred, Clave, bytes, error, Opciones(c.Confianza));
        EXPECT_EQ(ok, c.Error.isEmpty());
        EXPECT_EQ(error, c.Error);
    }
}

TEST(QxCertValidator, TheTrustFolderComesFromTheSettingOrTheEnvironment)
{
    qputenv("OVLN_CARPETA_CONFIANZA", "/carpeta/del/entorno");
    EXPECT_EQ(TQxCertValidator::CarpetaConfianza(), QStringLiteral("/carpeta/del/entorno"));
    TQxCertValidator::SetCarpetaConfianza(Fixture(QStringLiteral("confianza")));
    TQxCertValidator::SetHoy([] { return QDate(2030, 6, 15); });
    const crypto::OpcionesValidacion o = TQxCertValidator::OpcionesPorDefecto();
    EXPECT_EQ(o.Hoy, QDate(2030, 6, 15));
    EXPECT_EQ(o.CarpetasConfianza, QStringList{Fixture(QStringLiteral("confianza"))});
    EXPECT_TRUE(o.AlmacenSistema);
    TQxCertValidator::SetCarpetaConfianza({});
    TQxCertValidator::SetHoy({});
    qunsetenv("OVLN_CARPETA_CONFIANZA");
    EXPECT_TRUE(TQxCertValidator::OpcionesPorDefecto().CarpetasConfianza.isEmpty());
    EXPECT_EQ(TQxCertValidator::OpcionesPorDefecto().Hoy, QDate::currentDate());
}

TEST(FilaCertificado, RequiredValuesInOrderThenTheRut)
{
    struct Caso {
        const char* Usuario;
        const char* Rut;
        bool Certificado;
        const char* Error;
    };
    const Caso casos[] = {
        {"", "", false, "Usuario es un valor requerido."},
        {"  ", "12345678-5", true, "Usuario es un valor requerido."},
        {"EMP01", "", false, "R.U.T. es un valor requerido."},
        {"EMP01", "12345678-5", false, "Certificado es un valor requerido."},
        {"EMP01", "12345678-6", true, "El número de R.U.T. ingresado no es válido."},
        {"EMP01", "1234", true, "El número de R.U.T. ingresado no es válido."},
        {"EMP01", "12345678-5", true, ""},
        {"EMP01", "100008-K", true, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Usuario + std::string("/") + c.Rut);
        EXPECT_EQ(ErrorFilaCertificado(QString::fromUtf8(c.Usuario), QString::fromUtf8(c.Rut), c.Certificado, LChile),
                  QString::fromUtf8(c.Error));
    }
    // Another legislation checks its own identifier.
    EXPECT_EQ(ErrorFilaCertificado(QStringLiteral("EMP01"), QStringLiteral("12345678-5"), true, lArg),
              QStringLiteral("El número de R.U.T. ingresado no es válido."));
}

namespace {

class Certificados : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        Db = std::make_unique<TCB4DataBaseJW>();
        Db->SetConnectionString(Odbc());
        Db->SetConnected(true);
        Dm = std::make_unique<TdmCertificados>(Db.get(), [] {
            return QStringList{QStringLiteral("EMP02"), QStringLiteral("EMP01")};
        });
        Dm->SetLegislacion(LChile);
        Dm->SetOpcionesValidacion([] { return Opciones(true); });
        Dm->ConsultarCertificados();
    }
    void TearDown() override
    {
        Dm.reset();
        Db.reset();
        PgTest::TearDown();
    }
    // A new row of EMP01 with the RUT and the file, its password not yet given.
    void NuevaFila(const QString& rut, const QString& archivo)
    {
        TDataSet& t = Dm->dstCertificados();
        t.Append();
        t.FieldByName(QStringLiteral("USUARIO"))->SetAsString(QStringLiteral("EMP01"));
        t.FieldByName(QStringLiteral("CUIT_ENVIO"))->SetAsString(rut);
        Dm->CargarCertificado(Leer(archivo));
    }
    int Filas() { return Scalar(Connect(), QStringLiteral("SELECT COUNT(*) FROM GVA112")).ToInt(); }
    QString Campo(const char* nombre) const
    {
        return Dm->dstCertificados().FieldByName(QString::fromLatin1(nombre))->AsString();
    }

    std::unique_ptr<TCB4DataBaseJW> Db;
    std::unique_ptr<TdmCertificados> Dm;
};

}  // namespace

TEST_F(Certificados, UsersListedSortedAndTheLinkColumnReadsCargarThenCargado)
{
    TDataSet& u = Dm->dstUsuarios();
    ASSERT_EQ(u.RecordCount(), 2);
    u.First();
    EXPECT_EQ(u.FieldByName(QStringLiteral("USUARIO"))->AsString(), QStringLiteral("EMP01"));
    Dm->dstCertificados().Append();
    EXPECT_EQ(Campo("LoadCert"), QStringLiteral("Cargar"));
    Dm->dstCertificados().Cancel();
    NuevaFila(QStringLiteral("12345678-5"), QStringLiteral("autofirmado.pfx"));
    EXPECT_EQ(Campo("LoadCert"), QStringLiteral("Cargado"));
    EXPECT_EQ(Campo("ListUsuarios"), QStringLiteral("EMP01"));
}

TEST_F(Certificados, AWrongPasswordClearsTheFieldsAndRefusesThePostThenTheRightOneStoresTheRow)
{
    NuevaFila(QStringLiteral("12345678-5"), QStringLiteral("autofirmado.pfx"));
    Dm->SetClave(QStringLiteral("otra-clave"));
    EXPECT_TRUE(Dm->dstCertificados().FieldByName(QStringLiteral("FECHA_DES"))->IsNull());
    EXPECT_TRUE(Dm->dstCertificados().FieldByName(QStringLiteral("FECHA_HAS"))->IsNull());
    EXPECT_TRUE(Campo("PUBLICADOA").isEmpty());
    EXPECT_EQ(MensajeDe([&] { Dm->dstCertificados().Post(); }), TextoCertificadoIlegible());
    EXPECT_EQ(Dm->dstCertificados().State(), dsInsert);
    EXPECT_EQ(Filas(), 0);

    Dm->SetClave(Clave);
    EXPECT_EQ(Campo("PUBLICADOA"), QStringLiteral("Titular de Prueba"));
    EXPECT_EQ(Dm->dstCertificados().FieldByName(QStringLiteral("CLAVE"))->Text(), Clave);
    Dm->dstCertificados().Post();

    auto& c = Connect();
    const auto rs =
        c.OpenRecordset(QStringLiteral("SELECT USUARIO, CUIT_ENVIO, CLAVE, PUBLICADOA, FECHA_HAS, CERTIF FROM GVA112"));
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields(0).Value().ToString().trimmed(), QStringLiteral("EMP01"));
    EXPECT_EQ(rs->Fields(1).Value().ToString().trimmed(), QStringLiteral("12345678-5"));
    EXPECT_EQ(rs->Fields(2).Value().ToString().trimmed(), StrToHex(Clave));
    EXPECT_EQ(rs->Fields(3).Value().ToString().trimmed(), QStringLiteral("Titular de Prueba"));
    EXPECT_EQ(ToQDate(rs->Fields(4).Value().ToDateTime()), QDate(2040, 12, 31));
    EXPECT_EQ(rs->Fields(5).Value().ToBytes(), Leer(QStringLiteral("autofirmado.pfx")));
}

TEST_F(Certificados, ThePostIsRefusedInTheChecksOrder)
{
    struct Caso {
        const char* Rut;
        const char* Archivo;
        QString Error;
    };
    const Caso casos[] = {
        {"", "autofirmado.pfx", QStringLiteral("R.U.T. es un valor requerido.")},
        // A valid certificate does not save a wrong check digit.
        {"12345678-6", "autofirmado.pfx", QStringLiteral("El número de R.U.T. ingresado no es válido.")},
        {"12345678-5", "de-ac-vencida.pfx", TQxCertValidator::TextoVencido()},
        {"12345678-5", "vencido-ayer.pfx", TQxCertValidator::TextoVencido()},
        {"12345678-5", "de-ac-desconocida.cert.pem", TQxCertValidator::TextoInvalido()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Archivo);
        NuevaFila(QString::fromLatin1(c.Rut), QString::fromLatin1(c.Archivo));
        Dm->SetClave(Clave);
        EXPECT_EQ(MensajeDe([&] { Dm->dstCertificados().Post(); }), c.Error);
        Dm->dstCertificados().Cancel();
    }
    Dm->dstCertificados().Append();
    EXPECT_EQ(MensajeDe([&] { Dm->dstCertificados().Post(); }), QStringLiteral("Usuario es un valor requerido."));
    Dm->dstCertificados().Cancel();
    EXPECT_EQ(Filas(), 0);
}

TEST_F(Certificados, NothingIsWrittenToTheTemporaryFolder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray anterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    NuevaFila(QStringLiteral("12345678-5"), QStringLiteral("autofirmado.pfx"));
    Dm->SetClave(Clave);
    Dm->dstCertificados().Post();
    TDateTime desde = 0, hasta = 0;
    QString nombre, error;
    EXPECT_TRUE(Dm->CertificadoValido(desde, hasta, nombre, error));
    if (anterior.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", anterior);
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(Filas(), 1);
}
