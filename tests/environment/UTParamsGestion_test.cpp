// The sales and purchase parameter readers on the demo company: how each kind of flag reads, the defaults of an
// empty row, the fetch-once rule and the payment-order checkbook questions.

#include "environment/EntornoPrueba.h"
#include "environment/UTParamsCompras.h"
#include "environment/UTParamsGestion.h"
#include "foundation/uQxStrUtils.h"
#include "platform/rtl/DateTime.h"

using namespace entorno;

namespace {

class LectoresTest : public EntornoTest {
protected:
    void SetUp() override
    {
        EntornoTest::SetUp();
        if (HasFatalFailure())
            return;
        Alias = ConexionConAlias(QStringLiteral("dbLector"), Odbc());
    }
    void TearDown() override
    {
        Gestion.reset();
        Compras.reset();
        Alias.reset();
        EntornoTest::TearDown();
    }
    TParamsGestion& Ventas()
    {
        if (!Gestion)
            Gestion = std::make_unique<TParamsGestion>(QStringLiteral("dbLector"));
        return *Gestion;
    }
    TParamsCompras& Compra()
    {
        if (!Compras)
            Compras = std::make_unique<TParamsCompras>(QStringLiteral("dbLector"));
        return *Compras;
    }

    std::unique_ptr<TCB4DataBaseJW> Alias;
    std::unique_ptr<TParamsGestion> Gestion;
    std::unique_ptr<TParamsCompras> Compras;
};

}  // namespace

TEST_F(LectoresTest, LaFilaDeVentasDeLaEmpresaDemo)
{
    const TParamsGestion& v = Ventas();
    EXPECT_EQ(v.GetCUIT(), QStringLiteral("76354771-K"));
    EXPECT_EQ(v.GetFecInsDE(), EncodeDate(2021, 3, 15));
    EXPECT_EQ(v.GetResSII(), 0.0);
    EXPECT_TRUE(v.EmiteBoleta());
    EXPECT_EQ(v.FechaInclusionBoleta(), EncodeDate(2021, 1, 4));
    EXPECT_EQ(v.GetServidorSMTP(), QStringLiteral("smtp.losandes.example"));
    EXPECT_EQ(v.GetPuertoSMTP(), 587);
    EXPECT_TRUE(v.GetAutenSMTP());
    EXPECT_TRUE(v.GetUsaSSL());
    // Passwords come as stored; the callers decode them.
    EXPECT_EQ(v.GetClaveSMTP(), QStringLiteral("416E64657332303234"));
    EXPECT_EQ(HexToStr(v.GetPop3Clave()), QStringLiteral("Pop3Andes"));
    EXPECT_EQ(v.GetPop3Puert(), 995);
    EXPECT_EQ(v.GetBodyMail(),
              QStringLiteral("Adjuntamos su documento tributario electrónico. Atentamente, Los Andes."));
    EXPECT_EQ(v.GetModoShop(), QChar(u'N'));
}

