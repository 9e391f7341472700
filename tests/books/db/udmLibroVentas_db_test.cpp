// The sales book statements and data module on a small month of sales documents in the test database: which
// documents a run takes, their tax lines in document order, the totals of the books already sent; a monthly total
// generated in one transaction (replacing the period's pending and rejected books, nothing left behind by a
// failure), its stored XML written back byte for byte, the sworn statement's one book per month, deletion and the
// state update.

#include "books/udmLibroVentas.h"

#include "books/uEstadosPorConocer.h"

#include "foundation/uCarpetaTemporal.h"
#include "books/uGeneradorLibros.h"
#include "books/udmLibro.h"
#include "dte/sending/uDTEComprobantes.h"
#include "books/uDTEIECV_XMLWriter.h"
#include "data/uControlesKolvy.h"
#include "dte/signature/uCertificadoActivo.h"
#include "foundation/uQxStrUtils.h"
#include "platform/dataset/DataSet.h"

#include "CertificadoLibros.h"
#include "PgTestDatabase.h"
#include "../../dte/ValidacionXml_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// TMPDIR points at a folder of the test's own while alive.
class TemporalPropio {
public:
    // FDir is declared before FAnterior, so the folder is made while TMPDIR still has its old
    // value and the old value is saved before this body replaces it. Code that asks for the
    // temporary folder earlier than this sees the old place.
    TemporalPropio() : FAnterior(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(FDir.path())); }
    // The body runs before the members are destroyed, so TMPDIR points back to its former value by
    // the time QTemporaryDir removes the folder and its files.
    ~TemporalPropio() { qputenv("TMPDIR", FAnterior); }
    QString Ruta() const { return FDir.path(); }

private:
    // Keep this member above FAnterior: members are built in declaration order and destroyed in
    // reverse, and the folder has to exist before its path can be put in the environment.
    QTemporaryDir FDir;
    QByteArray FAnterior;
};

// Base of all the tests here. It loads eight documents whose differences (state, class, seller,
// service dates, month) decide whether a run takes them, so a change to one row shifts the counts
// expected in several tests.
class LibroVentasSql : public pgtest::PgTest {
protected:
    // Borrowed from Connect() and never deleted here. The tests change data through the same
    // connection that the datasets and the module read, so an update is visible to the next query
    // without a commit.
    db::Connection* C = nullptr;

    void SetUp() override
    {
        PgTest::SetUp();
        // An ASSERT in the base SetUp leaves that function alone, not this one. Without this check
        // Connect() and the inserts would still run after the base had failed.
        if (HasFatalFailure())
            return;
        C = &Connect();
        // The statements run in this order on one session. The date format has to come first: it
        // makes '05/03/2024' 5 March and not 3 May. The amounts add up by document: invoice 1 is
        // 1000 net + 190 VAT + 100 other tax = 1290, and manual invoice 4 is 200 exempt + 2000 +
        // 180 + 50 = 2430.
        for (const char* s : {
                 "SET DATEFORMAT dmy",
                 "INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT) VALUES (1, 'C00001', 'Cliente Uno', "
                 "'0011111111-1')",
                 "INSERT INTO GVA15 (ID_GVA15, IDENT_COMP, DESCRIP, TIPO_COMP) VALUES (1, 'FAC', 'Factura', 'D'), "
                 "(2, 'BOL', 'Boleta', 'D')",
                 "INSERT INTO GVA15 (ID_GVA15, IDENT_COMP, DESCRIP, TIPO_COMP, IVA_VTAS) VALUES (3, 'INT', 'Interno', "
                 "'D', 'N')",
                 "INSERT INTO GVA41 (ID_GVA41, COD_ALICUO, DESCRIP, PORCENTAJE, COD_SII) VALUES (1, 1, 'IVA', 19, ''), "
                 "(2, 21, 'Bebidas', 10, '27')",
                 // 1 accepted invoice; 2 pending invoice; 3 receipt of the occasional customer, pending; 4 manual
                 // invoice; 5 a manual invoice of the seller "**"; 6 a class outside the VAT book; 7 a service of
                 // February issued in March;
                 // 8 an invoice of April.
                 "INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, IMPORTE, IMPORTE_EX, "
                 "IMPORTE_GR, IMPORTE_IV, DOC_ELECTR, COD_VENDED, SERV_DESDE, SERV_HASTA) VALUES "
                 "(1, 'FAC', 'A0000100000001', 'C00001', '05/03/2024', '33', 1290, 0, 1000, 190, 1, '01', NULL, NULL), "
                 "(2, 'FAC', 'A0000100000002', 'C00001', '06/03/2024', '33', 1190, 0, 1000, 190, 1, '01', NULL, NULL), "
                 "(3, 'BOL', 'B0000100000001', '000000', '07/03/2024', '39', 1190, 0, 0, 0, 1, '01', NULL, NULL), "
                 "(4, 'FAC', 'A0000100000003', 'C00001', '08/03/2024', '30', 2430, 200, 2000, 180, 0, '01', NULL, "
                 "NULL), "
                 "(5, 'FAC', 'A0000100000004', 'C00001', '09/03/2024', '30', 1190, 0, 1000, 190, 0, '**', NULL, NULL), "
                 "(6, 'INT', 'X0000100000001', 'C00001', '10/03/2024', '33', 1190, 0, 1000, 190, 0, '01', NULL, NULL), "
                 "(7, 'FAC', 'A0000100000005', 'C00001', '02/03/2024', '33', 1190, 0, 1000, 190, 1, '01', "
                 "'01/02/2024', '29/02/2024'), "
                 "(8, 'FAC', 'A0000100000006', 'C00001', '02/04/2024', '33', 1190, 0, 1000, 190, 1, '01', NULL, NULL)",
                 "INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, IND_SERVIC) VALUES "
                 "(1, 'FAC', 'A0000100000001', 'A', 0), (2, 'FAC', 'A0000100000002', 'P', 0), "
                 "(3, 'BOL', 'B0000100000001', 'P', 3), (5, 'FAC', 'A0000100000004', 'A', 0), "
                 "(7, 'FAC', 'A0000100000005', 'A', 1), (8, 'FAC', 'A0000100000006', 'A', 0)",
                 "INSERT INTO GVA38 (ID_GVA38, T_COMP, N_COMP, RAZON_SOCI, N_CUIT) VALUES (1, 'BOL', 'B0000100000001', "
                 "'Cliente Ocasional', '66666666-6')",
                 // VAT lines (code 1) and other taxes (code 21: the rate's SII code, or the line's own).
                 "INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, NETO_GRAV, COD_SII) "
                 "VALUES (1, 'FAC', 'A0000100000001', 1, 19, 190, 1000, 0), "
                 "(2, 'FAC', 'A0000100000001', 21, 10, 100, 1000, 0), "
                 "(3, 'BOL', 'B0000100000001', 1, 19, 190, 1000, 0), "
                 "(4, 'FAC', 'A0000100000003', 21, 10, 50, 500, 28), "
                 "(5, 'FAC', 'A0000100000003', 1, 9, 180, 2000, 0)",
             })
            C->Execute(QString::fromUtf8(s));
    }

    // Runs a statement built by the module's SQL functions and hands back the open dataset. The
    // caller owns it; a result used without a variable lives until the end of its full expression,
    // long enough to pass it to Columna or read its count.
    std::unique_ptr<TADODataSetJW> Abrir(const QString& Sql)
    {
        auto q = std::make_unique<TADODataSetJW>();
        q->SetConnection(C);
        q->SetCommandText(Sql);
        q->Open();
        return q;
    }

    // Reads a column from first row to last and leaves the dataset at its end, so a caller that
    // needs a particular row must Locate it afterwards. Values are trimmed because text columns
    // may come padded. The order is the query's own: tests that don't check order sort the list
    // themselves.
    static QStringList Columna(TDataSet& Ds, const QString& Campo)
    {
        QStringList valores;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            valores << Ds.FieldByName(Campo)->AsString().trimmed();
        return valores;
    }
};

// Filter for a monthly book of 2024. Both dates are the 10th, yet the March tests expect documents
// of 5, 7 and 8 March: the period is the month of the dates, not the days given.
// SetNoEnviados(true) leaves out documents that an accepted or sent book already holds.
TFiltroVentas Mes(int Mes, const QString& TipoEnvio = QStringLiteral("Total"))
{
    TFiltroVentas f;
    f.SetTipoLibro(QStringLiteral("Mensual"));
    f.SetTipoEnvio(TipoEnvio);
    f.SetFechaDesde(EncodeDate(2024, Mes, 10));
    f.SetFechaHasta(EncodeDate(2024, Mes, 10));
    f.SetNoEnviados(true);
    return f;
}

