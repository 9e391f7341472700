// The print, customer, accepted-document and receipt batches on the test database, with a fake send module, a fake
// renderer and a fake mailer: which documents each listing holds, one failing item among others, the run's counters,
// the customer states given by hand, and a receipt's XML generated without sending.
#include "admin/uAdministraCompElectCL_CLI.h"
#include "admin/uAdministraLecturaMail.h"
#include "admin/uPop3MsgFilter.h"
#include "admin/udmOvln.h"

#include "data/uControlesKolvy.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The test sets the outcome here and reads the calls back from here. It lives in the fixture and
// not in the module because the factory builds a new module on each call, and a module's own
// fields would be gone by the time the test checks them. With both failure switches set, raising
// wins, since enviarDTEs tests Falla first.
struct Registro {
    std::vector<QStringList> Envios;  // document numbers of each enviarDTEs call
    QString Rechazo;                  // non-empty: enviarDTEs answers False with this text
    bool Falla = false;               // enviarDTEs raises
};

// Holds the record by reference, so the Registro must outlive the module. The system object is the
// module's own, created fresh with each instance.
class ModuloFalso : public IModuloEnvioDTE {
public:
    explicit ModuloFalso(Registro& r) : R(r) {}
    TSistema& Sistema() override { return S; }
    // Ends in one of three ways: it raises, it answers False with the refusal text in Error, or it
    // answers True after marking the documents as sent. In the first two cases the documents are
    // left untouched.
    bool enviarDTEs(TComprobantes& lista, QString& Error, bool) override
    {
        QStringList n;
        for (TComprobante* c : lista.Comprobantes())
            n << c->NComp().trimmed();
        // Recorded before the outcome is decided, so refused and failed calls count too. An empty
        // list adds an empty entry, which is how a test sees that the module was called with no
        // documents.
        R.Envios.push_back(n);
        if (R.Falla)
            throw Exception(QStringLiteral("Falla simulada del envío"));
        if (!R.Rechazo.isEmpty()) {
            Error = R.Rechazo;
            return false;
        }
        // On success each document gets the texts that a real send would leave in it, so that
        // later steps find an XML and a stamp.
        for (TComprobante* c : lista.Comprobantes()) {
            c->SetXmlComp(QStringLiteral("<DTE/>"));
            c->SetXmlTimbre(QStringLiteral("<TED/>"));
            // The cast has no run-time check: every document handed to this module must really be
            // a TCompSII, or the behaviour is undefined.
            static_cast<TCompSII*>(c)->SetDatosEnvio(true);
        }
        return true;
    }
    bool consultarDTEsTrackIds(TComprobantes&) override { return false; }

private:
    Registro& R;
    TSistema S;
};

// Answers the same row whatever key it is asked for, so the certificate lookup in these tests
// cannot come back empty.
class CertificadosFalsos : public IConsultaCertificados {
public:
    std::optional<TFilaCertificado> PrimeraFila(const QString&) override
    {
        TFilaCertificado f;
        f.cuit_envio = QStringLiteral("0011111111-1");
        f.clave = QStringLiteral("636C617665");
        f.certif = QByteArray("contenido del certificado");
        // The validity range, from 2020-01-01 to 2030-01-01, must contain the fixture's fixed
        // clock of 2021-03-10. Moving the clock outside it would give the runs an expired or not
        // yet valid certificate.
        f.fecha_des = EncodeDate(2020, 1, 1);
        f.fecha_has = EncodeDate(2030, 1, 1);
        return f;
    }
};

// Writes a small PDF, or fails for the documents listed in Fallan.
struct EmisorFalso : IEmisorComprobante {
    // Points at the fixture's set and does not copy it, so numbers added after the issuer was
    // built still make it fail. Both pointers are borrowed: the set and the document must outlive
    // the issuer.
    QSet<QString>* Fallan;
    const TComprobante* Item;
    EmisorFalso(QSet<QString>* f, const TComprobante* i) : Fallan(f), Item(i) {}
    void Emitir(TipoDestinoImpresion Tipo, const QString& Destino, const QString&, const QString&, bool, bool,
                const QString&, const QString&) override
    {
        // Tested before the file is opened, so a failing document leaves no PDF behind.
        if (Fallan->contains(Item->NComp().trimmed()))
            throw Exception(QStringLiteral("La impresora no responde"));
        // Destinations other than PDF succeed without writing anything, which is enough for a
        // print to count as done.
        if (Tipo == tdiPDF) {
            QFile f(Destino);
            // QFile does not create missing folders, so the caller must have made the
            // destination's folder. A failed open is reported as a test failure but does not stop
            // the run.
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n");
        }
    }
};

// The customer batch as the main window runs it: the window's data module shows the customer's destination code as
// its description, which is what the work item reads.
class AdministraCLIVentana : public TAdministraCompElectCL_CLI {
public:
    using TAdministraCompElectCL_CLI::TAdministraCompElectCL_CLI;
    // Loads through the base class first and gives up if that fails, leaving the destination code
    // alone. Only the code "M" is translated, into "E-mail"; another code such as "P" passes
    // through as it is.
    bool CargarComprobante(TComprobante& c) override
    {
        if (!TAdministraCompElectCL_CLI::CargarComprobante(c))
            return false;
        if (c.DestinoEnvio().trimmed() == QLatin1String("M"))
            c.SetDestinoEnvio(QStringLiteral("E-mail"));
        return true;
    }
};

