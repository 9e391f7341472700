// The main data module on the test database: the calculated texts of the tabs, the customer list with every state
// flag off, the receipt manager's two places, the single-document lookups, the books of the accepted list, and the
// tax-authority state given by hand (its reason at a fixed moment, its failures logged and answered False).
#include "admin/udmOvln.h"

#include "admin/uDmAdminTalonarios.h"
#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RegistryStore.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The key the test database's dbo.Fn_obtenerproximonumero decodes with (sql/pg-compat.sql).
const QString Clave = QStringLiteral("Ovln#Talonario");

// The table goes through both static functions in turn, with no database: the customer's choice
// and the book's two flags give a code, and that code gives the text.
TEST(DmOvlnCalculos, DestinationCodeAndItsText)
{
    // Each row holds the customer's choice, the book's print and mail flags, and the code and text
    // expected. With "T" or a blank choice the flags decide: both give "A", print alone "P", mail
    // alone "M", neither gives an empty code. The row with two spaces shows that blanks count as
    // no choice.
    const struct {
        const char* DestinoDe;
        bool Imp, Mail;
        const char* Codigo;
        const char* Texto;
    } casos[] = {
        {"M", false, false, "M", "E-mail"},  // the customer's choice wins over the book
        {"P", false, true, "P", "Papel"},
        {"A", false, false, "A", "Mail/Papel"},
        {"T", true, true, "A", "Mail/Papel"},  // "T": the book decides
        {"T", true, false, "P", "Papel"},
        {"", false, true, "M", "E-mail"},
        {"  ", true, true, "A", "Mail/Papel"},
        {"", false, false, "", ""},
        {"X", true, true, "X", ""},  // an unknown choice shows nothing
    };
    for (const auto& c : casos) {
        // The code just obtained, not the one in the table, is passed on to the text function, so
        // the pair is checked as a chain. An unknown "X" comes through unchanged and only its text
        // is empty.
        const QString codigo = TdmOvln::CodigoDestino(QString::fromLatin1(c.DestinoDe), c.Imp, c.Mail);
        EXPECT_EQ(codigo, QString::fromLatin1(c.Codigo)) << c.DestinoDe << c.Imp << c.Mail;
        EXPECT_EQ(TdmOvln::DescripcionDestino(codigo), QString::fromLatin1(c.Texto)) << c.DestinoDe;
    }
}

TEST(DmOvlnCalculos, StateTexts)
{
    // An empty document state has no text here, and neither has the unknown "G".
    const std::pair<const char*, const char*> de[] = {
        {"P", "Pendiente"}, {"S", "Enviado"}, {"R", "Rechazado"}, {"A", "Aceptado"}, {"O", "Aceptado c/ discrepancia"},
        {"", ""},           {"G", ""}};
    for (const auto& [estado, texto] : de)
        EXPECT_EQ(TdmOvln::DescripcionEstadoDE(QString::fromLatin1(estado)), QString::fromUtf8(texto)) << estado;
    // Unlike the document state, an empty customer state does have a text, "Pendiente": the
    // customer has not been sent anything yet or has no state recorded. Only the unknown "Y" gives
    // an empty text. The texts are read as UTF-8 because of the accent in "Leído".
    const std::pair<const char*, const char*> cli[] = {
        {"", "Pendiente"}, {"E", "Enviado"}, {"R", "Rechazado (comercialmente)"},
        {"A", "Aceptado"}, {"L", "Leído"},   {"O", "Aceptado c/ discrepancia"},
        {"Y", ""}};
    for (const auto& [estado, texto] : cli)
        EXPECT_EQ(TdmOvln::DescripcionEstadoCli(QString::fromLatin1(estado)), QString::fromUtf8(texto)) << estado;
}