TEST_F(LectoresTest, BanderasMayusculasYExactasDeVentas)
{
    struct Caso {
        const char* columna;
        const char* valor;
        std::function<bool(const TParamsGestion&)> lectura;
        bool esperado;
    } casos[] = {
        {"ETAPA_DE", "P", &TParamsGestion::GetAmbienteProduccion, true},
        {"ETAPA_DE", "p", &TParamsGestion::GetAmbienteProduccion, true},
        {"ETAPA_DE", "C", &TParamsGestion::GetAmbienteProduccion, false},
        {"ETAPA_BOLETA", "p", &TParamsGestion::GetAmbienteProduccionBoleta, true},
        {"EMITE_BOLETA", "S", &TParamsGestion::EmiteBoleta, true},
        {"EMITE_BOLETA", "s", &TParamsGestion::EmiteBoleta, false},
        {"ASIG_FOLIO_AUTOMATICO", "s", &TParamsGestion::AsignaFolioAutomaticamente, false},
        {"FOLIO_MODO_CENTRALIZADO", "S", &TParamsGestion::FolioModoCentralizado, true},
        {"COD_CLI_AU", "s", &TParamsGestion::GetCodClienteAutomatico, true},
        {"VENCIMIENTOS_EN_DIA_HABIL", "s", &TParamsGestion::GetVencimientosEnDiaHabil, true},
        {"RG_3668_GENERA_INFORMACION", "s", &TParamsGestion::GetRG3668, false},
    };
    for (const Caso& c : casos) {
        Ejecutar(QStringLiteral("UPDATE GVA16 SET %1 = '%2'")
                     .arg(QString::fromLatin1(c.columna), QString::fromLatin1(c.valor)));
        Ventas().Refrescar();
        EXPECT_EQ(c.lectura(Ventas()), c.esperado) << c.columna << " = " << c.valor;
    }
    Ejecutar(QStringLiteral("UPDATE GVA16 SET MODO_SHOP = 'x', CCONTROL = 1, RG_3572_GENERA_INFORMACION_VENTAS = 1"));
    Ventas().Refrescar();
    EXPECT_EQ(Ventas().GetModoShop(), QChar(u'X'));
    EXPECT_TRUE(Ventas().EsPais_Bolivia());
    EXPECT_TRUE(Ventas().GetRG3572());
}

TEST_F(LectoresTest, LaFilaSeLeeAlAbrirYSoloRefrescarLaVuelveALeer)
{
    EXPECT_EQ(Ventas().GetCUIT(), QStringLiteral("76354771-K"));
    Ejecutar(QStringLiteral("UPDATE GVA16 SET CUIT = '77245310-8'"));
    EXPECT_EQ(Ventas().GetCUIT(), QStringLiteral("76354771-K"));
    Ventas().Refrescar();
    EXPECT_EQ(Ventas().GetCUIT(), QStringLiteral("77245310-8"));
}

TEST_F(LectoresTest, SinFilasTodoLeeVacioSalvoLasExcepciones)
{
    Ejecutar(QStringLiteral("DELETE FROM GVA16"));
    Ejecutar(QStringLiteral("DELETE FROM CPA10"));
    const TParamsGestion& v = Ventas();
    EXPECT_EQ(v.GetCUIT(), QString());
    EXPECT_FALSE(v.GetAmbienteProduccion());
    EXPECT_FALSE(v.GetAutenSMTP());
    EXPECT_EQ(v.GetPuertoSMTP(), 0);
    EXPECT_EQ(v.GetResSII(), 0.0);
    EXPECT_EQ(v.GetFecInsDE(), 0.0);
    EXPECT_EQ(v.GetModoShop(), QChar(0));
    const TParamsCompras& c = Compra();
    EXPECT_FALSE(c.GetAutorizaFactura());
    EXPECT_EQ(c.GetCotizacion(), 0.0);
    EXPECT_TRUE(c.GetControlDifComp());
    EXPECT_TRUE(c.GetNumeroOPAutomatica());
}

TEST_F(LectoresTest, ControlDeDiferenciasSoloNoConN)
{
    struct Caso {
        const char* valor;  // nullptr: NULL
        bool esperado;
    } casos[] = {{nullptr, true}, {"", true}, {"S", true}, {"n", true}, {"N", false}};
    for (const Caso& c : casos) {
        Ejecutar(QStringLiteral("UPDATE CPA10 SET DIFE_COMP = %1")
                     .arg(c.valor ? QStringLiteral("'%1'").arg(QString::fromLatin1(c.valor)) : QStringLiteral("NULL")));
        Compra().Refrescar();
        EXPECT_EQ(Compra().GetControlDifComp(), c.esperado) << (c.valor ? c.valor : "NULL");
    }
}