// All managers of a test work on these same datasets, memory table and summary, so the latest
// ConsultarComprobantes decides what Listados returns, whichever manager ran it. The managers keep
// addresses of fixture members and must not outlive the fixture.
class AdministraCLITest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        // A fatal assertion inside the base SetUp returns only from that function, so the failure
        // has to be checked here before the connection is used.
        if (HasFatalFailure())
            return;
        // Freezes the time at 2021-03-10 10:00, so that rules that depend on the date give the
        // same result on any day. The clock is global, which is why TearDown resets it.
        SetClock([] { return EncodeDateTime(2021, 3, 10, 10, 0, 0, 0); });
        // The result list is shared by the whole process. Without clearing it, a line left by an
        // earlier test could satisfy a check in this one.
        ListaResultados().clear();
        Con = &Connect();
        Listado.SetConnection(Con);
        Consulta.SetConnection(Con);
        // The issuer's row carries the same CUIT that Preparar gives in the issuer data; change
        // both together.
        Sql(QStringLiteral("INSERT INTO GVA16 (CUIT, RAZON_SOCI, ETAPA_DE, ETAPA_BOLETA) "
                           "VALUES ('0076543210-3', 'Comercial Prueba', 'C', 'P')"));
        Sql(QStringLiteral("INSERT INTO GVA15 (ID_GVA15, IDENT_COMP, TIPO_COMP) VALUES (1, 'FAC', 'D'), "
                           "(2, 'BOL', 'D'), (3, 'NCC', 'C'), (4, 'NDC', 'D')"));
        // These descriptions appear in the result lines that the tests compare in full, as in "33
        // - Factura electrónica - A0001000000002: ...", so editing one breaks those checks.
        Sql(QStringLiteral("INSERT INTO GVA113 (T_DOC_DTE, DESC_DTE) VALUES ('33', 'Factura electrónica'), "
                           "('39', 'Boleta electrónica'), ('56', 'Nota de débito electrónica'), "
                           "('61', 'Nota de crédito electrónica')"));
        // Book 1 is the one Documento writes into each document, and its expiry of 2022-01-01
        // falls after the fixed clock.
        Sql(QStringLiteral("INSERT INTO GVA43 (ID_GVA43, TALONARIO, FECHA_VTO, DI_IMG_TYP, DESTINO) VALUES "
                           "(1, 1, '20220101', 'factura.typ', 'Facturas')"));
        // Two opposite customers: PAPEL1 takes paper (RECIBE_DE 0, destination P, no address) and
        // ELECT1 takes mail (RECIBE_DE 1, destination M). ELECT1 has two addresses in one field,
        // separated by a semicolon: the mailer gets the whole text as one destination, while the
        // mailbox filter gets two senders.
        Sql(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT, AUT_DE, RECIBE_DE, DESTINO_DE, "
                           "MAIL_DE) VALUES (1, 'PAPEL1', 'Cliente Papel', '0012345678-5', 0, 0, 'P', ''), "
                           "(2, 'ELECT1', 'Cliente Electronico', '0022222222-2', 0, 1, 'M', "
                           "'compras@example.com; pagos@example.com')"));
    }

    // The datasets are members and are destroyed only after this method, so they are closed and
    // detached from the connection before the base class takes the database down.
    void TearDown() override
    {
        Listado.Close();
        Consulta.Close();
        Listado.SetConnection(nullptr);
        Consulta.SetConnection(nullptr);
        ResetClock();
        PgTest::TearDown();
    }

    void Sql(const QString& s) { Con->Execute(s); }
    // Trims the value, so that padding in a column does not upset comparisons with short codes
    // such as "E".
    QString Valor(const QString& sql) { return Scalar(*Con, sql).ToString().trimmed(); }

    // Writes a document as two rows, one in GVA12 and one in GVA12DE, joined by type and number.
    // The id is the key in both tables, so it must be unique within a test. Both dates are
    // 2021-03-01; a test that needs another entry date updates the row afterwards. A default
    // QString for a state is stored as an empty text, not as NULL.
    void Documento(int id, const QString& tcomp, const QString& ncomp, const QString& tipo, const QString& cliente,
                   const QString& estadoDe, const QString& estadoCli, int cantImp = 0)
    {
        // Each arg call fills the lowest markers still open: the id takes %1, the four texts take
        // %2 to %5 and the print count takes %6. The customer comes before the document type here,
        // following the column order and not the parameter order. Values go into the SQL as they
        // are, so they must not contain quotes.
        Sql(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, IMPORTE, "
                           "TALONARIO, FECHA_INGRESO, CANT_IMP) VALUES (%1, '%2', '%3', '%4', '20210301', '%5', 1190, "
                           "1, '20210301', %6)")
                .arg(id)
                .arg(tcomp, ncomp, cliente, tipo)
                .arg(cantImp));
        Sql(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, ESTADO_CLI) VALUES "
                           "(%1, '%2', '%3', '%4', '%5')")
                .arg(id)
                .arg(tcomp, ncomp, estadoDe, estadoCli));
    }

    // Builds a manager over the fixture's own datasets and fits it with the fakes before returning
    // it. Tests set modes or replace hooks after this call and before the query or run that needs
    // them.
    template <typename T> std::unique_ptr<T> Manager()
    {
        auto m = std::make_unique<T>(&Listado, &Memoria, &Consulta, &Resumen);
        Preparar(*m);
        return m;
    }

    // The fakes of a run: send module, certificate, issuer, renderer and mailer.
    void Preparar(TAdministraCompElectCL& a)
    {
        // The setters used below belong to the printing manager, so whatever is passed in must
        // derive from it. The assertion needs a void function and returns only from this one, so a
        // caller carries on with an unprepared manager.
        auto* m = dynamic_cast<TAdministraCompElectCL_Imprimir*>(&a);
        ASSERT_NE(m, nullptr);
        m->SetEsDulan(false);
        // A new module on each request, all of them writing to the same record, so the calls of
        // one test add up in R.Envios.
        m->SetFabricaModuloEnvio([this] { return std::make_unique<ModuloFalso>(R); });
        m->SetFabricaCertificado(
            [this] { return std::make_unique<TCertificadoActivo>(Certificados, QStringLiteral("ANA"), true, false); });
        m->SetDatosEmisor([] {
            TDatosEmisorDTE d;
            d.CUIT = QStringLiteral("0076543210-3");
            return d;
        });
        // Called with a document before it is processed. It supplies the image, stamp and XML
        // directly, so printing and mailing need no real send first. Further hooks are added
        // according to what the document's class can do.
        m->SetPrepararComprobante([this](TComprobante& c) {
            c.SetImgTyp(QStringLiteral("<IMAGEN/>"));
            c.SetXmlTimbre(QStringLiteral("<TED/>"));
            c.SetXmlComp(QStringLiteral("<DTE/>"));
            if (auto* imp = dynamic_cast<TCompIMP*>(&c)) {
                // The issuer belongs to the document and points back to it, which is how it knows
                // whose number to look up in Fallan.
                imp->SetEmisor(std::make_unique<EmisorFalso>(&Fallan, &c));
                // Archiving does nothing, so a run leaves no copies of its PDFs in an archive.
                imp->SetArchivarPDF([](const QString&, TCompIMP&) {});
            }
            if (auto* cli = dynamic_cast<TCompCLI*>(&c)) {
                cli->SetDatosMail([] { return TDatosMailEmpresa{}; });
                // Read when the hook runs, not when it is installed, so a test may change
                // RutEmpresa at any time before the documents are prepared.
                cli->SetRutEmpresa(RutEmpresa);
                // Records the destination only and ignores the attachments. It does not raise, so
                // each mail handed to it counts as sent.
                cli->SetEnviarMail(
                    [this](const TDatosMailEmpresa&, const QString& destino, const QStringList&) { Mails << destino; });
            }
        });
    }

    // Sorted, so that tests check which documents are listed and not their order; a document
    // listed twice would show up twice. The walk leaves the table at its end, so a test that works
    // on the current row must Locate it afterwards.
    QStringList Listados()
    {
        QStringList n;
        Memoria.First();
        while (!Memoria.Eof()) {
            n << Memoria.FieldByName(QStringLiteral("N_COMP"))->AsString().trimmed();
            Memoria.Next();
        }
        n.sort();
        return n;
    }

    void Deseleccionar(const QString& ncomp)
    {
        // Locate also makes the row current, and the edit below applies to that row. If the number
        // is not listed, the assertion leaves this helper only, and the test goes on.
        ASSERT_TRUE(Memoria.Locate(QStringLiteral("N_COMP"), Variant(ncomp))) << ncomp.toStdString();
        Memoria.Edit();
        Memoria.FieldByName(QStringLiteral("SELECCIONADO"))->SetAsBoolean(false);
        Memoria.Post();
    }

    db::Connection* Con = nullptr;
    TCustomADODataSet Listado;
    TCustomADODataSet Consulta;
    // The listing itself: queries fill it, runs read the selected rows from it, and the tests move
    // its current row.
    TCustomMemDataJw Memoria;
    TResumenDTE Resumen;
    CertificadosFalsos Certificados;
    Registro R;
    QSet<QString> Fallan;
    QStringList Mails;
    // Without the leading zeros that the database row and the issuer data carry (0076543210-3).
    QString RutEmpresa = QStringLiteral("76543210-3");
};