// Gives each test a temporary root folder for paths and logs, a connection to the test database,
// and the same small set of customers, books and document types. The documents themselves are
// added by each test through Documento, since the lists expected depend on them.
class DmOvlnTest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Raiz.isValid());
        FAnterior = qgetenv("OVLN_ROOT");
        // The variable has to point at the temporary folder before the path cache and the log are
        // reset, so that what is worked out afterwards starts from the new root. LineasDelLog
        // counts on the logs landing there.
        qputenv("OVLN_ROOT", QFile::encodeName(Raiz.path()));
        TQxPaths::ResetCache();
        ResetManagedLog();
        PgTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code would go on to connect and insert after a failed preparation.
        if (HasFatalFailure())
            return;
        ListaResultados().clear();
        Con = &Connect();
        // The three letters 'P', 'C' and 'S' are what LookupsAndSalesParametersAtCreation expects
        // to read back as the document stage, the receipt stage and the receipts switch.
        Sql(QStringLiteral("INSERT INTO GVA16 (CUIT, RAZON_SOCI, ETAPA_DE, ETAPA_BOLETA, EMITE_BOLETA) "
                           "VALUES ('0076543210-3', 'Comercial Prueba', 'P', 'C', 'S')"));
        Sql(QStringLiteral("INSERT INTO GVA15 (ID_GVA15, IDENT_COMP, TIPO_COMP) VALUES (1, 'FAC', 'D'), "
                           "(2, 'BOL', 'D'), (3, 'NCC', 'C')"));
        // Types 33 and 61 are expected in the general type lookup and 39 in the receipt one, hence
        // the counts of two and one in the creation test.
        Sql(QStringLiteral("INSERT INTO GVA113 (T_DOC_DTE, DESC_DTE) VALUES ('33', 'Factura electrónica'), "
                           "('39', 'Boleta electrónica'), ('61', 'Nota de crédito electrónica')"));
        Sql(QStringLiteral("INSERT INTO GVA23 (ID_GVA23, COD_VENDED, NOMBRE_VEN) VALUES (1, 'V1', 'Vendedor Uno')"));
        // Book 1 mails, book 2 prints and mails and works on-line, book 3 holds the receipts.
        Libro(1, QStringLiteral("33"), false, true, QString());
        // The 'L' is what makes TalonarioModalidadOnLine answer true for documents of this book;
        // the other two books leave the field empty.
        Libro(2, QStringLiteral("33"), true, true, QStringLiteral("L"));
        Libro(3, QStringLiteral("39"), true, false, QString());
        // The three customers cover the ways a destination is chosen: ELECT1 fixes "M", ELECT2 has
        // "T" and so follows the book of each document, and PAPEL1 fixes "P".
        Sql(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT, AUT_DE, RECIBE_DE, DESTINO_DE, "
                           "MAIL_DE) VALUES (1, 'ELECT1', 'Cliente Correo', '0022222222-2', 0, 1, 'M', "
                           "'compras@example.com'), (2, 'ELECT2', 'Cliente Libro', '0033333333-3', 0, 1, 'T', "
                           "'pagos@example.com'), (3, 'PAPEL1', 'Cliente Papel', '0012345678-5', 0, 0, 'P', '')"));
    }

    // Runs after a test that stopped at a fatal assertion too, so the clock and the log are put
    // back here and not at the end of the tests that change them.
    void TearDown() override
    {
        PgTest::TearDown();
        ResetClock();
        ResetManagedLog();
        // qgetenv gives an empty array both for a variable that is not set and for one set to
        // nothing, so either case ends with the variable removed.
        if (FAnterior.isEmpty())
            qunsetenv("OVLN_ROOT");
        else
            qputenv("OVLN_ROOT", FAnterior);
        // Dropped again after the variable is back, or later tests could go on using paths inside
        // the temporary folder.
        TQxPaths::ResetCache();
    }

    // Usable only once SetUp has assigned Con; the seed rows go through here as well.
    void Sql(const QString& s) { Con->Execute(s); }
    // Reads a single value as text and trims it, so that padding in the column does not upset the
    // comparisons.
    QString Valor(const QString& sql) { return Scalar(*Con, sql).ToString().trimmed(); }

    // Adds a book together with its authorised folio range. The one id serves as key, book number
    // and part of the names, so Libro(2, ...) gives 'Libro 2' and 'Impresora 2', the texts the
    // book list test looks for.
    void Libro(int id, const QString& tipo, bool imprime, bool mail, const QString& modalidad)
    {
        // The next number is stored encoded with Clave, because the database function decodes it
        // with that same key. Each arg call fills the lowest markers left: the id goes into every
        // %1, the type and the encoded number into %2 and %3, then the two flags and the mode.
        Sql(QStringLiteral("INSERT INTO GVA43 (ID_GVA43, TALONARIO, DESCRIP, T_DOC_DTE, SUCURSAL, NRO_DESDE, "
                           "NRO_HASTA, PROXIMO, DOC_ELECTR, FECHA_VTO, IMP_DE, MAIL_DE, MET_CON_DE, DESTINO) VALUES "
                           "(%1, %1, 'Libro %1', '%2', '0001', '00000001', '00001000', '%3', 1, '20900101', %4, %5, "
                           "'%6', 'Impresora %1')")
                .arg(id)
                .arg(tipo, CodificarProximoNumero(QStringLiteral("5"), Clave))
                .arg(imprime ? 1 : 0)
                .arg(mail ? 1 : 0)
                .arg(modalidad));
        // The range 1 to 1000 matches the NRO_DESDE and NRO_HASTA of the book, and carries the
        // same document type.
        Sql(QStringLiteral("INSERT INTO GVA116 (ID_GVA116, ID_GVA43, T_DOC_DTE, FOLIO_DES, FOLIO_HAS, XML_FOLIO, "
                           "FECHA_AUT) VALUES (%1, %1, '%2', 1, 1000, '<AUTORIZACION/>', '20230102')")
                .arg(id)
                .arg(tipo));
    }

    // Adds one document as two rows, the header in GVA12 and the states in GVA12DE, tied by the
    // same type and number. Every document gets the date 1 March 2021 and the amount 1190; a test
    // that needs another date updates it afterwards. Without a book given it goes to book 1, which
    // only mails.
    void Documento(int id, const QString& tcomp, const QString& ncomp, const QString& tipo, const QString& cliente,
                   const QString& estadoDe, const QString& estadoCli, int talonario = 1)
    {
        // The column list has the customer before the document type, the reverse of the
        // parameters, so the arg call below passes cliente and then tipo. Swapping them would
        // still compile, as both are strings.
        Sql(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, IMPORTE, "
                           "TALONARIO, FECHA_INGRESO) VALUES (%1, '%2', '%3', '%4', '20210301', '%5', 1190, %6, "
                           "'20210301')")
                .arg(id)
                .arg(tcomp, ncomp, cliente, tipo)
                .arg(talonario));
        Sql(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, ESTADO_CLI) VALUES "
                           "(%1, '%2', '%3', '%4', '%5')")
                .arg(id)
                .arg(tcomp, ncomp, estadoDe, estadoCli));
    }

    // Collects the document numbers and sorts them, so the expected lists do not depend on the
    // order of the query. It moves the cursor to the end of the dataset, which matters to whoever
    // reads a field afterwards.
    static QStringList Numeros(TDataSet& m)
    {
        QStringList n;
        for (m.First(); !m.Eof(); m.Next())
            n << m.FieldByName(QStringLiteral("N_COMP"))->AsString().trimmed();
        n.sort();
        return n;
    }

    // The log lines that mention Texto.
    QStringList LineasDelLog(const QString& Texto) const
    {
        // Searches the whole tree below the temporary root, so the tests need not know the folder
        // or the name of the log. A file that cannot be opened is passed over, which shows up as a
        // missing line in the caller's count.
        QStringList out;
        QDirIterator it(Raiz.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // The log is decoded as code page 1252 and cut at CR LF, so each entry returned is one
            // physical line and accented text compares correctly.
            for (const QString& l : DecodeCp1252(f.readAll()).split(QStringLiteral("\r\n")))
                if (l.contains(Texto))
                    out << l;
        }
        return out;
    }

    // Stores under the registry value the key the books were encoded with, so that the module and
    // the database agree on it. The assertion stops only this helper, not the test that calls it.
    void FijarClave()
    {
        TRegistry registro(HKEY_LOCAL_MACHINE);
        // The second argument lets the key be created when it does not exist, as happens with a
        // fresh store; the write below needs an open key.
        ASSERT_TRUE(registro.OpenKey(RegKeyLlaves, true));
        registro.WriteString(RegValueClaveProximoNumero, Clave);
    }

    const Variant N;  // a filter left empty
    QTemporaryDir Raiz;
    // The value OVLN_ROOT had before the test, kept for TearDown to put back.
    QByteArray FAnterior;
    // Taken from the reference Connect returns, so the fixture does not delete it; it is null
    // until SetUp gets that far.
    db::Connection* Con = nullptr;
};