// Gives empty bytes when the file can't be opened, so a missing file shows up as a failed
// comparison or content check in the test that asked for it.
QByteArray LeerArchivo(const QString& Archivo)
{
    QFile f(Archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(LibroVentasSql, LosDocumentosDeUnaCorrida)
{
    auto marzo = Abrir(TSQLLibroVentas::SQLComprobantes(Mes(3)));
    QStringList numeros = Columna(*marzo, QStringLiteral("n_comp"));
    // The order of this query is not under test, so the numbers are sorted before comparing. The
    // tax query has its own test, which keeps the order.
    numeros.sort();
    // Pending invoices, seller "**", classes outside the VAT book, February's service and April stay out; the
    // receipt is taken whatever its state.
    EXPECT_EQ(numeros, (QStringList{QStringLiteral("A0000100000001"), QStringLiteral("A0000100000003"),
                                    QStringLiteral("B0000100000001")}));
    // Columna left the cursor at the end, so the row is located again. The receipt's customer code
    // is '000000', which has no row in GVA14: its name and tax number come from GVA38 instead.
    ASSERT_TRUE(marzo->Locate(QStringLiteral("n_comp"), QStringLiteral("B0000100000001")));
    EXPECT_EQ(marzo->FieldByName(QStringLiteral("razon_soci"))->AsString(), QStringLiteral("Cliente Ocasional"));
    EXPECT_EQ(marzo->FieldByName(QStringLiteral("cuit"))->AsString().trimmed(), QStringLiteral("66666666-6"));
    // The header of the receipt was stored with a net amount of 0. The 1000 is the NETO_GRAV of
    // its VAT line in GVA42.
    EXPECT_EQ(marzo->FieldByName(QStringLiteral("importe_gr"))->AsFloat(), 1000);  // from its VAT line
    EXPECT_FALSE(marzo->FieldByName(QStringLiteral("Anulado"))->AsBoolean());
    ASSERT_TRUE(marzo->Locate(QStringLiteral("n_comp"), QStringLiteral("A0000100000001")));
    EXPECT_EQ(marzo->FieldByName(QStringLiteral("razon_soci"))->AsString(), QStringLiteral("Cliente Uno"));
    EXPECT_EQ(marzo->FieldByName(QStringLiteral("TasaImp"))->AsFloat(), 19);

    // Invoice 7 was issued on 2 March but serves 1 to 29 February, and for a monthly book the
    // service dates win. It is the same document that March leaves out above, so it is declared in
    // one month and not in both.
    auto febrero = Abrir(TSQLLibroVentas::SQLComprobantes(Mes(2)));
    EXPECT_EQ(Columna(*febrero, QStringLiteral("n_comp")), QStringList{QStringLiteral("A0000100000005")});

    // The amount ranges apply on the outer query.
    TFiltroVentas rango = Mes(3);
    // Manual invoice 4, with 2000 net, passes. Invoice 1 and the receipt, with 1000 each, don't.
    // The receipt's 1000 is worked out inside the query, which is why the range has to be applied
    // outside it.
    rango.MontoNetoDesde = 1500;
    auto grandes = Abrir(TSQLLibroVentas::SQLComprobantes(rango));
    EXPECT_EQ(Columna(*grandes, QStringLiteral("n_comp")), QStringList{QStringLiteral("A0000100000003")});
}

TEST_F(LibroVentasSql, ImpuestosEnOrdenDeDocumento)
{
    // Of the five lines in GVA42 the three of code 1 are VAT and stay out; the two of code 21
    // remain. The receipt has nothing but VAT and so gives no row. The list is compared unsorted,
    // since the order by document is part of what is tested.
    auto imp = Abrir(TSQLLibroVentas::SQLImpuestos(Mes(3), QString(), QString()));
    EXPECT_EQ(Columna(*imp, QStringLiteral("n_comp")),
              (QStringList{QStringLiteral("A0000100000001"), QStringLiteral("A0000100000003")}));
    // Both lines have rate code 21. The first has 0 as its own COD_SII and takes the rate's 27;
    // the second has 28 of its own, which wins over the rate's.
    EXPECT_EQ(Columna(*imp, QStringLiteral("cod_sii")), (QStringList{QStringLiteral("27"), QStringLiteral("28")}));
    // With a document type and number the same statement gives the lines of that document alone.
    // The module needs this for a chosen document that the current run's query no longer covers.
    auto uno = Abrir(TSQLLibroVentas::SQLImpuestos(Mes(3), QStringLiteral("FAC"), QStringLiteral("A0000100000003")));
    EXPECT_EQ(Columna(*uno, QStringLiteral("importe")), QStringList{QStringLiteral("50")});
}

TEST_F(LibroVentasSql, LibrosYaEnviadosDelPeriodo)
{
    // The book's number is left to the database. The relations below name it as 1, which holds
    // because it is the first book in an empty table.
    C->Execute(QStringLiteral("INSERT INTO GVA114 (ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO) VALUES "
                              "('A', '01/03/2024', '31/03/2024', 'Mensual', 'Total')"));
    C->Execute(QStringLiteral("INSERT INTO GVA115 (T_COMP, N_COMP, ID_GVA114, CORRECCION) VALUES "
                              "('FAC', 'A0000100000001', 1, 'Agregar'), ('FAC', 'A0000100000003', 1, 'Eliminar')"));
    // A new monthly total takes only what no accepted or sent book holds.
    auto marzo = Abrir(TSQLLibroVentas::SQLComprobantes(Mes(3)));
    // Both invoices are out of the new total, including the one that the accepted book holds with
    // the correction 'Eliminar': being related to the book is enough, whatever the correction.
    EXPECT_EQ(Columna(*marzo, QStringLiteral("n_comp")), QStringList{QStringLiteral("B0000100000001")});

    auto resumen = Abrir(TSQLLibroVentas::SQLResumenPeriodo(TSQLLibroVentas::CondicionPeriodo(Mes(3))));
    // The type column may come back padded to its width, so the value is tried with the trailing
    // blank and then without it. The checks that follow read the row where this Locate stops.
    ASSERT_TRUE(resumen->Locate(QStringLiteral("t_doc_dte"), QStringLiteral("33 ")) ||
                resumen->Locate(QStringLiteral("t_doc_dte"), QStringLiteral("33")));
    EXPECT_EQ(resumen->FieldByName(QStringLiteral("cantidad"))->AsInteger(), 1);
    // One row per document type: 33 for invoice 1 and 30 for the manual invoice.
    EXPECT_EQ(resumen->RecordCount(), 2);
    auto impuestos = Abrir(TSQLLibroVentas::SQLImpuestosPeriodo(TSQLLibroVentas::CondicionPeriodo(Mes(3))));
    QStringList codigos = Columna(*impuestos, QStringLiteral("cod_sii"));
    codigos.sort();
    EXPECT_EQ(codigos, (QStringList{QStringLiteral("27"), QStringLiteral("28")}));
    // Columna moved the tax dataset and not this one, so resumen is still on the row of type 33
    // located above. The amount is the total of invoice 1.
    EXPECT_EQ(resumen->FieldByName(QStringLiteral("importe"))->AsFloat(), 1290);
    // Once annulled, the document still counts but declares no amount nor tax.
    C->Execute(QStringLiteral("UPDATE GVA12 SET ESTADO = 'ANU' WHERE N_COMP = 'A0000100000001'"));
    // The statement is run again because the open dataset keeps the rows it read before the
    // update. The assignment closes and frees the former dataset.
    resumen = Abrir(TSQLLibroVentas::SQLResumenPeriodo(TSQLLibroVentas::CondicionPeriodo(Mes(3))));
    ASSERT_TRUE(resumen->Locate(QStringLiteral("t_doc_dte"), QStringLiteral("33 ")) ||
                resumen->Locate(QStringLiteral("t_doc_dte"), QStringLiteral("33")));
    EXPECT_EQ(resumen->FieldByName(QStringLiteral("Anulado"))->AsInteger(), 1);
    for (const char* c : {"importe", "importe_gr", "importe_iv"})
        EXPECT_EQ(resumen->FieldByName(QString::fromLatin1(c))->AsFloat(), 0) << c;
    // Code 27 belonged to invoice 1 and disappears with the annulment; 28, of the manual invoice,
    // stays. That leaves one row of the two.
    EXPECT_EQ(Abrir(TSQLLibroVentas::SQLImpuestosPeriodo(TSQLLibroVentas::CondicionPeriodo(Mes(3))))->RecordCount(),
              codigos.size() - 1);
    // The annulment is undone so that the checks below again work on the two documents as they
    // were loaded.
    C->Execute(QStringLiteral("UPDATE GVA12 SET ESTADO = '' WHERE N_COMP = 'A0000100000001'"));
    // The final-book condition names the book's columns with their table.
    auto final = Abrir(TSQLLibroVentas::SQLResumenPeriodo(TSQLLibroVentas::CondicionLibroFinal(1)));
    EXPECT_EQ(final->RecordCount(), 2);

    // An adjustment shows the state of the book that already holds the document.
    auto ajuste = Abrir(TSQLLibroVentas::SQLComprobantes(Mes(3, QStringLiteral("Ajuste"))));
    // The receipt is in no book, so the join finds no state for it and the document must still
    // appear, with the state blank.
    ASSERT_TRUE(ajuste->Locate(QStringLiteral("n_comp"), QStringLiteral("B0000100000001")));
    EXPECT_EQ(ajuste->FieldByName(QStringLiteral("EstadoLibro"))->AsString().trimmed(), QString());

    // Takes a document type and a range of numbers. The manual invoice A0000100000003 lies within
    // the range and is in the same book, but its type is 30, so one relation is returned.
    auto libros = Abrir(TSQLLibroVentas::SQLLibrosComprobantes(QStringLiteral("33"), QStringLiteral("A0000100000001"),
                                                               QStringLiteral("A0000100000009")));
    EXPECT_EQ(Columna(*libros, QStringLiteral("correccion")), QStringList{QStringLiteral("Agregar")});
    // Reads the contents of a stored book, so both relations count, the 'Agregar' and the
    // 'Eliminar'.
    auto delLibro = Abrir(TSQLLibroVentas::SQLComprobantesDeLibro(Mes(3), 1));
    EXPECT_EQ(delLibro->RecordCount(), 2);
}

// The query datasets feed the generator: a monthly book of March written, signed and valid.
TEST_F(LibroVentasSql, LibroMensualDesdeLasConsultas)
{
    // Declared first and so destroyed last: TMPDIR stays in place, and the folder exists, while
    // the generator and the datasets below are alive.
    TemporalPropio temporal;
    CertificadoLibros consulta;
    TCertificadoActivo certificado(consulta, QStringLiteral("ANA"), true, false);

    TFiltroVentas filtro = Mes(3);
    auto docs = Abrir(TSQLLibroVentas::SQLComprobantes(filtro));
    auto imp = Abrir(TSQLLibroVentas::SQLImpuestos(filtro, QString(), QString()));
    TGeneradorLibrosVtas g;
    // The generator is handed plain pointers to the certificate, the filter and the two datasets
    // and owns none of them. They are declared before it here so that they outlive it.
    g.CertificadoActivo = &certificado;
    g.DatosEmisor.CUIT = QStringLiteral("76543210-3");
    g.DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
    g.DatosEmisor.ResSII = 80;
    g.Filtro = &filtro;
    g.SetCompAGenerar(docs.get());
    g.SetImpuestos(imp.get());
    // The cover comes after the issuer's data and the filter are set and before the first
    // document: it describes the issuer, the kind of book and the period, which the documents
    // don't give.
    g.GenerarCaratula();
    TIndiceComprobantes indice;
    // The index works on the same tax dataset the generator reads. Posicionar moves that dataset
    // to a document's lines, so it must be called with the current document before the generator
    // uses them.
    indice.Asignar(imp.get());
    for (docs->First(); !docs->Eof(); docs->Next()) {
        const QString tcomp = docs->FieldByName(QStringLiteral("t_comp"))->AsString();
        const QString ncomp = docs->FieldByName(QStringLiteral("n_comp"))->AsString();
        // The detail depends on the document type, on whether the document is electronic and on
        // the filter's two settings. For this monthly filter invoice 1 (33, electronic) and the
        // receipt (39, electronic) are left out and the manual invoice (30) goes in.
        const bool incluir = IncluirEnDetalle(docs->FieldByName(QStringLiteral("t_doc_dte"))->AsString().toInt(),
                                              docs->FieldByName(QStringLiteral("doc_electr"))->AsBoolean(),
                                              filtro.DetalleDocElect(), filtro.DetalleDocNoElect());
        if (incluir) {
            indice.Posicionar(tcomp, ncomp);
            g.GenerarDetalle();
        }
        // Positioned again even when it was just done: GenerarDetalle reads the same tax lines and
        // may have moved past them, and the totals would then miss this document's taxes.
        indice.Posicionar(tcomp, ncomp);
        // Outside the condition on purpose: the totals cover documents that have no detail of
        // their own.
        g.AcumularPeriodo();
    }
    // Only the manual invoice is detailed in a monthly book; every document is in the totals.
    ASSERT_EQ(g.Libro()->Detalle().Count(), 1);
    EXPECT_EQ(g.Libro()->Detalle().Items(0)->TpoDoc, 30);
    EXPECT_EQ(g.Libro()->Detalle().Items(0)->OtrosImp().Items(0)->CodImp, 28);
    // The 100 comes from invoice 1, which is not detailed: proof that its taxes reach the totals
    // through AcumularPeriodo alone.
    EXPECT_EQ(g.Libro()->GetResumenPeriodoByTpoDoc(33)->GetTotOtrosImpByCodImp(27)->TotMntImp, 100);
    EXPECT_EQ(g.Libro()->GetResumenPeriodoByTpoDoc(39)->TotMntNeto, 1000);
    const QString archivo = g.ObtenerArchivoXML(QStringLiteral("1"));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<TipoLibro>MENSUAL</TipoLibro>"));
}

namespace {

// Adds a module that signs with a test certificate and has its issuer data set, so that
// GenerarLibro can go all the way to a signed file. Temporary files go to a folder of the test's
// own.
class ModuloLibroVentas : public LibroVentasSql {
protected:
    TemporalPropio Temporal;
    CertificadoLibros Consulta;
    // Built from Consulta, so it must stay below it. The module keeps a pointer to this object,
    // which is why Modulo comes after both.
    TCertificadoActivo Certificado{Consulta, QStringLiteral("ANA"), true, false};
    std::unique_ptr<TdmLibroVentas> Modulo;

    void SetUp() override
    {
        LibroVentasSql::SetUp();
        if (HasFatalFailure())
            return;
        // The pending invoice was refused by the authority: a final state, it stays out of the books made here (a
        // book waits for one never sent).
        C->Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'R' WHERE N_COMP = 'A0000100000002'"));
        // This constructor takes the connection itself; the unattended one, tested further down,
        // takes a function that supplies it. The certificate and issuer data are set afterwards,
        // before a book is generated.
        Modulo = std::make_unique<TdmLibroVentas>(*C);
        Modulo->CertificadoActivo = &Certificado;
        Modulo->DatosEmisor.CUIT = QStringLiteral("76543210-3");
        Modulo->DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
        Modulo->DatosEmisor.ResSII = 80;
    }

    void TearDown() override
    {
        // The module goes before the base tears down the database, since its datasets use the
        // connection that belongs to the base.
        Modulo.reset();
        LibroVentasSql::TearDown();
    }

    // For statements that give a single value. Where a test selects a column without a WHERE, it
    // counts on the table having one row at that moment. The value is trimmed because the state
    // column may be padded.
    QString Texto(const QString& Sql) { return Scalar(*C, Sql).ToString().trimmed(); }
    int Cantidad(const QString& Sql) { return Scalar(*C, Sql).ToInt(); }
};

}  // namespace

TEST_F(ModuloLibroVentas, MensualTotalReemplazaElRechazadoYGuardaElXml)
{
    // A rejected total of the same month, with a relation of its own, to see both removed by the
    // new run.
    C->Execute(QStringLiteral("INSERT INTO GVA114 (ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO) VALUES "
                              "('R', '01/03/2024', '31/03/2024', 'Mensual', 'Total')"));
    C->Execute(QStringLiteral("INSERT INTO GVA115 (T_COMP, N_COMP, ID_GVA114) VALUES ('FAC', 'A0000100000001', 1)"));
    TFiltroVentas filtro = Mes(3);
    Modulo->GenerarLibro(filtro);

    const double id = Modulo->IdLibro();
    // The new book takes the next number and does not reuse the 1 of the book it replaces. The
    // number is also part of the name of the file written back further down.
    EXPECT_EQ(id, 2);
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 1);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("P"));
    // Invoice 1, the manual invoice and the receipt. Documents that appear only in the totals are
    // related to the book just like the detailed one.
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115 WHERE ID_GVA114 = 2 AND CORRECCION = 'Agregar'")),
              3);
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115 WHERE ID_GVA114 = 1")), 0);

    // The stored book is the generated file, byte for byte: it validates and its signature verifies.
    const QByteArray generado = LeerArchivo(ArchivoTemporalUsuario(QStringLiteral("MensualTotal202403.xml")));
    // Writes the stored XML to a file and returns its path. The name is LibroGVA114 followed by
    // the book's number, so book 2 gives LibroGVA1142.xml.
    const QString escrito = Modulo->ConsultarXMLLibro(id);
    EXPECT_TRUE(escrito.endsWith(QStringLiteral("/LibroGVA1142.xml")));
    const QByteArray xml = LeerArchivo(escrito);
    // Compared as bytes because the signature covers the content: a different encoding, line
    // ending or blank would leave a file that reads the same but no longer verifies.
    EXPECT_EQ(xml, generado);
    EXPECT_TRUE(xml.startsWith(DeclaracionLibro));
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroCV_v10.xsd")), QString());
    QString salida;
    EXPECT_TRUE(pruebas::VerificaConXmlsec(xml, QStringLiteral("EnvioLibro"), salida)) << salida.toStdString();
    // For a number that no book has the result is an empty path and not an exception.
    EXPECT_EQ(Modulo->ConsultarXMLLibro(99), QString());

    // Generated again while pending: the pending book is replaced.
    TFiltroVentas otra = Mes(3);
    Modulo->GenerarLibro(otra);
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 1);
    // Three relations and not six: those of the replaced book went with it.
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115")), 3);
}