// Documents 1 to 3 can be printed and 4 to 6 each miss one condition. The same run then proves
// three things: a failure stays with its own document, the counter starts afresh, and the failed
// document remains pending.
TEST_F(AdministraCLITest, OneFailingPrintStopsNothingAndThePrintedCountIsOfThisRun)
{
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("PAPEL1"), QStringLiteral("A"), QString());
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0001000000002"), QStringLiteral("33"),
              QStringLiteral("PAPEL1"), QStringLiteral("A"), QString());
    Documento(3, QStringLiteral("FAC"), QStringLiteral("A0001000000003"), QStringLiteral("33"),
              QStringLiteral("PAPEL1"), QStringLiteral("A"), QString());
    // Not for paper: an electronic customer, a document not yet accepted, one already printed.
    Documento(4, QStringLiteral("FAC"), QStringLiteral("A0001000000004"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("E"));
    Documento(5, QStringLiteral("FAC"), QStringLiteral("A0001000000005"), QStringLiteral("33"),
              QStringLiteral("PAPEL1"), QStringLiteral("S"), QString());
    Documento(6, QStringLiteral("FAC"), QStringLiteral("A0001000000006"), QStringLiteral("33"),
              QStringLiteral("PAPEL1"), QStringLiteral("A"), QStringLiteral("A"), 1);
    auto m = Manager<TAdministraCompElectCL_Imprimir>();
    m->ConsultarComprobantes();
    ASSERT_EQ(Listados(), (QStringList{QStringLiteral("A0001000000001"), QStringLiteral("A0001000000002"),
                                       QStringLiteral("A0001000000003")}));
    // The second document fails; the third is still printed.
    Fallan << QStringLiteral("A0001000000002");
    // A leftover from an imagined earlier run. If the run did not reset the counter, the two
    // prints would leave 101 instead of 2.
    Resumen.SetDTEImpresos(99);
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    EXPECT_TRUE(ListaResultados().contains(
        QStringLiteral("33 - Factura electrónica - A0001000000002: No se pudo imprimir el comprobante: La impresora no "
                       "responde")))
        << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_IMP FROM GVA12 WHERE N_COMP = 'A0001000000001'")), "1");
    // The count goes up only after a successful print, so the failed document stays at 0 and can
    // be printed in a later run.
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_IMP FROM GVA12 WHERE N_COMP = 'A0001000000002'")), "0");
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_IMP FROM GVA12 WHERE N_COMP = 'A0001000000003'")), "1");
    // Two printed in this run, whatever the refreshed list still holds (the failed one).
    EXPECT_EQ(Resumen.DTEImpresos(), 2);
    EXPECT_EQ(Resumen.MailsEnviados(), 0);
    // The run queries again at its end: the two printed documents drop out and the failed one is
    // still listed.
    EXPECT_EQ(Listados(), QStringList{QStringLiteral("A0001000000002")});

    // Printed paper documents, now accepted by the customer, are among the accepted ones with the already printed one;
    // the electronic customer's document is there only once its customer accepted it.
    auto a = Manager<TAdministraCompElectCL_Aceptados>();
    // Refills the same memory table, so from here on Listados shows the accepted documents and no
    // longer the print listing.
    a->ConsultarComprobantes();
    EXPECT_EQ(Listados(), (QStringList{QStringLiteral("A0001000000001"), QStringLiteral("A0001000000003"),
                                       QStringLiteral("A0001000000006")}));
}

