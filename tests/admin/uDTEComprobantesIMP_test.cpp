// The document print work item: the macro lines, the printer choice, and on the test database what printing
// writes (customer state, counters) for paper and electronic customers and for a restaurant dispatch guide, with a
// fake renderer; a failed rendering writes nothing and only the PDF road archives.
#include "admin/uDTEComprobantesIMP.h"

#include "platform/dataset/ADODataSet.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

TEST(MacrosImpresion, LinesForAnIssueDateWithAndWithoutServices)
{
    const TDateTime fecha = EncodeDate(2021, 3, 5);
    const QStringList sin =
        MacrosImpresion(fecha, QStringLiteral("A0001000001234"), false, 0, 0, QStringLiteral("<TED/>"));
    const QStringList esperado = {QStringLiteral("@FF=05/03/2021"),
                                  QStringLiteral("@DD=05"),
                                  QStringLiteral("@MM=03"),
                                  QStringLiteral("@AA=21"),
                                  QStringLiteral("@ML=") + FormatSettings().LongMonthNames.at(2),
                                  QStringLiteral("@MT=") + FormatSettings().ShortMonthNames.at(2),
                                  QStringLiteral("@NF=A00010-00001234"),
                                  QStringLiteral("@NU=0001000001234-00001234"),
                                  QStringLiteral("@NC=    1234"),
                                  QStringLiteral("@TQ=<TED/>")};
    EXPECT_EQ(sin, esperado);
    const QStringList con = MacrosImpresion(fecha, QStringLiteral("A0001000001234"), true, EncodeDate(2021, 2, 1),
                                            EncodeDate(2021, 2, 28), QStringLiteral("<TED/>"));
    ASSERT_EQ(con.size(), esperado.size() + 2);
    EXPECT_EQ(con.at(9), QStringLiteral("@FD=01/02/2021"));
    EXPECT_EQ(con.at(10), QStringLiteral("@FH=28/02/2021"));
    EXPECT_EQ(con.last(), QStringLiteral("@TQ=<TED/>"));
}

TEST(ElegirImpresora, ExactNameThenResolvedThenDefault)
{
    const QStringList lista = {QStringLiteral("Facturas"), QStringLiteral("Bodega")};
    const auto resolver = [](const QString& d) {
        return d == QLatin1String("//servidor/facturas") ? QStringLiteral("Facturas") : QStringLiteral("Otra");
    };
    const struct {
        const char* Destino;
        const char* Elegida;
    } casos[] = {{"", ""}, {"Bodega", "Bodega"}, {"//servidor/facturas", "Facturas"}, {"NoExiste", ""}, {"bodega", ""}};
    for (const auto& c : casos)
        EXPECT_EQ(ElegirImpresora(QString::fromLatin1(c.Destino), lista, resolver), QString::fromLatin1(c.Elegida))
            << c.Destino;
}

// Records what it was asked; writes a small PDF for the PDF road, or fails.
struct EmisorFalso : IEmisorComprobante {
    QStringList* Vistos;
    bool Falla = false;
    explicit EmisorFalso(QStringList* v, bool falla = false) : Vistos(v), Falla(falla) {}
    void Emitir(TipoDestinoImpresion Tipo, const QString& Destino, const QString& Titulo, const QString&, bool, bool,
                const QString&, const QString& Reemplazos) override
    {
        *Vistos << QStringLiteral("%1|%2|%3").arg(int(Tipo)).arg(Destino, Titulo);
        if (Falla)
            throw Exception(QStringLiteral("La impresora no responde"));
        Q_UNUSED(Reemplazos);
        if (Tipo == tdiPDF) {
            QFile f(Destino);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n");
        }
    }
};

class CompIMPTest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        SetClock([] { return EncodeDateTime(2021, 3, 10, 10, 0, 0, 0); });
        Con = &Connect();
        Consulta.SetConnection(Con);
        Sql(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, AUT_DE, RECIBE_DE) VALUES "
                           "(1, 'PAPEL1', 'Cliente Papel', 0, 0), (2, 'ELECT1', 'Cliente Electronico', 0, 1)"));
        Sql(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT) VALUES "
                           "(1, 'FAC', 'A0001000000001', 'PAPEL1'), (2, 'FAC', 'A0001000000002', 'ELECT1')"));
        Sql(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE) VALUES "
                           "(1, 'FAC', 'A0001000000001', 'A'), (2, 'FAC', 'A0001000000002', 'A')"));
        Sql(QStringLiteral("INSERT INTO TRA84DE (ID_TRA84DE, T_COMP, N_COMP) VALUES (1, 'REM', 'R0001000000007')"));
    }
    void Sql(const QString& s) { Con->Execute(s); }
    QString Valor(const QString& sql) { return Scalar(*Con, sql).ToString().trimmed(); }

    std::unique_ptr<TCompIMP> Item(const QString& tcomp, const QString& ncomp, bool falla = false,
                                   TCustomADODataSet* consulta = nullptr)
    {
        auto c = std::make_unique<TCompIMP>(consulta ? consulta : &Consulta);
        c->SetTComp(tcomp);
        c->SetNComp(ncomp);
        c->SetTDocDte(tcomp == QLatin1String("REM") ? QStringLiteral("52") : QStringLiteral("33"));
        c->SetFechaEmis(EncodeDate(2021, 3, 5));
        c->SetImgTyp(QStringLiteral("<IMAGEN/>"));
        c->SetXmlTimbre(QStringLiteral("<TED/>"));
        c->SetXmlComp(QStringLiteral("<DTE/>"));
        c->DestImpresion = QStringLiteral("Facturas");
        c->SetEmisor(std::make_unique<EmisorFalso>(&Vistos, falla));
        c->SetArchivarPDF([this](const QString& p, TCompIMP&) { Archivados << p; });
        return c;
    }

    db::Connection* Con = nullptr;
    TCustomADODataSet Consulta;
    QStringList Vistos;
    QStringList Archivados;
};