TEST_F(ModuloLibroVentas, UnErrorNoDejaNada)
{
    // A pending total of the month, which the run would replace. It has to survive, because
    // removing it belongs to the same transaction that fails.
    C->Execute(QStringLiteral("INSERT INTO GVA114 (ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO) VALUES "
                              "('P', '01/03/2024', '31/03/2024', 'Mensual', 'Total')"));
    // A tax rate without the authority's code.
    C->Execute(QStringLiteral("INSERT INTO GVA41 (ID_GVA41, COD_ALICUO, DESCRIP, PORCENTAJE, COD_SII) VALUES (3, 22, "
                              "'Sin codigo', 5, '')"));
    // The tax line gives no code and neither does its rate, so the fallback from line to rate, by
    // which code 21 gets its 27, ends with nothing to declare.
    C->Execute(QStringLiteral("INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, "
                              "NETO_GRAV) VALUES (6, 'FAC', 'A0000100000001', 22, 5, 50, 1000)"));
    TFiltroVentas filtro = Mes(3);
    try {
        Modulo->GenerarLibro(filtro);
        // FAIL returns from the test, so the checks below are reached only after the exception was
        // caught.
        FAIL() << "sin error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Existen alícuotas sin código SII asociado."));
    }
    // The pending book is still there, alone, and no relation was written.
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 1);
    // The count alone would also be 1 if the old book had been deleted and a new one written. The
    // number 1 shows that it is the original.
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT MIN(ID_GVA114) FROM GVA114")), 1);
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115")), 0);

    // A sent book of the period refuses the run before anything is written.
    C->Execute(QStringLiteral("UPDATE GVA114 SET ESTADO = 'S'"));
    TFiltroVentas otra = Mes(3);
    EXPECT_THROW(Modulo->GenerarLibro(otra), Exception);
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 1);
}