// Nothing is opened or queried after the constructor, so the counts show that creating the module
// is enough to fill the lookups and the sales parameters.
TEST_F(DmOvlnTest, LookupsAndSalesParametersAtCreation)
{
    TdmOvln dm(Con);
    EXPECT_EQ(dm.ParametrosVentas().EmiteBoletas(), QStringLiteral("S"));
    EXPECT_EQ(dm.ParametrosVentas().EtapaDE(), QStringLiteral("P"));
    EXPECT_EQ(dm.ParametrosVentas().EtapaBoleta(), QStringLiteral("C"));
    EXPECT_EQ(dm.dstCliente.RecordCount(), 3);
    EXPECT_EQ(dm.dstVendedor.RecordCount(), 1);
    EXPECT_EQ(dm.dstTalonario.RecordCount(), 3);
    EXPECT_EQ(dm.dstTipoComp.RecordCount(), 2);  // 33 and 61
    EXPECT_EQ(dm.dstTipoCompBoleta.RecordCount(), 1);
    // Both switches start off; the receipt manager test turns them on through their setters.
    EXPECT_FALSE(dm.SoloGeneraXML());
    EXPECT_FALSE(dm.ImprimirBoleta());
}

TEST_F(DmOvlnTest, CustomerListCalculatedFields)
{
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QString());
    // ELECT2 leaves the choice to the book, so this document in book 2 and the next one in book 1
    // get different destinations for the same customer.
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0001000000002"), QStringLiteral("33"),
              QStringLiteral("ELECT2"), QStringLiteral("A"), QStringLiteral("E"), 2);
    Documento(3, QStringLiteral("FAC"), QStringLiteral("A0001000000003"), QStringLiteral("33"),
              QStringLiteral("ELECT2"), QStringLiteral("A"), QStringLiteral("L"), 1);
    TdmOvln dm(Con);
    // The four flags ask for every customer state they cover, and the eight empty filters leave
    // the list unrestricted.
    dm.ConsultarPendientesCLI(true, true, true, true, N, N, N, N, N, N, N, N);
    TCustomMemDataJw& m = dm.mdstCompPendCLI;
    ASSERT_EQ(Numeros(m).size(), 3);
    // Of these three states only "E" offers "Reenviar"; a document still pending and one already
    // read leave that column empty.
    const struct {
        const char* NComp;
        const char* Destino;
        const char* Estado;
        const char* Reenviar;
    } filas[] = {
        {"A0001000000001", "E-mail", "Pendiente", ""},            // the customer's "M"
        {"A0001000000002", "Mail/Papel", "Enviado", "Reenviar"},  // "T": a book that prints and mails
        {"A0001000000003", "E-mail", "Leído", ""},                // "T": a book that mails
    };
    for (const auto& f : filas) {
        // Numeros has left the cursor at the end and the order of the rows is not assumed, so each
        // row is found by its number before its fields are read.
        ASSERT_TRUE(m.Locate(QStringLiteral("N_COMP"), Variant(QString::fromLatin1(f.NComp)))) << f.NComp;
        const auto campo = [&m](const char* n) { return m.FieldByName(QString::fromLatin1(n))->AsString(); };
        EXPECT_EQ(campo("Destino"), QString::fromUtf8(f.Destino)) << f.NComp;
        EXPECT_EQ(campo("Estado"), QString::fromUtf8(f.Estado)) << f.NComp;
        EXPECT_EQ(campo("Reenviar"), QString::fromLatin1(f.Reenviar)) << f.NComp;
        EXPECT_EQ(campo("XML"), QStringLiteral("Consultar"));
        EXPECT_EQ(campo("LoadXML"), QStringLiteral("Importar"));
        EXPECT_EQ(campo("RESULTADO_WS"), QStringLiteral("Consultar"));
        // Rows arrive ticked when nobody has changed the manager's default.
        EXPECT_TRUE(m.FieldByName(QStringLiteral("SELECCIONADO"))->AsBoolean());
    }
    EXPECT_EQ(m.FieldByName(QStringLiteral("LoadXML"))->DisplayLabel(), QStringLiteral("Respuesta cliente"));

    // The tax-authority tab shows the document state.
    Documento(4, QStringLiteral("FAC"), QStringLiteral("A0001000000004"), QStringLiteral("33"),
              QStringLiteral("PAPEL1"), QStringLiteral("R"), QString());
    dm.ConsultarPendientesSII(true, true, true);
    // The first three documents have state "A", so with all the flags on this tab still lists only
    // the rejected one.
    ASSERT_EQ(Numeros(dm.mdstCompPendSII), QStringList{QStringLiteral("A0001000000004")});
    // Numeros has walked past the only row, and the cursor stays on that last record, so the field
    // can be read without going back to the start.
    EXPECT_EQ(dm.mdstCompPendSII.FieldByName(QStringLiteral("Estado"))->AsString(), QStringLiteral("Rechazado"));
    EXPECT_EQ(dm.mdstCompPendSII.FieldByName(QStringLiteral("Destino"))->AsString(), QStringLiteral("Papel"));
    EXPECT_EQ(dm.mdstCompPendSII.FieldByName(QStringLiteral("Destino"))->DisplayLabel(),
              QStringLiteral("Forma de envío"));
}