TEST_F(CompIMPTest, PaperCustomerIsAcceptedAndCountedElectronicOnlyCounted)
{
    Item(QStringLiteral("FAC"), QStringLiteral("A0001000000001"))->Enviar();
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_CLI FROM GVA12DE WHERE N_COMP = 'A0001000000001'")), "A");
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_IMP FROM GVA12 WHERE N_COMP = 'A0001000000001'")), "1");
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT ULT_IMP FROM GVA12 WHERE N_COMP = 'A0001000000001'")).ToDateTime(),
              EncodeDate(2021, 3, 10));
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_MAIL FROM GVA12 WHERE N_COMP = 'A0001000000001'")), "0");
    // The printer road: the book's printer, the job titled TComp + NComp, nothing archived.
    EXPECT_EQ(Vistos, QStringList{QStringLiteral("1|Facturas|FACA0001000000001")});
    EXPECT_TRUE(Archivados.isEmpty());

    // An electronic customer keeps its state, the counters still rise, and nothing is raised.
    EXPECT_NO_THROW(Item(QStringLiteral("FAC"), QStringLiteral("A0001000000002"))->Enviar());
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_CLI FROM GVA12DE WHERE N_COMP = 'A0001000000002'")), "");
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_IMP FROM GVA12 WHERE N_COMP = 'A0001000000002'")), "1");
}

TEST_F(CompIMPTest, RestaurantDispatchGuideCountsOnItsOwnTable)
{
    auto c = Item(QStringLiteral("REM"), QStringLiteral("R0001000000007"));
    c->SetEsDulan(true);
    c->Enviar();
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_IMP FROM TRA84DE WHERE N_COMP = 'R0001000000007'")), "1");
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT ULT_IMP FROM TRA84DE WHERE N_COMP = 'R0001000000007'")).ToDateTime(),
              EncodeDate(2021, 3, 10));
    // Without the row the counter update finds nothing: the check raises and the transaction rolls back.
    auto s = Item(QStringLiteral("REM"), QStringLiteral("R0001000000007"));
    EXPECT_THROW(s->Enviar(), Exception);
}

TEST_F(CompIMPTest, PdfRoadArchivesOnceAndAFailedRenderWritesNothing)
{
    auto c = Item(QStringLiteral("FAC"), QStringLiteral("A0001000000001"));
    c->EmitirComprobante(tdiPDF);
    EXPECT_TRUE(c->DTEImpreso);
    ASSERT_EQ(Archivados.size(), 1);
    EXPECT_EQ(Archivados.first(), c->PDF_FileName());
    QFile::remove(c->PDF_FileName());

    for (const bool sinImagen : {false, true}) {
        auto f = Item(QStringLiteral("FAC"), QStringLiteral("A0001000000001"), !sinImagen);
        if (sinImagen)
            f->SetImgTyp(QStringLiteral("  "));
        EXPECT_THROW(f->Enviar(), Exception);
        EXPECT_FALSE(f->DTEImpreso);
    }
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_CLI FROM GVA12DE WHERE N_COMP = 'A0001000000001'")), "");
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_IMP FROM GVA12 WHERE N_COMP = 'A0001000000001'")), "0");
}