TEST_F(ModuloLibroVentas, DeclaracionJuradaUnLibroPorMes)
{
    TFiltroDJ3328 filtro;
    filtro.ValoresDefecto();
    filtro.SetTipoLibro(QStringLiteral("Especial"));
    filtro.SetTipoEnvio(QStringLiteral("Total"));
    // January to March, both ends taken as whole months: three periods and so three books from a
    // single run.
    filtro.SetFechaDesde(EncodeDate(2024, 1, 10));
    filtro.SetFechaHasta(EncodeDate(2024, 3, 10));
    filtro.SetDetalleDocElect(true);
    filtro.SetDetalleDocNoElect(true);
    // The test does not create this folder; the run is expected to provide it before writing its
    // files there.
    filtro.Directorio = Temporal.Ruta() + QStringLiteral("/dj");
    Modulo->ConsultarComprobantes(filtro);
    // The whole result of the query is handed over as the selection, in place of choosing row by
    // row. The query has to come first, since it is what fills Comprobantes().
    Modulo->SetCompSelec(Modulo->Comprobantes());
    Modulo->GenerarLibro(filtro);

    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 3);
    // The service invoice issued in March goes by its issue date.
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115 JOIN GVA114 ON GVA114.ID_GVA114 = "
                                      "GVA115.ID_GVA114 WHERE GVA115.N_COMP = 'A0000100000005' AND "
                                      "GVA114.FECHA_DES = '01/03/2024'")),
              1);
    // The file name is made of the issuer's tax number, the kind of book, the kind of sending, the
    // month and VENTAS. These books are checked against LibroCVS_v10.xsd and not the
    // LibroCV_v10.xsd of the others.
    for (const char* mes : {"202401", "202402", "202403"}) {
        const QByteArray xml = LeerArchivo(
            filtro.Directorio + QStringLiteral("/76543210-3_EspecialTotal%1VENTAS.xml").arg(QString::fromUtf8(mes)));
        EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroCVS_v10.xsd")), QString()) << mes;
    }
    // January has no document: its book carries the cover alone.
    EXPECT_FALSE(LeerArchivo(filtro.Directorio + QStringLiteral("/76543210-3_EspecialTotal202401VENTAS.xml"))
                     .contains("<Detalle>"));
}

TEST_F(ModuloLibroVentas, EliminarYActualizarElEstado)
{
    // With no book in the period the query throws; it does not return an empty dataset.
    EXPECT_THROW(Modulo->ConsultarLibros(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1)), Exception);
    TFiltroVentas filtro = Mes(3);
    Modulo->GenerarLibro(filtro);
    const double id = Modulo->IdLibro();
    // The dataset belongs to the module and must not be deleted here. LibroActual reads the row on
    // which it stands.
    TDataSet* libros = Modulo->ConsultarLibros(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1));
    ASSERT_EQ(libros->RecordCount(), 1);
    const TLibroListado fila = Modulo->LibroActual(true);
    EXPECT_EQ(fila.IdLibro, id);
    EXPECT_EQ(fila.Estado, TEstadoDE::Pendiente);
    EXPECT_EQ(fila.TipoEnvio, QStringLiteral("Total"));
    // Stores the state together with the track id the authority gave, which later queries about
    // the book need.
    Modulo->ActualizarEstadoLibro(TEstadoDE::Enviado, QString(), 4711, id);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("S"));
    EXPECT_EQ(Scalar(*C, QStringLiteral("SELECT TRACK_ID FROM GVA114")).ToDouble(), 4711);
    // SinCambio is not stored as a state of its own: the book keeps the 'S' it had.
    Modulo->ActualizarEstadoLibro(TEstadoDE::SinCambio, QString(), 0, id);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114")), QStringLiteral("S"));
    try {
        // No book has the number id + 1, so the update touches no row. That is reported as a
        // change made by another user, which is also what happens when somebody deletes the book
        // between reading and saving.
        Modulo->ActualizarEstadoLibro(TEstadoDE::Aceptado, QString(), 0, id + 1);
        FAIL() << "sin error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Los datos fueron modificados por otro usuario."));
    }
    Modulo->EliminarLibro(id);
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 0);
    // Deleting the book takes its relations along; left behind, they would point to a book that no
    // longer exists.
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115")), 0);
}