// With no flag on, the listing is neither empty nor complete: it gives the documents the customer
// has accepted.
TEST_F(DmOvlnTest, CustomerListWithEveryStateFlagOffListsTheAcceptedOnes)
{
    // The position of a state gives the number of its document: "E" is number 2, "A" number 4 and
    // "L" number 6. The expected lists below rely on this order.
    const char* estados[] = {"", "E", "R", "A", "O", "L"};
    int id = 0;
    for (const char* e : estados) {
        ++id;
        // The id is appended as a single digit, so the numbers keep their length only up to nine
        // states.
        Documento(id, QStringLiteral("FAC"), QStringLiteral("A000100000000%1").arg(id), QStringLiteral("33"),
                  QStringLiteral("ELECT1"), QStringLiteral("A"), QString::fromLatin1(e));
    }
    TdmOvln dm(Con);
    dm.ConsultarPendientesCLI(false, false, false, false, N, N, N, N, N, N, N, N);
    EXPECT_EQ(Numeros(dm.mdstCompPendCLI), QStringList{QStringLiteral("A0001000000004")});
    // Any flag on lists those states and no longer the accepted ones.
    dm.ConsultarPendientesCLI(false, true, false, true, N, N, N, N, N, N, N, N);
    // The second flag brings in "E", document 2, and the fourth brings in "L", document 6;
    // document 4, listed a moment ago, is gone.
    EXPECT_EQ(Numeros(dm.mdstCompPendCLI),
              (QStringList{QStringLiteral("A0001000000002"), QStringLiteral("A0001000000006")}));
    // The same manager served the earlier listing of accepted documents, so that condition must
    // not linger once a flag is on.
    EXPECT_FALSE(dm.AdministradorCLI().Aceptado_CLI());
    // The type filter is the tax document type.
    dm.ConsultarPendientesCLI(false, false, false, false, N, N, N, Variant(QStringLiteral("61")), N, N, N, N);
    // The flags are off again, so document 4 would be listed but for its type: it is a 33 and the
    // filter asks for 61.
    EXPECT_TRUE(Numeros(dm.mdstCompPendCLI).isEmpty());
}

