// The electronic receipts book on the test database: only receipts (39 and 41) with their ticket counts, which
// receipts count as already in a book, the special book generated with its keys from p_ProviderId_Serializable and
// signed in the DTE namespace (a sales book signed next keeps the XML Signature namespace), its documents, the
// books holding a receipt and the state update in motivo_rech.

#include "books/udmLibroBoletas.h"

#include "books/udmLibroVentas.h"
#include "data/uControlesKolvy.h"
#include "dte/signature/uCertificadoActivo.h"
#include "dte/signature/uDTESign.h"
#include "platform/dataset/DataSet.h"

#include "CertificadoLibros.h"
#include "PgTestDatabase.h"
#include "../../dte/ValidacionXml_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Redirects TMPDIR to a private directory for as long as the object lives. The destructor body
// puts the former value back before FDir is destroyed, so TMPDIR stops naming the directory before
// QTemporaryDir deletes it with its contents.
class TemporalPropio {
public:
    // Both members are initialised before the body changes TMPDIR, so FDir is created under the
    // former temporary path and FAnterior holds the former value.
    TemporalPropio() : FAnterior(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(FDir.path())); }
    ~TemporalPropio() { qputenv("TMPDIR", FAnterior); }

private:
    QTemporaryDir FDir;
    QByteArray FAnterior;
};