TEST_F(ModuloLibroVentas, AjusteDesdeUnaSeleccion)
{
    // The month's total is still pending. An adjustment corrects a book the authority has
    // accepted, so this state has to stop it.
    C->Execute(QStringLiteral("INSERT INTO GVA114 (ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO) VALUES "
                              "('P', '01/03/2024', '31/03/2024', 'Mensual', 'Total')"));
    C->Execute(QStringLiteral("INSERT INTO GVA115 (T_COMP, N_COMP, ID_GVA114) VALUES ('FAC', 'A0000100000001', 1)"));
    // With the total still pending an adjustment is refused.
    TFiltroVentas pendiente = Mes(3, QStringLiteral("Ajuste"));
    // The refusal comes with the query, before there is a selection to lose.
    EXPECT_THROW(Modulo->ConsultarComprobantes(pendiente), Exception);

    C->Execute(QStringLiteral("UPDATE GVA114 SET ESTADO = 'A'"));
    TFiltroVentas filtro = Mes(3, QStringLiteral("Ajuste"));
    filtro.SetTipoEnvio(QStringLiteral("Ajuste"));
    // With both conditions off the query offers documents inside and outside the accepted book.
    // The test needs one of each: invoice 1 is in it and the manual invoice isn't.
    filtro.SetEnviados(false);
    filtro.SetNoEnviados(false);
    Modulo->ConsultarComprobantes(filtro);
    TDataSet* docs = Modulo->Comprobantes();
    ASSERT_TRUE(docs->Locate(QStringLiteral("n_comp"), QStringLiteral("A0000100000001")));
    EXPECT_EQ(docs->FieldByName(QStringLiteral("EstadoLibro"))->AsString().trimmed(), QStringLiteral("A"));
    // Works on the current row of Comprobantes(), so Locate comes first. Called without a
    // correction, it derives one from the document's situation: a document already in the accepted
    // book starts as 'No informar', one that is in no book as 'Agregar'.
    Modulo->SeleccionarComprobante();
    EXPECT_EQ(Modulo->CompSelec()->FieldByName(QStringLiteral("CORRECCION"))->AsString(),
              QStringLiteral("No informar"));
    // The correction is changed by hand in the selection, as a user would do. The stored relation
    // has to carry this value and not the default.
    Modulo->CompSelec()->Edit();
    Modulo->CompSelec()->FieldByName(QStringLiteral("CORRECCION"))->SetAsString(QStringLiteral("Eliminar"));
    Modulo->CompSelec()->Post();
    // Choosing the document again must neither add a row nor put the correction back to its
    // default; the 'Eliminar' checked after the run covers the second part.
    Modulo->SeleccionarComprobante();  // twice: still one row
    ASSERT_TRUE(docs->Locate(QStringLiteral("n_comp"), QStringLiteral("A0000100000003")));
    Modulo->SeleccionarComprobante();
    EXPECT_EQ(Modulo->CompSelec()->RecordCount(), 2);

    Modulo->GenerarLibro(filtro);
    const double id = Modulo->IdLibro();
    EXPECT_EQ(Texto(QStringLiteral("SELECT TIPO_ENVIO FROM GVA114 WHERE ID_GVA114 = 2")), QStringLiteral("Ajuste"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT CORRECCION FROM GVA115 WHERE ID_GVA114 = 2 AND N_COMP = 'A0000100000001'")),
              QStringLiteral("Eliminar"));
    // The manual invoice was chosen without a correction and in no book, so it got 'Agregar'.
    EXPECT_EQ(Texto(QStringLiteral("SELECT CORRECCION FROM GVA115 WHERE ID_GVA114 = 2 AND N_COMP = 'A0000100000003'")),
              QStringLiteral("Agregar"));
    const QByteArray xml = LeerArchivo(Modulo->ConsultarXMLLibro(id));
    // The invoice of the accepted book is taken out again: its type's count and its tax go back to 0 (the total of
    // the tax is still written); only the manual invoice is detailed, as added.
    EXPECT_TRUE(xml.contains("<TotalesPeriodo><TpoDoc>33</TpoDoc>"));
    EXPECT_TRUE(xml.contains("<TotOtrosImp><CodImp>27</CodImp><TotMntImp>0</TotMntImp></TotOtrosImp>"));
    EXPECT_TRUE(xml.contains("<Operacion>1</Operacion>"));
    // Invoice 1 is electronic and is not detailed in a monthly book, so its removal shows in the
    // totals and not as an operation in the detail.
    EXPECT_FALSE(xml.contains("<Operacion>2</Operacion>"));
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroCV_v10.xsd")), QString());
    QString salida;
    EXPECT_TRUE(pruebas::VerificaConXmlsec(xml, QStringLiteral("EnvioLibro"), salida)) << salida.toStdString();
}

TEST_F(ModuloLibroVentas, EspecialConDocumentosElegidosBajoDistintosFiltros)
{
    TFiltroVentas filtro = Mes(3);
    filtro.SetTipoLibro(QStringLiteral("Especial"));
    filtro.SetNroNotificacion(102006);
    for (const char* numero : {"A0000100000001", "A0000100000003"}) {
        // Both ends of the range get the same number, so each query offers a single document. The
        // selection is kept between queries, which is how it ends up with two documents that no
        // single query here returned.
        filtro.SetNCompDesde(QString::fromUtf8(numero));
        filtro.SetNCompHasta(QString::fromUtf8(numero));
        Modulo->ConsultarComprobantes(filtro);
        ASSERT_EQ(Modulo->Comprobantes()->RecordCount(), 1) << numero;
        Modulo->SeleccionarComprobante(QStringLiteral("Agregar"));
    }
    // The first document is no longer in the run's query: it reads its own tax lines.
    Modulo->GenerarLibro(filtro);
    const QByteArray xml = LeerArchivo(Modulo->ConsultarXMLLibro(Modulo->IdLibro()));
    // The tag is that of the detail; the totals use TotOtrosImp. Invoice 1 is detailed here
    // although it is electronic, unlike in a monthly book.
    EXPECT_TRUE(xml.contains("<OtrosImp><CodImp>27</CodImp><TasaImp>10</TasaImp><MntImp>100</MntImp></OtrosImp>"));
    EXPECT_TRUE(xml.contains("<OtrosImp><CodImp>28</CodImp><TasaImp>10</TasaImp><MntImp>50</MntImp></OtrosImp>"));
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroCV_v10.xsd")), QString());
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115")), 2);
}

// A book waits only on the documents it would hold. Invoice 2 was sent and the authority has not answered: the
// month's total would hold it and waits, naming it; a special, a correcting and an adjustment book of the accepted
// invoice 1 are made all the same.
TEST_F(ModuloLibroVentas, UnLibroDeDocumentosElegidosEsperaSoloPorLosElegidos)
{
    // Undoes for this test the refusal set in SetUp: 'S' is a state that can still change, and a
    // total made now might leave out a document that is accepted later.
    C->Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'S' WHERE N_COMP = 'A0000100000002'"));
    TFiltroVentas total = Mes(3);
    try {
        Modulo->GenerarLibro(total);
        // Records the failure and goes on, so that the rest of the test still runs if the total
        // was made.
        ADD_FAILURE() << "the month's total was made";
    } catch (const EEstadosPorConocer& e) {
        // An ASSERT, because front() on an empty list is undefined.
        ASSERT_EQ(e.Documentos().size(), 1u);
        EXPECT_EQ(e.Documentos().front().NComp, QStringLiteral("A0000100000002"));
    }
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 0);

    // The total accepted, so that an adjustment may follow it.
    C->Execute(QStringLiteral("INSERT INTO GVA114 (ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO) VALUES "
                              "('A', '01/03/2024', '31/03/2024', 'Mensual', 'Total')"));
    const struct {
        const char* Libro;
        const char* Envio;
    } casos[] = {{"Especial", "Total"}, {"Rectifica", "Total"}, {"Mensual", "Ajuste"}};
    // The books pile up from one case to the next: the three cases differ in kind of book or of
    // sending, so none of them replaces another.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Libro);
        TFiltroVentas filtro = Mes(3, QLatin1String(c.Envio));
        filtro.SetTipoLibro(QLatin1String(c.Libro));
        filtro.SetNroNotificacion(102006);
        filtro.SetCodNotificacion(QStringLiteral("AB12CD34"));
        filtro.SetEnviados(false);
        filtro.SetNoEnviados(false);
        // The selection outlives a run, so it is emptied to make each book hold invoice 1 alone.
        Modulo->LimpiarSeleccion();
        Modulo->ConsultarComprobantes(filtro);
        ASSERT_TRUE(Modulo->Comprobantes()->Locate(QStringLiteral("n_comp"), QStringLiteral("A0000100000001")));
        ASSERT_TRUE(Modulo->SeleccionarComprobante(QStringLiteral("Agregar")));
        // Invoice 2 is in the month and still without an answer, but it was not chosen. The check
        // of unknown states has to look at the selection and not at the whole query.
        EXPECT_NO_THROW(Modulo->GenerarLibro(filtro));
        EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115 WHERE ID_GVA114 = %1 AND N_COMP = "
                                          "'A0000100000001'")
                               .arg(Modulo->IdLibro())),
                  1);
    }
    // The accepted total inserted above and the three books made in the loop.
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 4);
}

namespace {

// The authority's side, scripted: the answers it gives and the files it received.
class EnvioFalso : public IEnvioLibros {
public:
    bool Sube = true;
    QString Error = QStringLiteral("Error al subir el archivo: servicio no disponible");
    QString TrackId = QStringLiteral("4711");
    bool Responde = true;
    bool Lanza = false;
    QString Estado;
    QStringList Motivos;
    // Holds the contents and not the paths: each file is read at the moment of the call, so what
    // is compared is what would have been sent, even if the file is written again later.
    QList<QByteArray> Recibidos;

    bool EnviarLibro(const QString& Archivo, QString& Track, QString& Err) override
    {
        // Recorded before the outcome is decided, so a failed upload leaves an entry too. A test
        // that counts files clears the list between calls.
        Recibidos << LeerArchivo(Archivo);
        if (!Sube) {
            Err = Error;
            return false;
        }
        Track = TrackId;
        return true;
    }
    // Three outcomes: an answer, no answer (false) and a failure. Lanza is looked at first and
    // wins over Responde.
    bool ConsultarTrackId(const QString&, QString& Xml, QString& Est, QStringList& Mot) override
    {
        if (Lanza) {
            // The text is set before throwing because the output parameter survives the exception.
            // The result line is expected to show this text and not the shorter message of the
            // exception.
            Est = QStringLiteral("Fallo en la consulta del TrackId(sin conexión)");
            throw Exception(QStringLiteral("sin conexión"));
        }
        Xml = QStringLiteral("<RESPUESTA/>");
        Est = Estado;
        Mot = Motivos;
        return Responde;
    }
};

}  // namespace