// Filling a memory table in bulk must give exactly what copying and ticking row by row gives. Each
// tab is listed both ways, with the default tick on and off, and the two results are compared
// field by field.
TEST_F(DmOvlnTest, ATabListsTheRowsOfCopyingAndTickingThemOneByOne)
{
    // Every state, both customer destinations, two books.
    const struct {
        const char* NComp;
        const char* Cliente;
        const char* EstadoDe;
        const char* EstadoCli;
        int Talonario;
    } docs[] = {{"A0001000000001", "ELECT1", "P", "", 1},  {"A0001000000002", "ELECT2", "S", "E", 2},
                {"A0001000000003", "PAPEL1", "R", "L", 1}, {"A0001000000004", "ELECT2", "A", "R", 1},
                {"A0001000000005", "ELECT2", "A", "E", 2}, {"A0001000000006", "PAPEL1", "P", "O", 2}};
    int id = 0;
    for (const auto& d : docs)
        Documento(++id, QStringLiteral("FAC"), QString::fromLatin1(d.NComp), QStringLiteral("33"),
                  QString::fromLatin1(d.Cliente), QString::fromLatin1(d.EstadoDe), QString::fromLatin1(d.EstadoCli),
                  d.Talonario);
    TdmOvln dm(Con);
    // Each row as the grid reads it: every field's name, value and type, calculated ones included, in table order.
    const auto filas = [](TDataSet& m) {
        // Reads by row index with no First or Next, so the RecNo check further down still sees
        // where the listing itself left the cursor.
        QStringList r;
        for (int i = 0; i < m.ViewRecordCount(); ++i)
            for (int c = 0; c < m.FieldCount(); ++c) {
                // The type name goes into the text as well, so two values that print alike but
                // differ in type count as different.
                const Variant v = m.ValueAt(i, m.Fields(c));
                r << QStringLiteral("%1 %2=%3 (%4)")
                         .arg(i)
                         .arg(m.Fields(c)->FieldName(), v.ToString(), VarTypeName(v.Type()));
            }
        return r;
    };
    // The name serves only the failure messages. Each function sets the default tick before it
    // lists, since the rows take their tick while they are being loaded.
    const struct {
        const char* Pestana;
        std::function<void(bool)> Listar;
        TCustomMemDataJw* Memoria;
    } pestanas[] = {
        {"SII",
         [&dm](bool marca) {
             dm.AdministradorSII().DefaultSeleccionado = marca;
             dm.ConsultarPendientesSII(true, true, true);
         },
         &dm.mdstCompPendSII},
        {"CLI",
         [&dm, this](bool marca) {
             dm.AdministradorCLI().DefaultSeleccionado = marca;
             dm.ConsultarPendientesCLI(true, true, true, true, N, N, N, N, N, N, N, N);
         },
         &dm.mdstCompPendCLI},
    };
    for (const auto& p : pestanas)
        for (bool marca : {true, false}) {
            // A hook on every post makes the table copy and tick its rows one at a time.
            p.Memoria->AfterPost = [](TDataSet*) {};
            p.Listar(marca);
            // Confirms that the hook really forces the slow way; otherwise both passes could take
            // the same route and the comparison would prove nothing.
            ASSERT_FALSE(p.Memoria->CanAppendInBulk());
            const QStringList uno = filas(*p.Memoria);
            // With the hook removed, the same listing runs again over unchanged data, this time in
            // bulk.
            p.Memoria->AfterPost = nullptr;
            p.Listar(marca);
            ASSERT_TRUE(p.Memoria->CanAppendInBulk());
            const QStringList bloque = filas(*p.Memoria);
            // The bulk fill has to leave the user on the first row, not on the last one added.
            EXPECT_EQ(p.Memoria->RecNo(), 1) << p.Pestana;
            EXPECT_GE(p.Memoria->RecordCount(), 2) << p.Pestana;
            // The lambda counts the rows of the view and this counts the records, so a row missing
            // from the view would show here.
            EXPECT_EQ(bloque.size(), p.Memoria->RecordCount() * p.Memoria->FieldCount()) << p.Pestana;
            EXPECT_EQ(bloque, uno) << p.Pestana << " " << marca;
            // Equal results could both have ignored the default tick, so the first row is also
            // checked against the value asked for, for example "0 SELECCIONADO=True (Boolean)".
            EXPECT_TRUE(bloque.contains(QStringLiteral("0 SELECCIONADO=%1 (Boolean)")
                                            .arg(marca ? QStringLiteral("True") : QStringLiteral("False"))))
                << bloque.join(u'\n').toStdString();
        }
}

TEST_F(DmOvlnTest, AListingReadsItsRowsOnceAndAsARefreshReadsThem)
{
    // An opening reads its result row by row as it comes; a refresh fetches every row before it replaces the
    // records. Both give the same records. Once a tab is listed, its query's rows live in the memory table only.
    const char* folios[] = {"A0001000000001", "A0001000000002", "A0001000000003"};
    const char* estados[] = {"P", "S", "R"};
    // The three documents alternate between books 1, 2 and 1, so the rows differ in more than
    // number and state.
    for (int i = 0; i < 3; ++i)
        Documento(i + 1, QStringLiteral("FAC"), QString::fromLatin1(folios[i]), QStringLiteral("33"),
                  QStringLiteral("ELECT1"), QString::fromLatin1(estados[i]), QString(), 1 + i % 2);
    TdmOvln dm(Con);
    dm.ConsultarPendientesSII(true, true, true);
    // The source query is closed after the listing while the memory table keeps the three records.
    EXPECT_FALSE(dm.dstCompPendSII.Active());
    EXPECT_EQ(dm.mdstCompPendSII.RecordCount(), 3);

    const auto filas = [](TDataSet& d) {
        QStringList r;
        for (int i = 0; i < d.ViewRecordCount(); ++i)
            for (int c = 0; c < d.FieldCount(); ++c) {
                const Variant v = d.ValueAt(i, d.Fields(c));
                r << QStringLiteral("%1 %2=%3 (%4)")
                         .arg(i)
                         .arg(d.Fields(c)->FieldName(), v.ToString(), VarTypeName(v.Type()));
            }
        return r;
    };
    TCustomADODataSet q;
    q.SetConnection(Con);
    // A separate dataset runs the statement the manager holds after the listing, so opening and
    // refreshing can be compared without touching the module's own tables.
    q.SetCommandText(dm.AdministradorSII().SentenciaComprobantes());
    q.Open();
    const QStringList abierto = filas(q);
    ASSERT_EQ(q.RecordCount(), 3);
    ASSERT_EQ(abierto.size(), 3 * q.FieldCount());
    // The query is still open and the data has not changed, so the refresh must reproduce every
    // name, value and type read at the opening.
    q.Refresh();
    EXPECT_EQ(filas(q), abierto);
    // The opening's statement was let go with its last row: the connection goes on with a transaction of its own.
    Con->BeginTrans();
    Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE N_COMP = 'A0001000000001'"));
    // The change is undone, so the reopened query has to return the first document with its old
    // state "P" and match the first reading again.
    Con->RollbackTrans();
    q.Close();
    q.Open();
    EXPECT_EQ(filas(q), abierto);
}