// Gives an empty array when the file cannot be opened, so a missing book shows up as a failed
// content check and not as a crash.
QByteArray LeerArchivo(const QString& Archivo)
{
    QFile f(Archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rewinds the dataset first and leaves it at Eof, so a caller that needs a particular row
// afterwards has to position it again with Locate. Values are trimmed so that column padding does
// not affect the comparisons.
QStringList Columna(TDataSet& Ds, const QString& Campo)
{
    QStringList valores;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        valores << Ds.FieldByName(Campo)->AsString().trimmed();
    return valores;
}

// Fixture with a seeded connection, a certificate and a receipts module ready to use. TMPDIR is
// redirected while the fixture is constructed, before SetUp runs.
class ModuloLibroBoletas : public pgtest::PgTest {
protected:
    // Borrowed from Connect() and null until SetUp runs; nothing here deletes it.
    db::Connection* C = nullptr;
    TemporalPropio Temporal;
    CertificadoLibros Consulta;
    // Takes Consulta in its initialiser, so it has to stay declared after it: members are built in
    // declaration order.
    TCertificadoActivo Certificado{Consulta, QStringLiteral("ANA"), true, false};
    std::unique_ptr<TdmLibroBoletas> Modulo;

    void SetUp() override
    {
        PgTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the seeding would go on without a usable base.
        if (HasFatalFailure())
            return;
        C = &Connect();
        // The statements run in list order. SET DATEFORMAT goes first because the dates below are
        // day/month/year text: '05/03/2024' must be 5 March, and '31/03/2024' has no month-first
        // reading. Receipts 6 and 7 differ in the state of the book they are related to: book 1
        // has 'S' and book 2 has 'R'.
        for (const char* s : {
                 "SET DATEFORMAT dmy",
                 "INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT) VALUES (1, 'C00001', 'Cliente Uno', "
                 "'0011111111-1')",
                 "INSERT INTO GVA15 (ID_GVA15, IDENT_COMP, DESCRIP, TIPO_COMP) VALUES (1, 'FAC', 'Factura', 'D'), "
                 "(2, 'BOL', 'Boleta', 'D'), (3, 'BEX', 'Boleta exenta', 'D')",
                 // 1 and 2 receipts, 3 an exempt receipt, 4 an invoice, 5 a receipt of April, 6 a receipt in a
                 // sent monthly receipts book, 7 one in a rejected monthly receipts book.
                 "INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, IMPORTE, IMPORTE_EX, "
                 "IMPORTE_GR, IMPORTE_IV, DOC_ELECTR, COD_VENDED) VALUES "
                 "(1, 'BOL', 'B0000100000001', 'C00001', '05/03/2024', '39', 1190, 0, 1000, 190, 1, '01'), "
                 "(2, 'BOL', 'B0000100000002', 'C00001', '06/03/2024', '39', 2380, 0, 2000, 380, 1, '01'), "
                 "(3, 'BEX', 'E0000100000001', 'C00001', '07/03/2024', '41', 500, 500, 0, 0, 1, '01'), "
                 "(4, 'FAC', 'A0000100000001', 'C00001', '08/03/2024', '33', 1190, 0, 1000, 190, 1, '01'), "
                 "(5, 'BOL', 'B0000100000003', 'C00001', '02/04/2024', '39', 1190, 0, 1000, 190, 1, '01'), "
                 "(6, 'BOL', 'B0000100000004', 'C00001', '09/03/2024', '39', 1190, 0, 1000, 190, 1, '01'), "
                 "(7, 'BOL', 'B0000100000005', 'C00001', '10/03/2024', '39', 1190, 0, 1000, 190, 1, '01')",
                 "INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, IND_SERVIC) VALUES "
                 "(1, 'BOL', 'B0000100000001', 'A', 4), (2, 'BOL', 'B0000100000002', 'A', 3), "
                 "(3, 'BEX', 'E0000100000001', 'A', 3), (4, 'FAC', 'A0000100000001', 'A', 0)",
                 // Two show tickets of the first receipt (the second receipt has none).
                 "INSERT INTO GVA12DE_TICKET_ESPECTACULO (ID_GVA12DE_TICKET_ESPECTACULO, T_COMP, N_COMP, N_RENGL_V) "
                 "VALUES (1, 'BOL', 'B0000100000001', 1), (2, 'BOL', 'B0000100000001', 2)",
                 "INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, NETO_GRAV, COD_SII) "
                 "VALUES (1, 'BOL', 'B0000100000001', 1, 19, 190, 1000, 0), "
                 "(2, 'BOL', 'B0000100000002', 1, 19, 380, 2000, 0)",
                 "INSERT INTO GVA41 (ID_GVA41, COD_ALICUO, DESCRIP, PORCENTAJE, COD_SII) VALUES (1, 1, 'IVA', 19, '')",
                 "INSERT INTO GVA113 (ID_GVA113, T_DOC_DTE, DESC_DTE) VALUES (1, '33', 'Factura'), "
                 "(2, '39', 'Boleta electronica'), (3, '41', 'Boleta exenta electronica')",
                 "INSERT INTO LIBRO_BOLETAS_ELECTRONICAS (ID_LIBRO_BOLETAS_ELECTRONICAS, ESTADO, FECHA_DES, FECHA_HAS, "
                 "TIPO_LIBRO, TIPO_ENVIO) VALUES (1, 'S', '01/03/2024', '31/03/2024', 'Mensual', 'Total'), "
                 "(2, 'R', '01/03/2024', '31/03/2024', 'Mensual', 'Total')",
                 "INSERT INTO RELACION_COMPROBANTES_LIBRO_BOLETAS (ID_RELACION_COMPROBANTES_LIBRO_BOLETAS, "
                 "ID_LIBRO_BOLETAS_ELECTRONICAS, T_COMP, N_COMP) VALUES (1, 1, 'BOL', 'B0000100000004'), "
                 "(2, 2, 'BOL', 'B0000100000005')",
             })
            C->Execute(QString::fromUtf8(s));
        Modulo = std::make_unique<TdmLibroBoletas>(*C);
        // The module receives a pointer to the fixture's own certificate, which therefore has to
        // outlive it; TearDown resets the module before the members are destroyed.
        Modulo->CertificadoActivo = &Certificado;
        Modulo->DatosEmisor.CUIT = QStringLiteral("76543210-3");
        Modulo->DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
        Modulo->DatosEmisor.ResSII = 80;
    }

    void TearDown() override
    {
        // The module was built on the base fixture's connection, so it is released before the base
        // tears down.
        Modulo.reset();
        PgTest::TearDown();
    }

    QString Texto(const QString& Sql) { return Scalar(*C, Sql).ToString().trimmed(); }
    int Cantidad(const QString& Sql) { return Scalar(*C, Sql).ToInt(); }
};

// Base filter for March 2024 with no sent or unsent condition set. It is returned by value, so
// each test adds its own conditions without affecting other filters.
TFiltroLibroBoletas Especial()
{
    TFiltroLibroBoletas f;
    f.SetTipoLibro(QStringLiteral("Especial"));
    f.SetTipoEnvio(QStringLiteral("Total"));
    f.SetFechaDesde(EncodeDate(2024, 3, 1));
    f.SetFechaHasta(EncodeDate(2024, 3, 31));
    f.SetNroNotificacion(555);
    f.FechaResolucion = EncodeDate(2021, 2, 1);
    f.ResolucionSIIBoletas = 45;
    return f;
}

}  // namespace

// Seven documents are seeded and four should remain: document 4 goes for its type 33, 5 for its
// April date and 6 for its book in state 'S'. The later queries reuse the same module with new
// filters.
TEST_F(ModuloLibroBoletas, SoloBoletasConSusTickets)
{
    TFiltroLibroBoletas filtro = Especial();
    filtro.SetNoEnviados(true);  // not in a sent or accepted monthly receipts book
    Modulo->ConsultarComprobantes(filtro);
    TDataSet* docs = Modulo->Comprobantes();
    QStringList numeros = Columna(*docs, QStringLiteral("n_comp"));
    // Sorting makes the comparison independent of the order in which the query returns rows.
    numeros.sort();
    // The invoice and April's receipt are out; the receipt of the sent book is out, the rejected one's is offered.
    EXPECT_EQ(numeros, (QStringList{QStringLiteral("B0000100000001"), QStringLiteral("B0000100000002"),
                                    QStringLiteral("B0000100000005"), QStringLiteral("E0000100000001")}));
    // Columna left the dataset at its end, so the row is located again. ASSERT stops the test
    // here, as the field checks below would otherwise read some other row.
    ASSERT_TRUE(docs->Locate(QStringLiteral("n_comp"), QStringLiteral("B0000100000001")));
    EXPECT_EQ(docs->FieldByName(QStringLiteral("CANTIDAD_TICKETS"))->AsInteger(), 2);
    EXPECT_EQ(docs->FieldByName(QStringLiteral("COD_CLIENT"))->AsString().trimmed(), QStringLiteral("C00001"));
    EXPECT_FALSE(docs->FieldByName(QStringLiteral("DOC_ELECTR"))->Visible());
    ASSERT_TRUE(docs->Locate(QStringLiteral("n_comp"), QStringLiteral("B0000100000002")));
    // A receipt without ticket rows must still be listed, with a count of 0, and not drop out of
    // the result.
    EXPECT_EQ(docs->FieldByName(QStringLiteral("CANTIDAD_TICKETS"))->AsInteger(), 0);
    // The count is asked for with the same filter and has to agree with the four rows listed
    // above.
    EXPECT_EQ(Modulo->CantidadComprobantes(filtro), 4);

    // Only the sent book's receipt when asking for the sent ones; a type range never brings another type.
    TFiltroLibroBoletas enviados = Especial();
    // Receipt B0000100000005 also belongs to a book, but one in state 'R', so it must not count as
    // sent.
    enviados.SetEnviados(true);
    Modulo->ConsultarComprobantes(enviados);
    EXPECT_EQ(Columna(*Modulo->Comprobantes(), QStringLiteral("n_comp")),
              QStringList{QStringLiteral("B0000100000004")});
    TFiltroLibroBoletas facturas = Especial();
    // An invoice of type 33 dated 8 March exists within the period, so an empty result shows that
    // the type restriction holds and not that data is lacking.
    facturas.SetTipoComp(QStringLiteral("33"));
    Modulo->ConsultarComprobantes(facturas);
    EXPECT_EQ(Modulo->Comprobantes()->RecordCount(), 0);

    // The seeded type table also has 33, which must not be offered.
    QStringList tipos = Columna(*Modulo->ConsultarTiposComp(), QStringLiteral("t_doc_dte"));
    tipos.sort();
    EXPECT_EQ(tipos, (QStringList{QStringLiteral("39"), QStringLiteral("41")}));
}

// Follows one special book through its whole course: query, selection, generation, stored rows,
// XML, signature, later queries and state change. The steps build on each other, since the final
// part needs the book already signed in the same process.
TEST_F(ModuloLibroBoletas, LibroEspecialFirmadoEnElEspacioDTE)
{
    TFiltroLibroBoletas filtro = Especial();
    filtro.SetNoEnviados(true);
    Modulo->ConsultarComprobantes(filtro);
    // Selection works on the documents just queried and returns how many were marked; those four
    // are the ones expected in the book.
    EXPECT_EQ(Modulo->SeleccionarTodosLosComprobantes(), 4);
    Modulo->GenerarLibro(filtro);

    // Keys from the procedure: the book after the stored ones, relation rows after theirs.
    const double id = Modulo->IdLibro();
    // Books 1 and 2 are seeded, so the next key is 3. The literal 3 in the queries below relies on
    // this.
    EXPECT_EQ(id, 3);
    // The seeded relation rows have keys 1 and 2, so four rows above 2 means one new row for each
    // selected receipt and no key reused.
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM RELACION_COMPROBANTES_LIBRO_BOLETAS WHERE "
                                      "ID_LIBRO_BOLETAS_ELECTRONICAS = 3 AND ID_RELACION_COMPROBANTES_LIBRO_BOLETAS > "
                                      "2")),
              4);
    EXPECT_EQ(Texto(QStringLiteral("SELECT TIPO_LIBRO FROM LIBRO_BOLETAS_ELECTRONICAS WHERE "
                                   "ID_LIBRO_BOLETAS_ELECTRONICAS = 3")),
              QStringLiteral("Especial"));

    const QString archivo = Modulo->ConsultarXMLLibro(id);
    const QByteArray xml = LeerArchivo(archivo);
    // The trailing space matches the opening tag with its attributes. It is an ASSERT because the
    // remaining XML checks mean nothing without a book; on failure the first 300 bytes are
    // printed.
    ASSERT_TRUE(xml.contains("<LibroBoleta ")) << xml.left(300).toStdString();
    EXPECT_TRUE(xml.contains("<Signature xmlns=\"http://www.sii.cl/SiiDte\">"));
    EXPECT_TRUE(xml.contains("<TotTicketBoleta>2</TotTicketBoleta>"));  // the show receipt, kind 4
    // One detail for each of the four selected receipts, including the one without tickets and the
    // exempt one.
    EXPECT_EQ(xml.count("<Detalle>"), 4);
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroBOLETA_v10.xsd")), QString());
    TDTESign verificador;
    QString error;
    // Verification is given the path and not the bytes read above, so it covers the file as the
    // module left it.
    EXPECT_TRUE(verificador.Verify(archivo, QStringLiteral("LibroBoleta"), QString(), error)) << error.toStdString();

    // The book's documents (receipts only), the books holding a receipt, the list with motivo_rech.
    TFiltroLibroBoletas consulta = Especial();
    consulta.SetEsConsultaDeDocumentos(true);
    EXPECT_EQ(Modulo->ConsultarComprobantesGenerados(id, consulta)->RecordCount(), 4);
    // The same number is passed twice to form a range of one receipt. It was in no seeded book, so
    // the new special book is the single result.
    TDataSet* libros = Modulo->ConsultarLibrosComprobantes(QStringLiteral("39"), QStringLiteral("B0000100000001"),
                                                           QStringLiteral("B0000100000001"));
    EXPECT_EQ(Columna(*libros, QStringLiteral("tipo_libro")), QStringList{QStringLiteral("Especial")});
    // A receipt that is in no book raises an exception instead of giving an empty dataset.
    EXPECT_THROW(Modulo->ConsultarLibrosComprobantes(QStringLiteral("39"), QStringLiteral("X"), QStringLiteral("X")),
                 Exception);
    // The reason is written through the state update and then read back from the book list for the
    // period, where the field is called motivorech.
    Modulo->ActualizarEstadoLibro(TEstadoDE::Rechazado, QStringLiteral("LRS - Schema"), 0, id);
    TDataSet* lista = Modulo->ConsultarLibros(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
    ASSERT_TRUE(lista->Locate(QStringLiteral("id_libro"), 3));
    EXPECT_EQ(lista->FieldByName(QStringLiteral("motivorech"))->AsString().trimmed(), QStringLiteral("LRS - Schema"));

    // A sales book signed after it keeps the XML Signature namespace.
    TdmLibroVentas ventas(*C);
    ventas.CertificadoActivo = &Certificado;
    ventas.DatosEmisor = Modulo->DatosEmisor;
    TFiltroVentas mensual;
    mensual.SetTipoLibro(QStringLiteral("Mensual"));
    mensual.SetTipoEnvio(QStringLiteral("Total"));
    mensual.SetFechaDesde(EncodeDate(2024, 3, 1));
    mensual.SetFechaHasta(EncodeDate(2024, 3, 31));
    ventas.GenerarLibro(mensual);
    const QByteArray libroVentas = LeerArchivo(ventas.ConsultarXMLLibro(ventas.IdLibro()));
    // This check also proves that the file was read. The negative one below would pass on an empty
    // array, so the two belong together.
    EXPECT_TRUE(libroVentas.contains("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
    EXPECT_FALSE(libroVentas.contains("http://www.sii.cl/SiiDte\"><SignedInfo"));
}