// Only document 1 qualifies. Document 2 belongs to a paper customer, 3 is a receipt of type 39,
// and 4 was already accepted by its customer.
TEST_F(AdministraCLITest, CustomerListHoldsElectronicCustomersSalesDocumentsOnly)
{
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QString());
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0001000000002"), QStringLiteral("33"),
              QStringLiteral("PAPEL1"), QStringLiteral("A"), QString());
    Documento(3, QStringLiteral("BOL"), QStringLiteral("B0001000000003"), QStringLiteral("39"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QString());
    Documento(4, QStringLiteral("FAC"), QStringLiteral("A0001000000004"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("A"));
    auto m = Manager<AdministraCLIVentana>();
    m->ConsultarComprobantes();
    EXPECT_EQ(Listados(), QStringList{QStringLiteral("A0001000000001")});

    // The run mails it to the customer's address list and counts one mail.
    m->EnviarRecibir(true, 0);
    // One entry for two addresses: the customer's list goes to the mailer whole, which is also why
    // the counter below is 1 and not 2.
    EXPECT_EQ(Mails, QStringList{QStringLiteral("compras@example.com; pagos@example.com")})
        << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(Resumen.MailsEnviados(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_CLI FROM GVA12DE WHERE N_COMP = 'A0001000000001'")), "E");
}

// Four documents in the same state separate the two conditions: document 1 is selected but of type
// 33, document 4 is of a type that can change but is not selected, and 2 and 3 meet both.
TEST_F(AdministraCLITest, RejectingByHandChangesOnlyTheSelectedRowsAndNeverTypes33And34)
{
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("E"));
    Documento(2, QStringLiteral("NDC"), QStringLiteral("A0001000000002"), QStringLiteral("56"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("E"));
    Documento(3, QStringLiteral("NCC"), QStringLiteral("A0001000000003"), QStringLiteral("61"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("E"));
    Documento(4, QStringLiteral("NDC"), QStringLiteral("A0001000000004"), QStringLiteral("56"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("E"));
    auto m = Manager<TAdministraCompElectCL_CLI>();
    m->ConsultarComprobantes();
    // Documents already mailed (state E) stay in the customer listing until they are settled,
    // which is what allows rejecting them here.
    ASSERT_EQ(Listados().size(), 4);
    Deseleccionar(QStringLiteral("A0001000000004"));
    m->CambiarEstados(QStringLiteral("Rechazado"));
    const auto estado = [this](const char* n) {
        return Valor(QStringLiteral("SELECT ESTADO_CLI FROM GVA12DE WHERE N_COMP = '%1'").arg(QLatin1String(n)));
    };
    EXPECT_EQ(estado("A0001000000001"), "E");  // type 33 keeps its state
    EXPECT_EQ(estado("A0001000000002"), "R");
    EXPECT_EQ(estado("A0001000000003"), "R");
    EXPECT_EQ(estado("A0001000000004"), "E");  // not selected
}

TEST_F(AdministraCLITest, ReceiptXmlThroughTheSendModuleAndItsFailures)
{
    Documento(1, QStringLiteral("BOL"), QStringLiteral("B0001000000001"), QStringLiteral("39"),
              QStringLiteral("ELECT1"), QStringLiteral("P"), QString());
    auto m = Manager<TAdministraCompElectCL_Boleta>();
    // Must come before the query. In the normal mode a receipt in state P entered on 2021-03-01 is
    // not listed, as the receipt listing test below shows with the same date.
    m->SetSoloGeneraXML(true);
    m->ConsultarComprobantes();
    ASSERT_EQ(Listados(), QStringList{QStringLiteral("B0001000000001")});

    EXPECT_TRUE(m->GenerarXml(QStringLiteral("BOL"), QStringLiteral("B0001000000001")));
    // Proves that the XML came through the send module, with this document alone in its list.
    ASSERT_EQ(R.Envios.size(), 1u);
    EXPECT_EQ(R.Envios[0], QStringList{QStringLiteral("B0001000000001")});

    // A document that is not listed: the send module gets an empty list and decides.
    EXPECT_TRUE(m->GenerarXml(QStringLiteral("BOL"), QStringLiteral("B0001000000099")));
    ASSERT_EQ(R.Envios.size(), 2u);
    EXPECT_TRUE(R.Envios[1].isEmpty());

    // The module's refusal carries its own text; a failure carries the prefix.
    R.Rechazo = QStringLiteral("Sin folios disponibles");
    // Written as try and catch because the message has to be compared; the ADD_FAILURE line
    // reports the case where nothing was raised.
    try {
        m->GenerarXml(QStringLiteral("BOL"), QStringLiteral("B0001000000001"));
        ADD_FAILURE() << "sin excepción";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Sin folios disponibles"));
    }
    // The refusal is cleared so that the next error can come only from the raised exception.
    R.Rechazo.clear();
    R.Falla = true;
    try {
        m->GenerarXml(QStringLiteral("BOL"), QStringLiteral("B0001000000001"));
        ADD_FAILURE() << "sin excepción";
    } catch (const Exception& e) {
        // The prefix is put before the module's own text, "Falla simulada del envío", so the
        // original cause still reaches the user.
        EXPECT_EQ(e.Message(), QStringLiteral("No se puede generar el xml. Falla simulada del envío"));
    }
    // The memory table is back where it was and unsorted.
    EXPECT_EQ(Memoria.FieldByName(QStringLiteral("N_COMP"))->AsString().trimmed(), QStringLiteral("B0001000000001"));
}

}  // namespace

namespace {

// A mailbox reader that records when the attachments are asked for, and may fail like an unreachable mailbox.
struct LecturaFalsa : TAdministraLecturaMail {
    // Kept outside the reader because the run destroys the reader when it ends, and the checks
    // come after that.
    struct Visto {
        int Llamadas = 0;
        QStringList Remitentes, Desde;
        QString Carpeta;
        bool Falla = false;
    };
    Visto* V;
    // The folder is noted at construction, since it can no longer be asked for once the reader is
    // gone.
    LecturaFalsa(const QString& carpeta, Visto* v) : TAdministraLecturaMail(carpeta), V(v) { V->Carpeta = Carpeta(); }
    void GrabarAdjuntos() override
    {
        // Counted before the failure is raised, so a failed reading also shows as one call.
        ++V->Llamadas;
        // The filters may be absent; the lists then stay empty.
        if (Filtros()) {
            V->Remitentes = Filtros()->FromList();
            V->Desde = Filtros()->FromDate();
        }
        if (V->Falla)
            throw Exception(QStringLiteral("No se pudo conectar con el servidor de correo"));
    }
};

// Two documents of one customer, mailed on 8 and 4 March, must lead to a single reading of the
// mailbox with the filters of both already merged.
TEST_F(AdministraCLITest, MailboxIsReadOnceAfterEveryFilterAndItsFolderGoesAlsoOnFailure)
{
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("E"));
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0001000000002"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("E"));
    Sql(QStringLiteral("UPDATE GVA12DE SET FE_ENV_CLI = '20210308' WHERE N_COMP = 'A0001000000001'"));
    Sql(QStringLiteral("UPDATE GVA12DE SET FE_ENV_CLI = '20210304' WHERE N_COMP = 'A0001000000002'"));
    QTemporaryDir raiz;
    LecturaFalsa::Visto v;
    auto m = Manager<AdministraCLIVentana>();
    m->SetRecepcionAutomaticaMail(true);
    // The lambda captures the temporary folder and the record by reference. Both are declared
    // before the manager and so are destroyed after it.
    m->SetFabricaLecturaMail(
        [&] { return std::make_unique<LecturaFalsa>(raiz.filePath(QStringLiteral("corrida")), &v); });
    m->ConsultarComprobantes();
    ASSERT_EQ(Listados().size(), 2);
    m->EnviarRecibir(true, 0);
    EXPECT_EQ(v.Llamadas, 1);
    // Both addresses of the customer, each from the earlier mailing date of its two documents.
    EXPECT_EQ(v.Remitentes, (QStringList{QStringLiteral("compras@example.com"), QStringLiteral("pagos@example.com")}));
    const QString desde = FormatDateTime(FormatSettings().ShortDateFormat, EncodeDate(2021, 3, 4));
    // The two lists run in parallel, so each sender has its own date. The dates travel as text in
    // the short date format, hence the same formatting for the expected value: the earlier of 8
    // and 4 March, once per address.
    EXPECT_EQ(v.Desde, (QStringList{desde, desde}));
    EXPECT_FALSE(QDir(v.Carpeta).exists());
    // The manager lets go of the reader when the run ends, so the next run has to create another
    // one through the factory.
    EXPECT_EQ(m->AdministraLecturaMail(), nullptr);

    // Resets the record in place, because the factory holds its address. The call count starts
    // again at 0, so the 1 checked below belongs to the second run alone.
    v = {};
    v.Falla = true;
    m->ConsultarComprobantes();
    // Unlike a failing document, which becomes a line in the results, an unreachable mailbox
    // raises out of the run. The folder must be removed on that path as well.
    EXPECT_THROW(m->EnviarRecibir(true, 0), Exception);
    EXPECT_EQ(v.Llamadas, 1);
    // The record was emptied before this run, so a folder name here shows that a second reader was
    // created and that the next check looks at its folder.
    EXPECT_FALSE(v.Carpeta.isEmpty());
    EXPECT_FALSE(QDir(v.Carpeta).exists());
}

}  // namespace

namespace {

// A customer without a mail address: its document's line names the document, the customer and what to do (the log
// the same), and the run goes on with the other customers.
TEST_F(AdministraCLITest, ACustomerWithoutAddressStopsNoOtherCustomer)
{
    // The address is two spaces and not an empty text: a blank field must also count as having no
    // address.
    Sql(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT, AUT_DE, RECIBE_DE, DESTINO_DE, "
                       "MAIL_DE) VALUES (3, 'C00009', 'Cliente Sin Correo', '0033333333-3', 0, 1, 'M', '  ')"));
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("C00009"), QStringLiteral("A"), QString());
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0001000000002"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QString());
    auto m = Manager<AdministraCLIVentana>();
    m->ConsultarComprobantes();
    ASSERT_EQ(Listados().size(), 2);
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    EXPECT_EQ(Mails, QStringList{QStringLiteral("compras@example.com; pagos@example.com")});
    const QString linea = QStringLiteral("33 - Factura electrónica - A0001000000001: No se envió por mail: el cliente "
                                         "C00009 Cliente Sin Correo no tiene una cuenta de correo para documentos "
                                         "electrónicos. Registre una cuenta de correo del cliente en la ficha del "
                                         "cliente y envíe el documento desde \"Pendientes de aceptar por los "
                                         "clientes\".");
    EXPECT_TRUE(ListaResultados().contains(linea)) << ListaResultados().join(u'\n').toStdString();
    EXPECT_TRUE(ListaResultados().contains(QStringLiteral("33 - Factura electrónica - A0001000000002: Mail Enviado")));
    // Neither the state nor the mail count moves, so the document remains pending and can be sent
    // once the customer has an address.
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_CLI FROM GVA12DE WHERE N_COMP = 'A0001000000001'")), "");
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_MAIL FROM GVA12 WHERE N_COMP = 'A0001000000001'")), "0");
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_CLI FROM GVA12DE WHERE N_COMP = 'A0001000000002'")), "E");
}

TEST_F(AdministraCLITest, ARefusedRecipientStopsNoOtherCustomer)
{
    Sql(QStringLiteral(
        "INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT, AUT_DE, RECIBE_DE, DESTINO_DE, "
        "MAIL_DE) VALUES (3, 'ELECT2', 'Otro Cliente', '0033333333-3', 0, 1, 'M', 'rechaza@example.com')"));
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("ELECT2"), QStringLiteral("A"), QString());
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0001000000002"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QString());
    auto m = Manager<AdministraCLIVentana>();
    // The mail server refuses the first customer's address.
    m->SetPrepararComprobante([this](TComprobante& c) {
        c.SetImgTyp(QStringLiteral("<IMAGEN/>"));
        c.SetXmlTimbre(QStringLiteral("<TED/>"));
        c.SetXmlComp(QStringLiteral("<DTE/>"));
        // The reference form of the cast raises std::bad_cast for a document of another class,
        // where the pointer form used in Preparar would just skip it.
        auto& cli = dynamic_cast<TCompCLI&>(c);
        cli.SetEmisor(std::make_unique<EmisorFalso>(&Fallan, &c));
        cli.SetArchivarPDF([](const QString&, TCompIMP&) {});
        cli.SetDatosMail([] { return TDatosMailEmpresa{}; });
        cli.SetEnviarMail([this](const TDatosMailEmpresa&, const QString& destino, const QStringList&) {
            // Raises before recording, so Mails holds accepted destinations only.
            if (destino.contains(QStringLiteral("rechaza")))
                throw Exception(QStringLiteral("550 destinatario rechazado"));
            Mails << destino;
        });
    });
    m->ConsultarComprobantes();
    ASSERT_EQ(Listados().size(), 2);
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    EXPECT_EQ(Mails, QStringList{QStringLiteral("compras@example.com; pagos@example.com")});
    // The mail server's text goes into the document's line as it came, after the type, description
    // and number.
    EXPECT_TRUE(ListaResultados().contains(
        QStringLiteral("33 - Factura electrónica - A0001000000001: 550 destinatario rechazado")))
        << ListaResultados().join(u'\n').toStdString();
    // Two mails were tried and one was accepted; the refused one is not counted.
    EXPECT_EQ(Resumen.MailsEnviados(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_CLI FROM GVA12DE WHERE N_COMP = 'A0001000000001'")), "");
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_CLI FROM GVA12DE WHERE N_COMP = 'A0001000000002'")), "E");
}

}  // namespace

namespace {

TEST_F(AdministraCLITest, ReceiptListingHoldsReceiptsOnlyAndOldStagePReceiptsWithoutState)
{
    Documento(1, QStringLiteral("BOL"), QStringLiteral("B0001000000001"), QStringLiteral("39"),
              QStringLiteral("ELECT1"), QStringLiteral("P"), QString());
    // Documents 1 and 2 are both in state P and differ only in their entry date, 2020-12-31
    // against 2021-03-01. That date alone decides that the first is listed and the second is not.
    Sql(QStringLiteral("UPDATE GVA12 SET FECHA_INGRESO = '20201231' WHERE N_COMP = 'B0001000000001'"));
    Documento(2, QStringLiteral("BOL"), QStringLiteral("B0001000000002"), QStringLiteral("39"),
              QStringLiteral("ELECT1"), QStringLiteral("P"), QString());
    Documento(3, QStringLiteral("BOL"), QStringLiteral("B0001000000003"), QStringLiteral("39"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QString());
    Documento(4, QStringLiteral("FAC"), QStringLiteral("A0001000000004"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QString());
    auto m = Manager<TAdministraCompElectCL_Boleta>();
    m->ConsultarComprobantes();
    EXPECT_EQ(Listados(), (QStringList{QStringLiteral("B0001000000001"), QStringLiteral("B0001000000003")}));
    ASSERT_TRUE(Memoria.Locate(QStringLiteral("N_COMP"), Variant(QStringLiteral("B0001000000001"))));
    // The listing blanks the state of the old receipt, although its row in GVA12DE still says P.
    EXPECT_TRUE(Memoria.FieldByName(QStringLiteral("ESTADO_DE"))->IsNull());
    // Printing lists every receipt that is not void, whatever its state.
    m->SetEsImpresionBoleta(true);
    // The mode takes effect at the next query. Receipt 2, left out above, now appears, while the
    // invoice stays out in both modes.
    m->ConsultarComprobantes();
    EXPECT_EQ(Listados(), (QStringList{QStringLiteral("B0001000000001"), QStringLiteral("B0001000000002"),
                                       QStringLiteral("B0001000000003")}));
}

}  // namespace

namespace {

// Both rows are equally eligible and selected by default, so a single mail shows that the current
// row decides and not the selection.
TEST_F(AdministraCLITest, ResendMailsTheCurrentRowOnly)
{
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("E"));
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0001000000002"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("E"));
    auto m = Manager<AdministraCLIVentana>();
    m->ConsultarComprobantes();
    ASSERT_TRUE(Memoria.Locate(QStringLiteral("N_COMP"), Variant(QStringLiteral("A0001000000002"))));
    // A resend starts with a clean result list: the comparison below is for the exact list, so
    // this line must have disappeared.
    ListaResultados() << QStringLiteral("línea de otra corrida");
    m->Reenviar();
    EXPECT_EQ(Mails, QStringList{QStringLiteral("compras@example.com; pagos@example.com")});
    EXPECT_EQ(ListaResultados(),
              QStringList{QStringLiteral("33 - Factura electrónica - A0001000000002: Mail Enviado")});
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_MAIL FROM GVA12 WHERE N_COMP = 'A0001000000001'")), "0");
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_MAIL FROM GVA12 WHERE N_COMP = 'A0001000000002'")), "1");
    EXPECT_EQ(Listados().size(), 2);  // listed again

    // A row whose tax-authority state changed since it was listed is not mailed.
    ASSERT_TRUE(Memoria.Locate(QStringLiteral("N_COMP"), Variant(QStringLiteral("A0001000000001"))));
    // Changed in the database only; the memory table still shows the accepted state. The resend
    // must therefore check the stored state again and not trust the listed row.
    Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'O' WHERE N_COMP = 'A0001000000001'"));
    Mails.clear();
    m->Reenviar();
    EXPECT_TRUE(Mails.isEmpty());
    // The line of the first resend is gone too, so the list is cleared even when nothing is
    // mailed.
    EXPECT_TRUE(ListaResultados().isEmpty());
}

TEST_F(AdministraCLITest, AnswerFileChosenByHandSettlesTheCurrentRow)
{
    // The answer fixture accepts invoice 1520 of issuer 77777777-7.
    RutEmpresa = QStringLiteral("77777777-7");
    // The last eight digits of the number, 00001520, are the invoice 1520 named in the answer; the
    // second document ends in 00001521.
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0000100001520"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("E"));
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0000100001521"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("E"));
    // Without a WHERE, this marks both documents as mailed, each with a file name built from its
    // number, such as CLI_FACA0000100001520.xml.
    Sql(QStringLiteral("UPDATE GVA12DE SET AR_ENV_CLI = 'CLI_FAC' || N_COMP || '.xml', FE_ENV_CLI = '20210308'"));
    const QString archivo = QStringLiteral(OVLN_FIXTURES_DIR "/rtacli/aceptacion.xml");
    auto m = Manager<AdministraCLIVentana>();
    m->ConsultarComprobantes();
    const auto estado = [this](const char* n) {
        return Valor(QStringLiteral("SELECT ESTADO_CLI FROM GVA12DE WHERE N_COMP = '%1'").arg(QLatin1String(n)));
    };

    // On another document the file says nothing.
    ASSERT_TRUE(Memoria.Locate(QStringLiteral("N_COMP"), Variant(QStringLiteral("A0000100001521"))));
    // Evaluates the file against the current row only. The file is a valid answer, but to 1520, so
    // for 1521 the result is a message and no change of state.
    m->EvaluarXMLRtaCli(archivo);
    EXPECT_EQ(
        ListaResultados(),
        QStringList{QStringLiteral("33 - Factura electrónica - A0000100001521: No existe información en los mails.")});
    EXPECT_EQ(estado("A0000100001521"), "E");

    ASSERT_TRUE(Memoria.Locate(QStringLiteral("N_COMP"), Variant(QStringLiteral("A0000100001520"))));
    m->EvaluarXMLRtaCli(archivo);
    EXPECT_EQ(estado("A0000100001520"), "A") << ListaResultados().join(u'\n').toStdString();
    EXPECT_TRUE(Valor(QStringLiteral("SELECT XML_RES_CL FROM GVA12DE WHERE N_COMP = 'A0000100001520'"))
                    .contains(QStringLiteral("Aceptado sin observaciones")));
    // Checked again after the file was accepted for 1520, to show that settling one row does not
    // touch its neighbour.
    EXPECT_EQ(estado("A0000100001521"), "E");
    EXPECT_EQ(m->XML_A_Evaluar(), archivo);
}

// The customer run as the window and the demo start it: through the main data module, whose calculated destination
// ("M" shown as "E-mail") is what the item reads; then the PDF of a listed document.
TEST_F(AdministraCLITest, CustomerRunThroughTheDataModule)
{
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QString());
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0001000000002"), QStringLiteral("33"),
              QStringLiteral("PAPEL1"), QStringLiteral("A"), QString());
    TdmOvln dm(Con);
    // Has to be set before the first query, so that the managers the module creates work with the
    // fakes.
    dm.SetPrepararAdministrador([this](TAdministraCompElectCL& a) { Preparar(a); });
    const Variant n;
    dm.ConsultarPendientesCLI(true, true, true, true, n, n, n, n, n, n, n, n);
    ASSERT_EQ(dm.mdstCompPendCLI.RecordCount(), 1);
    EXPECT_EQ(dm.mdstCompPendCLI.FieldByName(QStringLiteral("Destino"))->AsString(), QStringLiteral("E-mail"));
    dm.Enviar_Recibir_CLI(false, true);
    EXPECT_EQ(Mails, QStringList{QStringLiteral("compras@example.com; pagos@example.com")})
        << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(dm.ResumenDTE().MailsEnviados(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_CLI FROM GVA12DE WHERE N_COMP = 'A0001000000001'")), "E");
    EXPECT_EQ(dm.mdstCompPendCLI.FieldByName(QStringLiteral("Reenviar"))->AsString(), QStringLiteral("Reenviar"));
    // A second run mails nothing twice.
    Mails.clear();
    // After the first run the document is in state E. It is still listed, but a document already
    // mailed is not sent again by a normal run; that takes a resend.
    dm.Enviar_Recibir_CLI(false, true);
    EXPECT_TRUE(Mails.isEmpty());

    // The PDF road: a listed document's file; none for one not listed.
    const QString pdf = dm.ConsultarPDFCompCLI(QStringLiteral("FAC"), QStringLiteral("A0001000000001"));
    EXPECT_TRUE(pdf.endsWith(QStringLiteral("FACA0001000000001.pdf"))) << pdf.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
    // This document exists in the database but belongs to the paper customer, so the customer list
    // does not hold it. The answer is an empty path and not an error.
    EXPECT_TRUE(dm.ConsultarPDFCompCLI(QStringLiteral("FAC"), QStringLiteral("A0001000000002")).isEmpty());

    // The printed paper document, once the customer accepted it, is in the accepted list with its PDF.
    dm.ConsultarPendientesIMP(n, n, n, n, n, n, n, n);
    ASSERT_EQ(dm.mdstCompPendIMP.RecordCount(), 1);
    dm.ImprimirDocumentos(true);
    EXPECT_EQ(dm.ResumenDTE().DTEImpresos(), 1);
    // The list is queried again after printing, and its only document is no longer pending.
    EXPECT_TRUE(dm.mdstCompPendIMP.IsEmpty());
    Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = 'A' WHERE N_COMP = 'A0001000000002'"));
    dm.ConsultarAceptados(n, n, n, n, n, n, n, n);
    ASSERT_EQ(dm.mdstCompAcept.RecordCount(), 1);
    // Looks the document up in the accepted list, so that list must have been queried first.
    const QString aceptado = dm.ConsultarPDFCompAcept(QStringLiteral("FAC"), QStringLiteral("A0001000000002"));
    EXPECT_TRUE(QFile::exists(aceptado)) << aceptado.toStdString();
}

}  // namespace