// One call serves two tabs. ConsultarBoletas fills the receipt table at first, and the print table
// once SetImprimirBoleta has been called before it.
TEST_F(DmOvlnTest, ReceiptManagerOnTheReceiptTabThenOnThePrintTab)
{
    Documento(1, QStringLiteral("BOL"), QStringLiteral("B0001000000001"), QStringLiteral("39"),
              QStringLiteral("PAPEL1"), QStringLiteral("A"), QString(), 3);
    // A pending receipt beside an accepted one tells the two print contents apart: the documents
    // to print leave it out, the receipt listing includes it.
    Documento(2, QStringLiteral("BOL"), QStringLiteral("B0001000000002"), QStringLiteral("39"),
              QStringLiteral("PAPEL1"), QStringLiteral("P"), QString(), 3);
    Documento(3, QStringLiteral("FAC"), QStringLiteral("A0001000000003"), QStringLiteral("33"),
              QStringLiteral("PAPEL1"), QStringLiteral("A"), QString(), 2);
    TdmOvln dm(Con);
    dm.SetSoloGeneraXML(true);
    TAdministraCompElectCL_Boleta* primero = &dm.AdministradorBoletas();
    EXPECT_FALSE(primero->EsImpresionBoleta());
    EXPECT_TRUE(primero->SoloGeneraXML());
    // Kept, and the module's flag is copied only when the manager is made.
    dm.SetSoloGeneraXML(false);
    // Comparing addresses shows that the manager is kept between calls and not made anew, which is
    // why it still holds the old value of the flag.
    EXPECT_EQ(&dm.AdministradorBoletas(), primero);
    EXPECT_TRUE(primero->SoloGeneraXML());
    dm.ConsultarBoletas(N, N, N, N, N, N, N, N);
    // Both receipts appear, the accepted and the pending one, while the type 33 document stays
    // out.
    EXPECT_EQ(Numeros(dm.mdstCompBoleta),
              (QStringList{QStringLiteral("B0001000000001"), QStringLiteral("B0001000000002")}));
    EXPECT_EQ(dm.mdstCompBoleta.FieldByName(QStringLiteral("DESTINO"))->AsString(), QStringLiteral("Papel"));

    // The print tab first holds the accepted documents to print; printing receipts lists every receipt there.
    const QStringList aImprimir{QStringLiteral("A0001000000003"), QStringLiteral("B0001000000001")};
    dm.ConsultarPendientesIMP(N, N, N, N, N, N, N, N);
    EXPECT_EQ(Numeros(dm.mdstCompPendIMP), aImprimir);
    dm.SetImprimirBoleta(true);
    dm.ConsultarBoletas(N, N, N, N, N, N, N, N);
    // The listing uses up the request: the flag is off again afterwards, although the manager
    // stays on the print tab.
    EXPECT_FALSE(dm.ImprimirBoleta());
    TAdministraCompElectCL_Boleta& impresion = dm.AdministradorBoletas();
    EXPECT_TRUE(impresion.EsImpresionBoleta());
    // This manager was made after the module's flag had been turned off, so it copied false,
    // unlike the first one.
    EXPECT_FALSE(impresion.SoloGeneraXML());
    // The rows are now in the print table and no longer those of the previous listing: the type 33
    // document is gone and the pending receipt is in.
    EXPECT_EQ(Numeros(dm.mdstCompPendIMP),
              (QStringList{QStringLiteral("B0001000000001"), QStringLiteral("B0001000000002")}));
    EXPECT_EQ(dm.mdstCompPendIMP.FieldByName(QStringLiteral("Destino"))->AsString(), QStringLiteral("Papel"));
    // Asked again without the flag: the same manager, still on the print tab.
    EXPECT_EQ(&dm.AdministradorBoletas(), &impresion);
    // The print listing again: its own columns, the calculated fields kept.
    dm.ConsultarPendientesIMP(N, N, N, N, N, N, N, N);
    EXPECT_EQ(Numeros(dm.mdstCompPendIMP), aImprimir);
    EXPECT_EQ(dm.mdstCompPendIMP.FieldByName(QStringLiteral("PDF"))->AsString(), QStringLiteral("Consultar"));
}