TEST_F(ModuloLibroVentas, EnviarYConsultarElEstado)
{
    TFiltroVentas filtro = Mes(3);
    Modulo->GenerarLibro(filtro);
    const double id = Modulo->IdLibro();
    const QString estado = QStringLiteral("SELECT ESTADO FROM GVA114");
    EnvioFalso sii;

    // An upload that fails is a line; the book stays pending.
    sii.Sube = false;
    // The fields go by position: number, kind of sending, state, track id and whether the book is
    // selected. The state decides the step: a pending book is uploaded, a sent one is asked about
    // by its track id.
    Modulo->EnviarRecibirSII({{id, QStringLiteral("Total"), TEstadoDE::Pendiente, 0, true}}, sii);
    // A failure does not stop the run with an exception: it becomes a line made of the book's
    // title, a dash and the error text.
    EXPECT_EQ(ListaResultados(), QStringList{Modulo->TituloDe(id) +
                                             QStringLiteral(" - Error al subir el archivo: servicio no disponible")});
    EXPECT_EQ(Modulo->TituloDe(id), QStringLiteral("Libro de ventas 03/2024, libro %1").arg(id));
    EXPECT_EQ(Texto(estado), QStringLiteral("P"));
    // Unselected books are left alone.
    Modulo->EnviarRecibirSII({{id, QStringLiteral("Total"), TEstadoDE::Pendiente, 0, false}}, sii);
    // The list starts afresh with each call, so the error line of the previous one is gone.
    EXPECT_TRUE(ListaResultados().isEmpty());

    // The authority receives the generated bytes; the book is sent with its track id.
    sii.Sube = true;
    // The failed upload above also left its file in the list, and the count below expects one.
    sii.Recibidos.clear();
    Modulo->EnviarRecibirSII({{id, QStringLiteral("Total"), TEstadoDE::Pendiente, 0, true}}, sii);
    ASSERT_EQ(sii.Recibidos.size(), 1);
    EXPECT_EQ(sii.Recibidos[0], LeerArchivo(ArchivoTemporalUsuario(QStringLiteral("MensualTotal202403.xml"))));
    EXPECT_EQ(Texto(estado), QStringLiteral("S"));
    EXPECT_EQ(Scalar(*C, QStringLiteral("SELECT TRACK_ID FROM GVA114")).ToDouble(), 4711);
    ASSERT_EQ(ListaResultados().size(), 1);
    EXPECT_TRUE(ListaResultados()[0].startsWith(Modulo->TituloDe(id) + QStringLiteral(" - Estado: ")));

    // One row per answer of the authority: what the fake returns, the state the book must end with
    // and the end of its result line.
    struct Caso {
        bool Responde, Lanza;
        const char* Estado;
        QStringList Motivos;
        const char* Guardado;
        // Where this is empty the ending is not compared; the line must still begin with the
        // book's title and be a single line.
        const char* Linea;  // what the line ends with
    };
    // In the row with two reasons, the second holds a line break and indentation. It is split
    // there, each piece is trimmed and all are joined by a semicolon: two reasons become three
    // pieces on one line.
    const Caso casos[] = {
        // No answer: a line that says so, never a blank one; the book keeps its state.
        {false, false, "", {}, "S", " - No se obtuvo respuesta del SII."},
        {true, true, "", {}, "S", " - Fallo en la consulta del TrackId(sin conexión)"},
        // "G": nothing changes, but the line is given.
        {true, false, "G", {}, "S", ""},
        {true, false, "R", {QStringLiteral("LRH - Error de cuadratura")}, "R", " - LRH - Error de cuadratura"},
        // Reasons on several lines: one result line.
        {true,
         false,
         "R",
         {QStringLiteral("Error de cuadratura"), QStringLiteral("Falta resumen\r\n  del período")},
         "R",
         " - Error de cuadratura; Falta resumen; del período"},
        {true, false, "A", {}, "A", ""},
    };
    for (const Caso& c : casos) {
        // Each case starts from a sent book, because the one before may have stored 'R' or 'A'.
        // The 'S' expected for the cases without a change would otherwise depend on the order of
        // the rows.
        C->Execute(QStringLiteral("UPDATE GVA114 SET ESTADO = 'S'"));
        sii.Responde = c.Responde;
        sii.Lanza = c.Lanza;
        sii.Estado = QString::fromUtf8(c.Estado);
        sii.Motivos = c.Motivos;
        Modulo->EnviarRecibirSII({{id, QStringLiteral("Total"), TEstadoDE::Enviado, 4711, true}}, sii);
        EXPECT_EQ(Texto(estado), QString::fromUtf8(c.Guardado)) << c.Estado;
        // Even a query without an answer gives one line, so a selected book never goes unreported.
        // An ASSERT, as the next checks read element 0.
        ASSERT_EQ(ListaResultados().size(), 1) << c.Estado;
        EXPECT_TRUE(ListaResultados()[0].startsWith(Modulo->TituloDe(id) + QStringLiteral(" - "))) << c.Estado;
        // One line, whatever the authority's reasons held.
        EXPECT_FALSE(ListaResultados()[0].contains(u'\n')) << ListaResultados()[0].toStdString();
        EXPECT_TRUE(ListaResultados()[0].endsWith(QString::fromUtf8(c.Linea))) << ListaResultados()[0].toStdString();
    }
    // The last case accepts the book, so no reason for rejection is stored at the end, although
    // two cases before it were rejected with reasons.
    EXPECT_EQ(Texto(QStringLiteral("SELECT MOTIVORECH FROM GVA114")), QString());
}

TEST_F(LibroVentasSql, ConstructorDesatendidoConLaConexionDeUnaFuncion)
{
    int llamadas = 0;
    // The lambda captures by reference, so the counter has to be declared before the module and
    // outlive it. This way of building also marks the module as an automatic task, without a user
    // present.
    TdmLibroVentas modulo([&]() -> db::Connection& {
        ++llamadas;
        return *C;
    });
    EXPECT_TRUE(modulo.EsTareaAutomatica());
    TFiltroVentas filtro = Mes(3);
    modulo.ConsultarComprobantes(filtro);
    // Invoice 2 is pending here, as this test uses the base without the refusal. The query just
    // leaves it out; waiting for its state is a matter of generating the book.
    EXPECT_EQ(modulo.Comprobantes()->RecordCount(), 3);
    // The function is asked once and the connection kept: the query and the count after it don't
    // ask again.
    EXPECT_EQ(llamadas, 1);
}

TEST_F(ModuloLibroVentas, PrecontrolDeLaSeleccion)
{
    // The tax number is emptied in both places it can come from, the customer's record and the
    // data of the occasional customer, so that no document of the month has one. This comes before
    // the query, whose rows are not refreshed.
    C->Execute(QStringLiteral("UPDATE GVA14 SET CUIT = ''"));
    C->Execute(QStringLiteral("UPDATE GVA38 SET N_CUIT = ''"));
    C->Execute(QStringLiteral("UPDATE GVA12 SET ESTADO = 'ANU' WHERE N_COMP = 'A0000100000003'"));
    TFiltroVentas filtro = Mes(3);
    filtro.SetTipoLibro(QStringLiteral("Especial"));
    Modulo->ConsultarComprobantes(filtro);
    TDataSet* docs = Modulo->Comprobantes();
    // Finds the document and tries to choose it, returning whether the pre-check let it in. It
    // uses EXPECT and not ASSERT because ASSERT can't be used in a function that returns a value.
    const auto elegir = [&](const char* numero) {
        EXPECT_TRUE(docs->Locate(QStringLiteral("n_comp"), QString::fromUtf8(numero))) << numero;
        return Modulo->SeleccionarComprobante(QStringLiteral("Agregar"));
    };
    EXPECT_FALSE(elegir("A0000100000001"));  // an invoice without RUT
    EXPECT_TRUE(elegir("B0000100000001"));   // a receipt without RUT
    // This invoice has the same customer without a tax number as the first one. Being annulled is
    // what lets it through.
    EXPECT_TRUE(elegir("A0000100000003"));   // annulled
    ASSERT_EQ(Modulo->ComprobantesConErrores().size(), 1u);
    EXPECT_EQ(Modulo->ComprobantesConErrores()[0].NComp.trimmed(), QStringLiteral("A0000100000001"));
    EXPECT_EQ(Modulo->ComprobantesConErrores()[0].Motivo, QStringLiteral("Debe asignarle un R.U.T. al cliente"));
    // The refused invoice is in the list of errors and not in the selection.
    EXPECT_EQ(Modulo->CompSelec()->RecordCount(), 2);

    // A sworn statement refuses a document with a tax rate that has no authority code.
    C->Execute(QStringLiteral("INSERT INTO GVA41 (ID_GVA41, COD_ALICUO, DESCRIP, PORCENTAJE, COD_SII) VALUES (3, 22, "
                              "'Sin codigo', 5, '')"));
    C->Execute(QStringLiteral("INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, "
                              "NETO_GRAV) VALUES (6, 'FAC', 'A0000100000005', 22, 5, 50, 1000)"));
    // A second module, because selection and errors are kept in the module: the error noted above
    // would otherwise be counted here too.
    TdmLibroVentas otro(*C);
    TFiltroDJ3328 dj;
    dj.ValoresDefecto();
    dj.SetTipoLibro(QStringLiteral("Especial"));
    dj.SetTipoEnvio(QStringLiteral("Total"));
    dj.SetFechaDesde(EncodeDate(2024, 3, 1));
    dj.SetFechaHasta(EncodeDate(2024, 3, 1));
    dj.SetDetalleDocElect(true);
    dj.SetDetalleDocNoElect(true);
    otro.ConsultarComprobantes(dj);
    ASSERT_TRUE(otro.Comprobantes()->Locate(QStringLiteral("n_comp"), QStringLiteral("A0000100000005")));
    C->Execute(QStringLiteral("UPDATE GVA14 SET CUIT = '11111111-1'"));
    // The rows read before keep the blank tax number, so the query is repeated after giving the
    // customer one. The refusal below can then be due to the tax rate alone.
    otro.ConsultarComprobantes(dj);
    ASSERT_TRUE(otro.Comprobantes()->Locate(QStringLiteral("n_comp"), QStringLiteral("A0000100000005")));
    EXPECT_FALSE(otro.SeleccionarComprobante(QStringLiteral("Agregar")));
    ASSERT_EQ(otro.ComprobantesConErrores().size(), 1u);
    // The 22 is the rate's own code in GVA41, so that the user knows which rate to complete.
    EXPECT_EQ(otro.ComprobantesConErrores()[0].Motivo, QStringLiteral("Debe asignarle un código SII a la alícuota 22"));
}