// Each document is printed once whatever the runs that meet: one another run printed since it was listed is left to
// it (nothing printed, no line); one whose print is recorded as under way when it is printed is recorded before it
// leaves and the record goes with the counters; one a stopped run may have printed (its print still recorded) is
// recorded as printed with a line saying what to do, and not printed again.
TEST_F(CompIMPTest, EachDocumentIsPrintedOnceWhateverTheRunsThatMeet)
{
    const auto cantImp = [this](const char* ncomp) {
        return Valor(QStringLiteral("SELECT CANT_IMP FROM GVA12 WHERE N_COMP = '%1'").arg(QLatin1String(ncomp)));
    };
    const auto enCurso = [this] { return Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENTREGA_EN_CURSO")); };
    ListaResultados().clear();

    Sql(QStringLiteral("UPDATE GVA12 SET CANT_IMP = 1 WHERE N_COMP = 'A0001000000001'"));
    EXPECT_NO_THROW(Item(QStringLiteral("FAC"), QStringLiteral("A0001000000001"))->Enviar());
    EXPECT_TRUE(Vistos.isEmpty());
    EXPECT_EQ(cantImp("A0001000000001"), "1");
    EXPECT_TRUE(ListaResultados().isEmpty());

    Sql(QStringLiteral("UPDATE GVA12 SET CANT_IMP = 0 WHERE N_COMP = 'A0001000000001'"));
    struct EmisorQueMira : IEmisorComprobante {
        std::function<void()> Ver;
        void Emitir(TipoDestinoImpresion, const QString&, const QString&, const QString&, bool, bool, const QString&,
                    const QString&) override
        {
            Ver();
        }
    };
    auto mirado = std::make_unique<EmisorQueMira>();
    QString registroAlImprimir;
    mirado->Ver = [&] {
        registroAlImprimir = Valor(QStringLiteral("SELECT PASO || MEDIOS || DESTINO FROM OVLN_ENTREGA_EN_CURSO "
                                                  "WHERE N_COMP = 'A0001000000001'"));
    };
    auto impreso = Item(QStringLiteral("FAC"), QStringLiteral("A0001000000001"));
    impreso->SetEmisor(std::move(mirado));
    impreso->Enviar();
    EXPECT_EQ(registroAlImprimir, QStringLiteral("IPFacturas"));
    EXPECT_EQ(cantImp("A0001000000001"), "1");
    EXPECT_EQ(enCurso(), "0");

    Sql(QStringLiteral("INSERT INTO OVLN_ENTREGA_EN_CURSO (T_COMP, N_COMP, PASO, MEDIOS, DESTINO, CORRIDA, FECHA_REG) "
                       "VALUES ('FAC', 'A0001000000002', 'I', 'P', 'Facturas', 'detenida', '20210310')"));
    auto dudoso = Item(QStringLiteral("FAC"), QStringLiteral("A0001000000002"));
    dudoso->SetDescDocDte(QStringLiteral("33 - Factura electrónica"));
    EXPECT_NO_THROW(dudoso->Enviar());
    EXPECT_TRUE(Vistos.isEmpty());
    EXPECT_FALSE(dudoso->DTEImpreso);  // not this run's print
    EXPECT_EQ(cantImp("A0001000000002"), "1");
    EXPECT_EQ(enCurso(), "0");
    ASSERT_EQ(ListaResultados().size(), 1);
    EXPECT_TRUE(ListaResultados().first().startsWith(
        QStringLiteral("33 - Factura electrónica - A0001000000002: Una ejecución anterior se interrumpió mientras "
                       "imprimía este documento")))
        << ListaResultados().first().toStdString();
    EXPECT_TRUE(ListaResultados().first().contains(QStringLiteral("imprímala desde \"Aceptados\"")));
}

// Two runs printing the same document at once: the one that comes while the other prints it waits for that print's
// record, then finds the document printed and leaves it; the document is printed once.
TEST_F(CompIMPTest, ARunThatMeetsAnotherPrintingTheDocumentWaitsAndDoesNotPrintItAgain)
{
    db::Connection& otraConexion = Connect();
    db::Connection& mirador = Connect();
    TCustomADODataSet otraConsulta;
    otraConsulta.SetConnection(&otraConexion);
    QStringList vistosOtra;
    auto otra = Item(QStringLiteral("FAC"), QStringLiteral("A0001000000001"), false, &otraConsulta);
    otra->SetEmisor(std::make_unique<EmisorFalso>(&vistosOtra));
    std::atomic<bool> otraTermino{false};
    bool otraEspero = false;
    std::thread corrida;

    struct EmisorQueEspera : IEmisorComprobante {
        std::function<void()> AlImprimir;
        void Emitir(TipoDestinoImpresion, const QString&, const QString&, const QString&, bool, bool, const QString&,
                    const QString&) override
        {
            AlImprimir();
        }
    };
    auto emisor = std::make_unique<EmisorQueEspera>();
    // While this run prints, the other one starts; this one goes on once the other waits for a lock (or ended).
    emisor->AlImprimir = [&] {
        corrida = std::thread([&] {
            try {
                otra->Enviar();
            } catch (const Exception& e) {
                ADD_FAILURE() << e.Message().toStdString();
            }
            otraTermino = true;
        });
        const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!otraTermino && std::chrono::steady_clock::now() < limite) {
            otraEspero = Scalar(mirador, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                        "current_database() AND wait_event_type = 'Lock'"))
                             .ToInt() > 0;
            if (otraEspero)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    auto esta = Item(QStringLiteral("FAC"), QStringLiteral("A0001000000001"));
    esta->SetEmisor(std::move(emisor));
    EXPECT_NO_THROW(esta->Enviar());
    ASSERT_TRUE(corrida.joinable());
    corrida.join();
    EXPECT_TRUE(otraEspero);
    EXPECT_TRUE(esta->DTEImpreso);
    EXPECT_FALSE(otra->DTEImpreso);
    EXPECT_TRUE(vistosOtra.isEmpty()) << vistosOtra.join(u'\n').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_IMP FROM GVA12 WHERE N_COMP = 'A0001000000001'")), "1");
}

}  // namespace