TEST_F(DmOvlnTest, DateFiltersListOnThisServerAsTheWindowGivesThemOrAsTyped)
{
    // PostgreSQL reads month first: a day/month/year text of the 13th would be refused.
    Documento(1, QStringLiteral("BOL"), QStringLiteral("B0001000000001"), QStringLiteral("39"),
              QStringLiteral("PAPEL1"), QStringLiteral("A"), QString(), 3);
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0001000000002"), QStringLiteral("33"),
              QStringLiteral("PAPEL1"), QStringLiteral("A"), QString(), 2);
    // Documento dates everything 1 March, so this one is moved to the 13th, a day that cannot be
    // mistaken for a month.
    Sql(QStringLiteral("UPDATE GVA12 SET FECHA_EMIS = '20210313' WHERE ID_GVA12 = 2"));
    TdmOvln dm(Con);
    // The first case takes the same day at both ends and finds the document of the 13th, so both
    // limits are included. The second gives the range as day/month/year text and finds both. The
    // third mixes a date with a text, 2 to 12 March, and falls between the two documents.
    const struct {
        Variant Desde, Hasta;
        QStringList Impresion, Boletas;
    } casos[] = {
        {Variant::FromDateTime(EncodeDate(2021, 3, 13)),
         Variant::FromDateTime(EncodeDate(2021, 3, 13)),
         {QStringLiteral("A0001000000002")},
         {}},
        {Variant(QStringLiteral("01/03/2021")),
         Variant(QStringLiteral("13/03/2021")),
         {QStringLiteral("A0001000000002"), QStringLiteral("B0001000000001")},
         {QStringLiteral("B0001000000001")}},
        {Variant::FromDateTime(EncodeDate(2021, 3, 2)), Variant(QStringLiteral("12/03/2021")), {}, {}},
    };
    for (const auto& c : casos) {
        // The assertions are the same for each case, so the range is added to any failure message.
        SCOPED_TRACE(c.Desde.ToString().toStdString() + " - " + c.Hasta.ToString().toStdString());
        dm.ConsultarPendientesIMP(N, N, N, N, N, N, c.Desde, c.Hasta);
        EXPECT_EQ(Numeros(dm.mdstCompPendIMP), c.Impresion);
        // The same limits go to the receipt listing, which has only the document of 1 March to
        // offer and so is empty in the first and third cases.
        dm.ConsultarBoletas(N, N, N, N, N, N, c.Desde, c.Hasta);
        EXPECT_EQ(Numeros(dm.mdstCompBoleta), c.Boletas);
    }
}

TEST_F(DmOvlnTest, SingleDocumentLookups)
{
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QString(), 2);
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0001000000002"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QString(), 1);
    Documento(3, QStringLiteral("BOL"), QStringLiteral("B0001000000003"), QStringLiteral("39"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QString(), 3);
    Sql(QStringLiteral("UPDATE GVA12DE SET RESULTADO_WS = 'Acepta contenido', XML_COMP = '<DTE/>' "
                       "WHERE N_COMP = 'A0001000000001'"));
    // An XML made only of blanks must count as none, as LaBoletaTieneXML is asked further down.
    Sql(QStringLiteral("UPDATE GVA12DE SET XML_COMP = '  ' WHERE N_COMP = 'B0001000000003'"));
    TdmOvln dm(Con);
    const QString fac = QStringLiteral("FAC");
    EXPECT_EQ(dm.GetRESULTADO_WS(fac, QStringLiteral("A0001000000001")), QStringLiteral("Acepta contenido"));
    // A number that does not exist gives an empty text and, in the checks below, false, with no
    // exception.
    EXPECT_EQ(dm.GetRESULTADO_WS(fac, QStringLiteral("A0001000000099")), QString());
    EXPECT_TRUE(dm.TalonarioModalidadOnLine(fac, QStringLiteral("A0001000000001")));
    EXPECT_FALSE(dm.TalonarioModalidadOnLine(fac, QStringLiteral("A0001000000002")));
    EXPECT_FALSE(dm.TalonarioModalidadOnLine(fac, QStringLiteral("A0001000000099")));
    // Despite its name the function takes the document type as an argument and answers for a type
    // 33 document as well.
    EXPECT_TRUE(dm.LaBoletaTieneXML(fac, QStringLiteral("A0001000000001")));
    EXPECT_FALSE(dm.LaBoletaTieneXML(QStringLiteral("BOL"), QStringLiteral("B0001000000003")));
    EXPECT_FALSE(dm.LaBoletaTieneXML(QStringLiteral("BOL"), QStringLiteral("B0001000000099")));

    // The same type and number twice: no answer rather than either one.
    Sql(QStringLiteral("DROP INDEX GVA12DE_COMP"));
    // The index on type and number is dropped first so that this second row with the same pair can
    // go in. It carries a different result, so returning either of the two would be noticed.
    Sql(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, RESULTADO_WS) VALUES "
                       "(9, 'FAC', 'A0001000000001', 'Reclamo')"));
    EXPECT_EQ(dm.GetRESULTADO_WS(fac, QStringLiteral("A0001000000001")), QString());
}