TEST_F(ModuloLibroVentas, RegenerarUnParcialRechazado)
{
    // Book 1 is the final book of the month and book 2 its rejected first segment, tied to it by
    // LIBROFINAL = 1. The numbers count on an empty table.
    C->Execute(QStringLiteral("INSERT INTO GVA114 (ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO, LIBROFINAL, "
                              "N_SEGMENTO) VALUES ('P', '01/03/2024', '31/03/2024', 'Mensual', 'Final', NULL, 0), "
                              "('R', '01/03/2024', '31/03/2024', 'Mensual', 'Parcial', 1, 1)"));
    C->Execute(QStringLiteral("INSERT INTO GVA115 (T_COMP, N_COMP, ID_GVA114) VALUES ('FAC', 'A0000100000001', 2), "
                              "('FAC', 'A0000100000003', 2)"));
    EnvioFalso sii;

    // A failure rolls back, says why and sends nothing.
    C->Execute(QStringLiteral("INSERT INTO GVA41 (ID_GVA41, COD_ALICUO, DESCRIP, PORCENTAJE, COD_SII) VALUES (3, 22, "
                              "'Sin codigo', 5, '')"));
    C->Execute(QStringLiteral("INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, "
                              "NETO_GRAV) VALUES (6, 'FAC', 'A0000100000001', 22, 5, 50, 1000)"));
    // Left at its defaults: the book's number is what tells the module which period and documents
    // to write again.
    TFiltroVentas filtro;
    // Unlike GenerarLibro, which lets the exception out, this reports the failure as a result
    // line, so the checks read the list and not a catch.
    Modulo->Regenerar_EnviarLibro(2, filtro, sii);
    EXPECT_TRUE(sii.Recibidos.isEmpty());
    EXPECT_EQ(ListaResultados(),
              QStringList{QStringLiteral("Libro de ventas 03/2024, libro 2 - Existen alícuotas sin código SII "
                                         "asociado.")});
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115 WHERE ID_GVA114 = 2")), 2);
    // Neither of the two books may keep an XML, since both are written in the same operation and
    // the failure undoes it as a whole.
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114 WHERE XML_LIBRO IS NOT NULL")), 0);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114 WHERE ID_GVA114 = 2")), QStringLiteral("R"));

    // Mended, the partial and the final book are written again and the partial one is sent.
    C->Execute(QStringLiteral("UPDATE GVA41 SET COD_SII = '24' WHERE COD_ALICUO = 22"));
    TFiltroVentas otra;
    Modulo->Regenerar_EnviarLibro(2, otra, sii);
    ASSERT_EQ(sii.Recibidos.size(), 1);
    EXPECT_TRUE(sii.Recibidos[0].contains("<TipoEnvio>PARCIAL</TipoEnvio><NroSegmento>1</NroSegmento>"));
    EXPECT_EQ(pruebas::ErroresEsquema(sii.Recibidos[0], QStringLiteral("LibroCV_v10.xsd")), QString());
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM GVA114 WHERE ID_GVA114 = 2")), QStringLiteral("S"));
    // The relations are those stored before: regenerating neither doubles them nor chooses the
    // documents again.
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115 WHERE ID_GVA114 = 2")), 2);
    const QByteArray final = LeerArchivo(Modulo->ConsultarXMLLibro(1));
    EXPECT_TRUE(final.contains("<TipoEnvio>FINAL</TipoEnvio>"));
    // The final book sums up its segments, so the code given to the rate must reach its totals
    // too: the 50 is the tax line added to invoice 1.
    EXPECT_TRUE(final.contains("<TotOtrosImp><CodImp>24</CodImp><TotMntImp>50</TotMntImp></TotOtrosImp>"));
    EXPECT_EQ(pruebas::ErroresEsquema(final, QStringLiteral("LibroCV_v10.xsd")), QString());

    // Only partial books are regenerated.
    sii.Recibidos.clear();
    TFiltroVentas tercera;
    // Book 1 is the final one, so the call ends without sending.
    Modulo->Regenerar_EnviarLibro(1, tercera, sii);
    EXPECT_TRUE(sii.Recibidos.isEmpty());
}

// What the selection windows read: the count of a run's documents (the receipt, never detailed, aside), the
// customers, the document types a book details, the branches with and without the head-office filter, and every
// document chosen at once through the pre-check.
TEST_F(ModuloLibroVentas, AyudasDeLaSeleccion)
{
    TFiltroVentas especial = Mes(3);
    especial.SetTipoLibro(QStringLiteral("Especial"));
    // Each tuple has the two detail settings and the count expected. Invoice 1 is the electronic
    // document and the manual invoice the other, so both settings give 2 and either one alone
    // gives 1. The receipt would make it 3 if it were counted.
    for (const auto& [elect, noElect, cantidad] : {std::tuple{true, true, 2}, {true, false, 1}, {false, true, 1}}) {
        especial.SetDetalleDocElect(elect);
        especial.SetDetalleDocNoElect(noElect);
        EXPECT_EQ(Modulo->CantidadComprobantes(especial), cantidad) << elect << noElect;
    }

    EXPECT_EQ(Columna(*Modulo->ConsultarClientes(), QStringLiteral("razon_soci")),
              QStringList{QStringLiteral("Cliente Uno")});

    C->Execute(QStringLiteral("INSERT INTO GVA113 (ID_GVA113, T_DOC_DTE, DESC_DTE) VALUES (1, '33', 'Factura'), "
                              "(2, '35', 'Boleta'), (3, '39', 'Boleta electronica'), (4, '41', 'Boleta exenta'), "
                              "(5, '61', 'Nota de credito')"));
    QStringList tipos = Columna(*Modulo->ConsultarTiposComp(), QStringLiteral("t_doc_dte"));
    tipos.sort();
    // Types 35, 39 and 41 are receipts, which a book doesn't detail, so the picker does not offer
    // them.
    EXPECT_EQ(tipos, (QStringList{QStringLiteral("33"), QStringLiteral("61")}));

    // Branches: a RUT and a date; no RUT, "-" or blank; no date.
    C->Execute(QStringLiteral("SET DATEFORMAT dmy; INSERT INTO SUCURSAL (NRO_SUCURSAL, DESC_SUCURSAL, CUIT, "
                              "FECHA_INC_BOLETA) VALUES (1, 'Centro', '76543210-3', '04/01/2021'), "
                              "(2, 'Norte', NULL, '04/01/2021'), (3, 'Sur', '-', '04/01/2021'), "
                              "(4, 'Puerto', '  ', '04/01/2021'), (12, 'Costa', '76543210-3', NULL)"));
    // Descending by text: "12" falls between "2" and "1", where a numeric order would put it
    // first. All five branches come, with or without tax number and date.
    EXPECT_EQ(Columna(*Modulo->CargarSucursales(false), QStringLiteral("NRO_SUCURSAL")),
              (QStringList{QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("12"),
                           QStringLiteral("1")}));  // ordered by the number as text, as the picker shows it
    // The filter asks for both a tax number and a date. Branches 2, 3 and 4 fail on the first, 12
    // on the second.
    EXPECT_EQ(Columna(*Modulo->CargarSucursales(true), QStringLiteral("DESC_SUCURSAL")),
              QStringList{QStringLiteral("Centro")});

    // Every document of a selection at once: the one without RUT is refused, the others chosen once each.
    C->Execute(QStringLiteral("UPDATE GVA14 SET CUIT = '' "));
    especial.SetDetalleDocElect(true);
    especial.SetDetalleDocNoElect(true);
    Modulo->ConsultarComprobantes(especial);
    const int ofrecidos = Modulo->Comprobantes()->RecordCount();
    ASSERT_EQ(ofrecidos, 3);
    // Goes over all the offered rows with the same pre-check as a single choice and returns how
    // many passed. Both invoices belong to the customer whose tax number was just emptied.
    EXPECT_EQ(Modulo->SeleccionarTodosLosComprobantes(), 1);  // the receipt needs no RUT
    EXPECT_EQ(Modulo->ComprobantesConErrores().size(), 2u);
    // The result counts the documents that passed and not the rows added, so it is 1 again
    // although the selection doesn't grow.
    EXPECT_EQ(Modulo->SeleccionarTodosLosComprobantes(), 1);  // chosen again: still one row
    EXPECT_EQ(Modulo->CompSelec()->RecordCount(), 1);
    // The walk through the rows must not leave the dataset at its end, where the window would have
    // no current document.
    EXPECT_FALSE(Modulo->Comprobantes()->Eof());
}