TEST_F(LectoresTest, LaFilaDeComprasDeLaEmpresaDemo)
{
    const TParamsCompras& c = Compra();
    EXPECT_TRUE(c.GetAutorizaFactura());
    EXPECT_FALSE(c.GetAutorizaNotaDebito());
    EXPECT_EQ(c.GetMinimoFactura(), 500000.0);
    EXPECT_EQ(c.GetCotizacion(), 950.25);
    EXPECT_EQ(c.GetLeyMonedaExtranjera(), QStringLiteral("Dólares"));
    EXPECT_EQ(c.GetFechaCierrePag(), EncodeDate(2023, 12, 31));
    EXPECT_EQ(c.GetDiasCheques(), 30);
    EXPECT_EQ(c.GetContactoDTE(), QStringLiteral("María José González"));
    EXPECT_TRUE(c.AsignaFolioAutomaticamente());
    EXPECT_FALSE(c.FolioModoCentralizado());
}

TEST_F(LectoresTest, TalonarioDeOrdenesDePagoSoloCuandoHayUnoSolo)
{
    EXPECT_EQ(Compra().GetTalonarioDefecto(), QStringLiteral("10"));
    Ejecutar(QStringLiteral("INSERT INTO CPA56 (ID_CPA56, TALONARIO, TIPO_COMP, DESCRIP) VALUES (4, 11, 'P', 'Otra')"));
    EXPECT_EQ(Compra().GetTalonarioDefecto(), QString());
    Ejecutar(QStringLiteral("DELETE FROM CPA56 WHERE TIPO_COMP = 'P'"));
    EXPECT_EQ(Compra().GetTalonarioDefecto(), QString());
}

TEST_F(LectoresTest, PreguntasDeTalonarioConElCodigoComoNumeroEntreComillas)
{
    const TParamsCompras& c = Compra();
    EXPECT_TRUE(c.GetEditaNumeroOP(QStringLiteral("10")));
    EXPECT_FALSE(c.GetEditaNumeroOP(QStringLiteral("20")));
    EXPECT_FALSE(c.GetEditaNumeroOP(QStringLiteral("99")));
    EXPECT_EQ(c.GetProximoNumeroOP(QStringLiteral("10")), QStringLiteral(" 0000100000123"));
    EXPECT_EQ(c.GetProximoNumeroOP(QStringLiteral(" 30 ")), QStringLiteral(" 0000100000310"));
    EXPECT_EQ(c.GetProximoNumeroOP(QStringLiteral("99")), QString());

    // A code that is not a number never reaches the statement.
    for (const QString& codigo :
         {QStringLiteral("10 OR 1=1"), QStringLiteral("1'; DELETE FROM CPA56; --"), QStringLiteral("  ")}) {
        EXPECT_THROW(c.GetEditaNumeroOP(codigo), EConvertError) << codigo.toStdString();
        EXPECT_THROW(c.GetProximoNumeroOP(codigo), EConvertError) << codigo.toStdString();
    }
    EXPECT_EQ(Scalar(Conexion(), QStringLiteral("SELECT COUNT(*) FROM CPA56")).ToInt(), 3);
}

TEST_F(LectoresTest, UnCodigoVacioNoPreguntaALaBase)
{
    const TParamsCompras& c = Compra();
    // With a connection string that cannot connect, only a question that goes to the database fails.
    Alias->Close();
    Alias->SetConnectionString(pgtest::OdbcFor(QStringLiteral("no_existe")));
    EXPECT_FALSE(c.GetEditaNumeroOP(QString()));
    EXPECT_EQ(c.GetProximoNumeroOP(QString()), QString());
    EXPECT_THROW(c.GetEditaNumeroOP(QStringLiteral("10")), EOleException);
}

TEST_F(LectoresTest, SinLaTablaElConstructorFalla)
{
    Ejecutar(QStringLiteral("DROP TABLE GVA16"));
    EXPECT_THROW(TParamsGestion(QStringLiteral("dbLector")), EOleException);
    EXPECT_THROW(TParamsGestion(QStringLiteral("dbNoRegistrada")), EDatabaseError);
}