TEST_F(DmOvlnTest, BookDestinationsOfTheAcceptedOrReceiptList)
{
    // The key is stored before the module is created, so it is in place whenever the module reads
    // it.
    FijarClave();
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("A"), QStringLiteral("A"), 2);
    Documento(2, QStringLiteral("BOL"), QStringLiteral("B0001000000002"), QStringLiteral("39"),
              QStringLiteral("PAPEL1"), QStringLiteral("A"), QString(), 3);
    TdmOvln dm(Con);
    dm.ConsultarAceptados(N, N, N, N, N, N, N, N);
    // Both lists have to be filled first, as the books are drawn from the documents they hold;
    // checking them here keeps a wrong list from looking like a wrong set of books.
    ASSERT_EQ(Numeros(dm.mdstCompAcept), QStringList{QStringLiteral("A0001000000001")});
    dm.ConsultarBoletas(N, N, N, N, N, N, N, N);
    ASSERT_EQ(Numeros(dm.mdstCompBoleta), QStringList{QStringLiteral("B0001000000002")});

    // Turns each book into one line of text, with number, description, branch, id, printer and a
    // final letter, V when Ventas is true and C when not, so a single comparison covers every
    // column.
    const auto libros = [&dm] {
        QStringList l;
        TCustomMemDataJw& t = dm.mdstTalonario;
        for (t.First(); !t.Eof(); t.Next())
            l << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(t.FieldByName(QStringLiteral("Talonario"))->AsString(),
                          t.FieldByName(QStringLiteral("Descrip"))->AsString(),
                          t.FieldByName(QStringLiteral("Sucursal"))->AsString().trimmed(),
                          t.FieldByName(QStringLiteral("id_gva43"))->AsString(),
                          t.FieldByName(QStringLiteral("Destino"))->AsString(),
                          t.FieldByName(QStringLiteral("Ventas"))->AsBoolean() ? QStringLiteral("V")
                                                                               : QStringLiteral("C"));
        return l;
    };
    dm.CargarDestinosImpresionTalonarios();
    // Only book 2 comes out, because the one accepted document belongs to it; book 1 exists but no
    // listed document uses it.
    EXPECT_EQ(libros(), QStringList{QStringLiteral("2|Libro 2|0001|2|Impresora 2|V")});
    dm.SetEsBoleta(true);
    dm.CargarDestinosImpresionTalonarios();
    // With the receipt switch on, the books come from the receipt list. The second load replaces
    // the first, so book 2 is no longer there.
    EXPECT_EQ(libros(), QStringList{QStringLiteral("3|Libro 3|0001|3|Impresora 3|V")});
}

TEST_F(DmOvlnTest, StateByHandWritesItsReasonAndLogsWhatItCouldNotWrite)
{
    Documento(1, QStringLiteral("FAC"), QStringLiteral("A0001000000001"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("S"), QString());
    Documento(2, QStringLiteral("FAC"), QStringLiteral("A0001000000002"), QStringLiteral("33"),
              QStringLiteral("ELECT1"), QStringLiteral("S"), QString());
    const TDateTime momento = EncodeDateTime(2021, 3, 10, 16, 45, 30, 0);
    // Fixed before the rejection, as the reason carries the time; TearDown puts the real clock
    // back.
    SetClock([momento] { return momento; });
    TdmOvln dm(Con);
    const QString fac = QStringLiteral("FAC");
    EXPECT_TRUE(dm.RechazarCompSIIManual(fac, QStringLiteral("A0001000000001")));
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_DE FROM GVA12DE WHERE N_COMP = 'A0001000000001'")), "R");
    // The stored reason is the fixed prefix followed by the moment as DateTimeToStr writes it.
    EXPECT_EQ(Valor(QStringLiteral("SELECT MO_RECHAZO FROM GVA12DE WHERE N_COMP = 'A0001000000001'")),
              QStringLiteral("Rechazo manual - ") + DateTimeToStr(momento));
    // The check above formats its expectation with the same function, so the hour is also looked
    // for literally, to be sure that the time is not dropped.
    EXPECT_TRUE(Valor(QStringLiteral("SELECT MO_RECHAZO FROM GVA12DE WHERE N_COMP = 'A0001000000001'"))
                    .contains(QStringLiteral("16:45")));
    EXPECT_TRUE(dm.AceptarCompSIIManual(fac, QStringLiteral("A0001000000002")));
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_DE FROM GVA12DE WHERE N_COMP = 'A0001000000002'")), "A");

    // A document that is not there: False, nothing shown, the reason in the log.
    EXPECT_FALSE(dm.AceptarCompSIIManual(fac, QStringLiteral("A0001000000099")));
    // A different missing number from the one used to accept, so each search of the log can match
    // only its own call.
    EXPECT_FALSE(dm.RechazarCompSIIManual(fac, QStringLiteral("A0001000000098")));
    const QStringList acepta = LineasDelLog(QStringLiteral("TdmOvln.AceptarCompSIIManual FAC A0001000000099"));
    // Exactly one line is expected, and the assertion also protects the call to first() below from
    // an empty list.
    ASSERT_EQ(acepta.size(), 1);
    EXPECT_TRUE(acepta.first().contains(QStringLiteral("Los datos fueron modificados por otro usuario.")))
        << acepta.first().toStdString();
    EXPECT_EQ(LineasDelLog(QStringLiteral("TdmOvln.RechazarCompSIIManual FAC A0001000000098")).size(), 1);
    // A broken connection is answered the same way.
    Sql(QStringLiteral("ALTER TABLE GVA12DE RENAME COLUMN MO_RECHAZO TO MO_RECHAZO_X"));
    // Document 2 exists this time; what fails is the write, since the column for the reason has
    // just been renamed. The exception must not reach the caller.
    EXPECT_FALSE(dm.RechazarCompSIIManual(fac, QStringLiteral("A0001000000002")));
    EXPECT_EQ(LineasDelLog(QStringLiteral("TdmOvln.RechazarCompSIIManual FAC A0001000000002")).size(), 1);
    // The failed rejection leaves no trace in the state: the document is still accepted, as it was
    // before the call.
    EXPECT_EQ(Valor(QStringLiteral("SELECT ESTADO_DE FROM GVA12DE WHERE N_COMP = 'A0001000000002'")), "A");
}

}  // namespace