// The selection windows work on copies: ticking and adding changes only the working copy; Cancel (the copies
// emptied) leaves the book's choice as it was; Accept merges, one row per document, keeping each correction.
TEST_F(ModuloLibroVentas, CopiaDeTrabajoDeLaSeleccion)
{
    TFiltroVentas filtro = Mes(3);
    filtro.SetTipoLibro(QStringLiteral("Especial"));
    Modulo->ConsultarComprobantes(filtro);
    ASSERT_TRUE(Modulo->Comprobantes()->Locate(QStringLiteral("n_comp"), QStringLiteral("A0000100000001")));
    Modulo->SeleccionarComprobante(QStringLiteral("Agregar"));
    ASSERT_TRUE(Modulo->ComprobantesSeleccionados());

    // Ticks the offered documents whose number is in the list and unticks the others, so a call
    // replaces the former marks. Every row needs its own Edit and Post for the mark to be stored
    // before moving on.
    const auto marcar = [&](const QStringList& Numeros) {
        TDataSet* ofrecidos = Modulo->ConsultaComp();
        for (ofrecidos->First(); !ofrecidos->Eof(); ofrecidos->Next()) {
            ofrecidos->Edit();
            ofrecidos->FieldByName(QStringLiteral("Seleccionado"))
                ->SetAsBoolean(Numeros.contains(ofrecidos->FieldByName(QStringLiteral("n_comp"))->AsString()));
            ofrecidos->Post();
        }
    };

    // Cancel: the working copy held the chosen invoice and two more; the choice keeps only its own.
    Modulo->CopiarCompSelecATemporal();
    ASSERT_EQ(Modulo->TemporalCompSelec()->RecordCount(), 1);
    EXPECT_EQ(Modulo->ConsultaComp()->FieldByName(QStringLiteral("CORRECCION"))->AsString(), QStringLiteral("Agregar"));
    marcar({QStringLiteral("A0000100000001"), QStringLiteral("A0000100000003"), QStringLiteral("B0000100000001")});
    // Three are ticked and one was already in the copy. Here the result counts rows added, unlike
    // SeleccionarTodosLosComprobantes.
    EXPECT_EQ(Modulo->AgregarCompSelecATemporal(), 2);  // the chosen invoice is not added twice
    EXPECT_EQ(Modulo->TemporalCompSelec()->RecordCount(), 3);
    // Empties the working copies without merging them, which is all that Cancel has to do.
    Modulo->LimpiarTemporales();
    EXPECT_EQ(Columna(*Modulo->CompSelec(), QStringLiteral("n_comp")), QStringList{QStringLiteral("A0000100000001")});

    // Accept: the same again, merged; adding twice and merging twice keeps one row per document.
    Modulo->CopiarCompSelecATemporal();
    marcar({QStringLiteral("A0000100000001"), QStringLiteral("A0000100000003")});
    Modulo->AgregarCompSelecATemporal();
    Modulo->AgregarCompSelecATemporal();
    // Merges the working copy into the selection by document. The invoice chosen at the start is
    // in both and has to remain a single row.
    Modulo->CopiarTemporalACompSelec();
    Modulo->CopiarTemporalACompSelec();
    Modulo->LimpiarTemporales();
    QStringList elegidos = Columna(*Modulo->CompSelec(), QStringLiteral("n_comp"));
    EXPECT_EQ(elegidos, (QStringList{QStringLiteral("A0000100000001"), QStringLiteral("A0000100000003")}));

    // A refused document never reaches the working copy: it goes to the errors with its reason.
    Modulo->LimpiarSeleccion();
    EXPECT_FALSE(Modulo->ComprobantesSeleccionados());
    C->Execute(QStringLiteral("UPDATE GVA14 SET CUIT = '' "));
    // The query is repeated so that the offered rows carry the emptied tax number; the pre-check
    // judges a document by them.
    Modulo->ConsultarComprobantes(filtro);
    // Errors add up from one attempt to the next, so the list is emptied to leave just those of
    // this one.
    Modulo->LimpiarErrores();
    Modulo->CopiarCompSelecATemporal();
    marcar({QStringLiteral("A0000100000001"), QStringLiteral("B0000100000001")});
    EXPECT_EQ(Modulo->AgregarCompSelecATemporal(), 1);  // the receipt needs no RUT
    ASSERT_EQ(Modulo->ComprobantesConErrores().size(), 1u);
    EXPECT_EQ(Modulo->ComprobantesConErrores()[0].NComp.trimmed(), QStringLiteral("A0000100000001"));
    EXPECT_EQ(Modulo->ComprobantesConErrores()[0].Motivo, QStringLiteral("Debe asignarle un R.U.T. al cliente"));
    EXPECT_EQ(Columna(*Modulo->TemporalCompSelec(), QStringLiteral("n_comp")),
              QStringList{QStringLiteral("B0000100000001")});
}

// A stored book's documents, and the books that hold a range of documents.
TEST_F(ModuloLibroVentas, DocumentosDeUnLibroYLibrosDeUnDocumento)
{
    TFiltroVentas filtro = Mes(3);
    Modulo->GenerarLibro(filtro);
    const double id = Modulo->IdLibro();
    TFiltroVentas consulta;
    // Marks the filter as a look at a stored book: the book's number decides which documents come,
    // and no period or kind of book is set.
    consulta.SetEsConsultaDeDocumentos(true);
    TDataSet* docs = Modulo->ConsultarComprobantesGenerados(id, consulta);
    QStringList numeros = Columna(*docs, QStringLiteral("n_comp"));
    numeros.sort();
    EXPECT_EQ(numeros, (QStringList{QStringLiteral("A0000100000001"), QStringLiteral("A0000100000003"),
                                    QStringLiteral("B0000100000001")}));

    // The upper end of the range need not be an existing document. Of the numbers in between,
    // A0000100000003 is in the book too but is of type 30.
    TDataSet* libros = Modulo->ConsultarLibrosComprobantes(QStringLiteral("33"), QStringLiteral("A0000100000001"),
                                                           QStringLiteral("A0000100000009"));
    ASSERT_EQ(libros->RecordCount(), 1);
    EXPECT_EQ(libros->FieldByName(QStringLiteral("tipo_libro"))->AsString().trimmed(), QStringLiteral("Mensual"));
    EXPECT_EQ(libros->FieldByName(QStringLiteral("correccion"))->AsString().trimmed(), QStringLiteral("Agregar"));
    try {
        // No book holds a document of type 61. As in ConsultarLibros, an empty result is reported
        // by an exception.
        Modulo->ConsultarLibrosComprobantes(QStringLiteral("61"), QStringLiteral("1"), QStringLiteral("9"));
        ADD_FAILURE() << "sin libros";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No existe información para consultar."));
    }

    // GVA16 may already have a row or be empty. The update covers the first case and changes
    // nothing in the second, where the count below leads to the insert; either way there is a row
    // with these values.
    C->Execute(QStringLiteral("UPDATE GVA16 SET FECHA_INC_BOLETA = '01/02/2021', RESOLUCION_SII_BOLETA = 45"));
    if (Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA16")) == 0)
        C->Execute(QStringLiteral("SET DATEFORMAT dmy; INSERT INTO GVA16 (FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA) "
                                  "VALUES ('01/02/2021', 45)"));
    EXPECT_EQ(Modulo->ParametrosLibroBoletas().ResolucionSIIBoletas, 45);
    // '01/02/2021' is 1 February with the day first, so a swapped reading would show here as 2
    // January.
    EXPECT_EQ(Modulo->ParametrosLibroBoletas().FechaIncBoletas, EncodeDate(2021, 2, 1));
}
