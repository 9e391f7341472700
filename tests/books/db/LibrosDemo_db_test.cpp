// The demo company's March 2024 on the tax books: which of its documents the sales and dispatch-guide books take
// before and after the authority accepted the electronic ones (scripts/demo-documentos.sql, as the local demo loads
// it).

#include "books/uEstadosPorConocer.h"
#include "books/udmLibroDespacho.h"
#include "books/udmLibroVentas.h"
#include "books/uContextoLibros.h"
#include "data/uControlesKolvy.h"
#include "platform/dataset/DataSet.h"
#include "platform/db/Recordset.h"

#include "CertificadoLibros.h"
#include "DocumentosDemo.h"
#include "LibrosDeMarzoDemo.h"

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

class LibrosDemo : public demo::BaseDemo {
protected:
    std::unique_ptr<TADODataSetJW> Abrir(const QString& Sql)
    {
        auto q = std::make_unique<TADODataSetJW>();
        q->SetConnection(&Conexion());
        q->SetCommandText(Sql);
        q->Open();
        return q;
    }

    static QStringList Numeros(TDataSet& Ds)
    {
        QStringList v;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            v << Ds.FieldByName(QStringLiteral("n_comp"))->AsString().trimmed();
        v.sort();
        return v;
    }

    template <class F> static F Mes(int Mes, const QString& TipoLibro)
    {
        F f;
        f.SetTipoLibro(TipoLibro);
        f.SetTipoEnvio(QStringLiteral("Total"));
        f.SetFechaDesde(EncodeDate(2024, Mes, 10));
        f.SetFechaHasta(EncodeDate(2024, Mes, 10));
        f.SetNoEnviados(true);
        return f;
    }
};

// The receipts, and the credit note 46 that cancels receipt 501 and was accepted before the demo starts; the
// receipt of the seller "**" comes too, the authority having it.
const QStringList Boletas{QStringLiteral("A0610100000046"), QStringLiteral("B0390100000501"),
                          QStringLiteral("B0390100000502"), QStringLiteral("B0390100000504"),
                          QStringLiteral("B0390100000505"), QStringLiteral("B0390100000506"),
                          QStringLiteral("B0390200000503"), QStringLiteral("B0410100000031")};
const QStringList Manuales{QStringLiteral("A0300100000301"), QStringLiteral("A0300100000302"),
                           QStringLiteral("A0300100000303"), QStringLiteral("A0600100000015")};

}  // namespace

TEST_F(LibrosDemo, VentasDeMarzoAntesYDespuesDeLaAceptacion)
{
    // Before the authority accepted anything: receipts always, the documents written by hand, never the pending
    // electronic invoices, the manual invoice of the seller "**", the internal document or February's service.
    auto marzo = Abrir(TSQLLibroVentas::SQLComprobantes(Mes<TFiltroVentas>(3, QStringLiteral("Mensual"))));
    QStringList antes = Manuales + Boletas;
    antes.sort();
    EXPECT_EQ(Numeros(*marzo), antes);
    ASSERT_TRUE(marzo->Locate(QStringLiteral("n_comp"), QStringLiteral("A0300100000301")));
    EXPECT_EQ(marzo->FieldByName(QStringLiteral("razon_soci"))->AsString(),
              QStringLiteral("Distribuidora El Alerce Ltda."));
    EXPECT_EQ(marzo->FieldByName(QStringLiteral("cuit"))->AsString().trimmed(), QStringLiteral("76543210-3"));
    ASSERT_TRUE(marzo->Locate(QStringLiteral("n_comp"), QStringLiteral("A0300100000303")));
    EXPECT_TRUE(marzo->FieldByName(QStringLiteral("Anulado"))->AsBoolean());
    // The service of February issued in March is in February's book, and in the sworn statement by issue date.
    auto febrero = Abrir(TSQLLibroVentas::SQLComprobantes(Mes<TFiltroVentas>(2, QStringLiteral("Mensual"))));
    EXPECT_EQ(Numeros(*febrero), QStringList{QStringLiteral("A0300100000304")});
    auto dj = Mes<TFiltroDJ3328>(3, QStringLiteral("Especial"));
    dj.SetDetalleDocElect(true);
    dj.SetDetalleDocNoElect(true);
    auto declaracion = Abrir(TSQLLibroVentas::SQLComprobantes(dj));
    EXPECT_TRUE(Numeros(*declaracion).contains(QStringLiteral("A0300100000304")));

    // Once accepted, the electronic documents join them.
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ESTADO_DE = 'P'"));
    auto aceptados = Abrir(TSQLLibroVentas::SQLComprobantes(Mes<TFiltroVentas>(3, QStringLiteral("Mensual"))));
    QStringList esperados =
        Boletas + Manuales + QStringList{QStringLiteral("A0330100000081"), QStringLiteral("A0330100000082"),
                                         QStringLiteral("A0330100000083"), QStringLiteral("A0340100000012"),
                                         QStringLiteral("A0560100000007"), QStringLiteral("A0610100000045")};
    esperados.sort();
    EXPECT_EQ(Numeros(*aceptados), esperados);
}

TEST_F(LibrosDemo, GuiasDeMarzo)
{
    const TSQLLibroDespacho stock(false);
    // The electronic guides wait for their acceptance, but the guide annulled before it was sent is there at once
    // (an annulled folio); the transfer written by hand never comes: the book declares electronic guides.
    auto marzo = Abrir(stock.SQLComprobantes(Mes<TFiltroDespacho>(3, QStringLiteral("Especial"))));
    EXPECT_EQ(Numeros(*marzo), QStringList{QStringLiteral("R0520100000010")});

    Ejecutar(QStringLiteral("UPDATE STA14DE SET ESTADO_DE = 'A' WHERE N_COMP IN ('R0520100000007', "
                            "'R0520100000008')"));
    auto aceptadas = Abrir(stock.SQLComprobantes(Mes<TFiltroDespacho>(3, QStringLiteral("Especial"))));
    // The return to the occasional supplier too.
    EXPECT_EQ(Numeros(*aceptadas), (QStringList{QStringLiteral("R0520100000007"), QStringLiteral("R0520100000008"),
                                                QStringLiteral("R0520100000010")}));
    ASSERT_TRUE(aceptadas->Locate(QStringLiteral("n_comp"), QStringLiteral("R0520100000007")));
    EXPECT_EQ(aceptadas->FieldByName(QStringLiteral("importe"))->AsFloat(), 79704 + 12693);  // total plus VAT
}

// The month's electronic documents sent and the state query answered by no state (a gateway's page): they stay "S".
// Neither book of March is made, each naming what it waits for; the run that learns the states makes each once,
// whole, and a later run finds them.
TEST_F(LibrosDemo, LosLibrosDeMarzoEsperanLosEstadosDeLoEnviado)
{
    QTemporaryDir carpeta;
    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(carpeta.path()));
    CertificadoLibros consulta;
    TCertificadoActivo certificado{consulta, QStringLiteral("ANA"), true, false};
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'S' WHERE ESTADO_DE = 'P'"));
    Ejecutar(QStringLiteral("UPDATE STA14DE SET ESTADO_DE = 'S' WHERE N_COMP IN ('R0520100000007', "
                            "'R0520100000008')"));
    const auto esperados = [](TdmLibro& m, TFiltro&& f) {
        QStringList nombrados;
        try {
            m.GenerarLibroSiFalta(f);
            ADD_FAILURE() << "the book was made";
        } catch (const EEstadosPorConocer& e) {
            for (const TDocumentoPorConocer& d : e.Documentos())
                nombrados << d.NComp;
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No se generó el libro: ")));
        }
        return nombrados;
    };
    const auto contar = [this](const QString& Sql) {
        auto rs = Conexion().OpenRecordset(Sql);
        return rs->Fields(0).Value().ToInt();
    };

    TdmLibroVentas ventas(Conexion());
    demo::EmisorDeLibros(ventas, certificado);
    // The receipts count whatever their state; the invoices, the debit note and the credit note not yet answered
    // are named, the credit note accepted before is not.
    EXPECT_EQ(esperados(ventas, demo::VentasDeMarzo()),
              (QStringList{QStringLiteral("A0330100000081"), QStringLiteral("A0330100000082"),
                           QStringLiteral("A0330100000083"), QStringLiteral("A0340100000012"),
                           QStringLiteral("A0560100000007"), QStringLiteral("A0610100000045")}));
    TdmLibroDespacho guias(Conexion(), false);
    demo::EmisorDeLibros(guias, certificado);
    EXPECT_EQ(esperados(guias, demo::GuiasDeMarzo()),
              (QStringList{QStringLiteral("R0520100000007"), QStringLiteral("R0520100000008")}));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM STA40")), 0);

    // The next run learns the states (one rejected: it stays out for good) and makes each book once, whole.
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ESTADO_DE = 'S' AND N_COMP <> "
                            "'A0330100000083'"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'R' WHERE N_COMP = 'A0330100000083'"));
    Ejecutar(QStringLiteral("UPDATE STA14DE SET ESTADO_DE = 'A' WHERE ESTADO_DE = 'S'"));
    TFiltroVentas fv = demo::VentasDeMarzo();
    ASSERT_TRUE(ventas.GenerarLibroSiFalta(fv));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM GVA115")), 8 + 4 + 5);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM GVA115 WHERE N_COMP IN ('A0330100000081', "
                                    "'A0340100000012', 'A0560100000007', 'A0610100000045')")),
              4);
    TFiltroDespacho fg = demo::GuiasDeMarzo();
    ASSERT_TRUE(guias.GenerarLibroSiFalta(fg));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM STA41")), 3);
    TFiltroVentas otra = demo::VentasDeMarzo();
    EXPECT_FALSE(ventas.GenerarLibroSiFalta(otra));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 1);
    qputenv("TMPDIR", tmpAnterior);
}

// Made without a user (the send run's books step), a book the window would refuse for documents without a customer
// RUT or name is not made: one line names each document with its reason; once the data is mended the book is made.
TEST_F(LibrosDemo, UnLibroSinUsuarioNombraLosDocumentosQueRechazaYNoSeHace)
{
    QTemporaryDir carpeta;
    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(carpeta.path()));
    CertificadoLibros consulta;
    TCertificadoActivo certificado{consulta, QStringLiteral("ANA"), true, false};
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ESTADO_DE IN ('P', 'S')"));
    const QString rut = Abrir(QStringLiteral("SELECT CUIT FROM GVA14 WHERE COD_CLIENT = 'C00002'"))
                            ->FieldByName(QStringLiteral("CUIT"))
                            ->AsString();
    Ejecutar(QStringLiteral("UPDATE GVA14 SET CUIT = '' WHERE COD_CLIENT = 'C00002'"));
    Ejecutar(QStringLiteral("UPDATE GVA38 SET RAZON_SOCI = '' WHERE N_COMP = 'A0330100000082'"));

    TdmLibroVentas ventas(Conexion());
    demo::EmisorDeLibros(ventas, certificado);
    TFiltroVentas f = demo::VentasDeMarzo();
    try {
        ventas.GenerarLibroSiFalta(f);
        ADD_FAILURE() << "the book was made";
    } catch (const EComprobantesConErrores& e) {
        const QString m = e.Message();
        EXPECT_TRUE(m.startsWith(QStringLiteral("No se generó el libro: 5 documento(s) con errores (")))
            << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("FAC A0330100000083: Debe asignarle un R.U.T. al cliente")))
            << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("FAC A0330100000082: Debe asignarle una razón social al cliente")))
            << m.toStdString();
        EXPECT_TRUE(m.endsWith(QStringLiteral("Corrija esos datos en los comprobantes y genere el libro de nuevo.")));
    }
    auto rs = Conexion().OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM GVA114"));
    EXPECT_EQ(rs->Fields(0).Value().ToInt(), 0);

    Ejecutar(QStringLiteral("UPDATE GVA14 SET CUIT = '%1' WHERE COD_CLIENT = 'C00002'").arg(rut));
    Ejecutar(QStringLiteral("UPDATE GVA38 SET RAZON_SOCI = 'Cliente Ocasional Ejemplo' WHERE N_COMP = "
                            "'A0330100000082'"));
    TFiltroVentas otra = demo::VentasDeMarzo();
    EXPECT_TRUE(ventas.GenerarLibroSiFalta(otra));
    qputenv("TMPDIR", tmpAnterior);
}

// A run meeting another run of the company at a book's month says it once per book, naming it (the sales book and
// the guides book apart), however many times it meets it in the run (here: generating, then asking again).
TEST_F(LibrosDemo, CadaEsperaNombraSuLibroUnaVezPorCorrida)
{
    QTemporaryDir carpeta;
    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(carpeta.path()));
    CertificadoLibros consulta;
    TCertificadoActivo certificado{consulta, QStringLiteral("ANA"), true, false};
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ESTADO_DE IN ('P', 'S')"));
    Ejecutar(QStringLiteral("UPDATE STA14DE SET ESTADO_DE = 'A' WHERE ESTADO_DE IN ('P', 'S')"));
    db::Connection& otra = Connect();
    db::Connection& mira = Connect();
    QStringList lineas;
    // Meets the lock of Tabla's March held by the other connection, then goes on once it is free.
    const auto esperarA = [&](const QString& Tabla, const std::function<void()>& Paso) {
        otra.BeginTrans();
        otra.Execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('%1'))")
                         .arg(RecursoBloqueoLibro(Tabla, EncodeDate(2024, 3, 1))));
        QString falla;
        std::thread corrida([&] {
            try {
                Paso();
            } catch (const Exception& e) {
                falla = e.Message();
            }
        });
        bool esperando = false;
        for (int i = 0; i < 6000 && !esperando; ++i) {
            auto rs = mira.OpenRecordset(
                QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted AND "
                               "database = (SELECT oid FROM pg_database WHERE datname = current_database())"));
            esperando = rs->Fields(0).Value().ToInt() > 0;
            if (!esperando)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(esperando);
        otra.CommitTrans();
        corrida.join();
        EXPECT_EQ(falla, QString());
    };
    TdmLibroVentas ventas(Conexion());
    demo::EmisorDeLibros(ventas, certificado);
    ventas.AlEsperarBloqueo = [&lineas](const QString& l) { lineas << l; };
    TdmLibroDespacho guias(Conexion(), false);
    demo::EmisorDeLibros(guias, certificado);
    guias.AlEsperarBloqueo = [&lineas](const QString& l) { lineas << l; };
    for (int vez = 0; vez < 2; ++vez) {
        esperarA(QStringLiteral("GVA114"), [&] {
            TFiltroVentas f = demo::VentasDeMarzo();
            ventas.GenerarLibroSiFalta(f);
        });
        esperarA(QStringLiteral("STA40"), [&] {
            TFiltroDespacho f = demo::GuiasDeMarzo();
            guias.GenerarLibroSiFalta(f);
        });
    }
    const QString linea = QStringLiteral("Otra corrida de la empresa está generando %1 de 03/2024: esta espera a que "
                                         "termine y sigue con lo que esa deje hecho.");
    EXPECT_EQ(lineas, (QStringList{linea.arg(QStringLiteral("el libro de ventas")),
                                   linea.arg(QStringLiteral("el libro de guías de despacho"))}));
    auto rs = Conexion().OpenRecordset(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM GVA114) * 10 + (SELECT COUNT(*) FROM STA40)"));
    EXPECT_EQ(rs->Fields(0).Value().ToInt(), 11);
    qputenv("TMPDIR", tmpAnterior);
}

namespace {

// The stored XML of the only book of a table.
QString XmlDelLibro(db::Connection& Conexion, const QString& Tabla)
{
    auto rs = Conexion.OpenRecordset(QStringLiteral("SELECT XML_LIBRO FROM %1").arg(Tabla));
    return rs->Eof() ? QString() : rs->Fields(0).Value().ToString();
}

int Cantidad(db::Connection& Conexion, const QString& Sql)
{
    auto rs = Conexion.OpenRecordset(Sql);
    return rs->Fields(0).Value().ToInt();
}

}  // namespace

// A first run without the debit notes' folio authorisation sends every document of March but the note, which it holds
// back, and one with a customer without a name, which it refuses: the sales book is not made (the authority would
// take it without them), and its line names each with why. Once the authorisation is loaded and the name mended, the
// next run sends both; the book waits for their answers, and the run that has them makes it once, holding them.
TEST_F(LibrosDemo, ElLibroDeVentasEsperaLosDocumentosQueNoSeEnviaron)
{
    QTemporaryDir carpeta;
    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(carpeta.path()));
    CertificadoLibros consulta;
    TCertificadoActivo certificado{consulta, QStringLiteral("ANA"), true, false};
    // The note's book of folios has no authorisation in force (none was loaded) and the note none of its own.
    Ejecutar(QStringLiteral("UPDATE GVA43 SET FECHA_VTO = '20000101' WHERE T_DOC_DTE = '56'"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = NULL WHERE N_COMP = 'A0560100000007'"));
    Ejecutar(QStringLiteral("UPDATE GVA43 SET FECHA_VTO = '29991231' WHERE T_DOC_DTE = '33'"));
    Ejecutar(QStringLiteral("UPDATE GVA38 SET RAZON_SOCI = '' WHERE N_COMP = 'A0330100000082'"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = 1 WHERE N_COMP = 'A0330100000082'"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ESTADO_DE = 'P' AND N_COMP NOT IN "
                            "('A0560100000007', 'A0330100000082')"));
    TdmLibroVentas ventas(Conexion());
    demo::EmisorDeLibros(ventas, certificado);
    const auto esperan = [&ventas] {
        std::vector<TDocumentoPorConocer> nombrados;
        TFiltroVentas f = demo::VentasDeMarzo();
        try {
            ventas.GenerarLibroSiFalta(f);
            ADD_FAILURE() << "the book was made";
        } catch (const EEstadosPorConocer& e) {
            nombrados = e.Documentos();
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No se generó el libro: 2 documento(s) del período ")))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral("y genere el libro de nuevo.")));
        }
        return nombrados;
    };
    const std::vector<TDocumentoPorConocer> antes = esperan();
    ASSERT_EQ(antes.size(), 2u);
    EXPECT_EQ(TextoDocumentoConEstado(antes[0]), QStringLiteral("FAC A0330100000082 (33): no enviado al SII (Debe "
                                                                "asignarle una razón social al cliente)"));
    EXPECT_EQ(TextoDocumentoConEstado(antes[1]),
              QStringLiteral("N/D A0560100000007 (56): no enviado al SII (no tiene asociada una autorización de folios "
                             "(CAF): cárguela en su talonario)"));
    EXPECT_EQ(Cantidad(Conexion(), QStringLiteral("SELECT COUNT(*) FROM GVA114")), 0);

    // Mended and sent: the authority has not answered yet.
    Ejecutar(QStringLiteral("UPDATE GVA43 SET FECHA_VTO = '29991231' WHERE T_DOC_DTE = '56'"));
    Ejecutar(QStringLiteral("UPDATE GVA38 SET RAZON_SOCI = 'Cliente Ocasional Ejemplo' WHERE N_COMP = "
                            "'A0330100000082'"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'S', ID_GVA116 = 1 WHERE N_COMP IN ('A0560100000007', "
                            "'A0330100000082')"));
    const std::vector<TDocumentoPorConocer> enviados = esperan();
    ASSERT_EQ(enviados.size(), 2u);
    EXPECT_TRUE(enviados[0].Enviado && enviados[1].Enviado);
    EXPECT_EQ(Cantidad(Conexion(), QStringLiteral("SELECT COUNT(*) FROM GVA114")), 0);

    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ESTADO_DE = 'S'"));
    TFiltroVentas f = demo::VentasDeMarzo();
    ASSERT_TRUE(ventas.GenerarLibroSiFalta(f));
    EXPECT_EQ(Cantidad(Conexion(), QStringLiteral("SELECT COUNT(*) FROM GVA115 WHERE N_COMP IN ('A0560100000007', "
                                                  "'A0330100000082')")),
              2);
    const QString xml = XmlDelLibro(Conexion(), QStringLiteral("GVA114"));
    EXPECT_TRUE(xml.contains(QStringLiteral("<TpoDoc>56</TpoDoc>"))) << xml.left(2000).toStdString();
    TFiltroVentas otra = demo::VentasDeMarzo();
    EXPECT_FALSE(ventas.GenerarLibroSiFalta(otra));
    EXPECT_EQ(Cantidad(Conexion(), QStringLiteral("SELECT COUNT(*) FROM GVA114")), 1);
    qputenv("TMPDIR", tmpAnterior);
}

// A document with no state (or a blank one) was never sent: the sales book waits for it as for one in "P" (the send
// run sends it), and so for a receipt never sent, whose totals the book declares; a document without its
// electronic-data row, which no run sends, is named with what the user must do. Once they are sent and accepted the
// book is made, holding them: nothing waits for good.
TEST_F(LibrosDemo, ElLibroDeVentasEsperaLoQueNuncaSeEnvioConSuMotivo)
{
    QTemporaryDir carpeta;
    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(carpeta.path()));
    CertificadoLibros consulta;
    TCertificadoActivo certificado{consulta, QStringLiteral("ANA"), true, false};
    Ejecutar(QStringLiteral("UPDATE GVA43 SET FECHA_VTO = '29991231' WHERE T_DOC_DTE = '33'"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = 1"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ESTADO_DE = 'P' AND N_COMP NOT IN "
                            "('A0330100000082', 'A0330100000083', 'B0390100000502')"));
    // An installation whose state column admits no state.
    Ejecutar(QStringLiteral("ALTER TABLE GVA12DE ALTER COLUMN ESTADO_DE DROP NOT NULL"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = NULL WHERE N_COMP = 'A0330100000082'"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = ' ' WHERE N_COMP = 'A0330100000083'"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = NULL WHERE N_COMP = 'B0390100000502'"));
    Ejecutar(QStringLiteral("DELETE FROM GVA12DE WHERE N_COMP = 'A0330100000081'"));
    TdmLibroVentas ventas(Conexion());
    demo::EmisorDeLibros(ventas, certificado);
    QStringList nombrados;
    try {
        TFiltroVentas f = demo::VentasDeMarzo();
        ventas.GenerarLibroSiFalta(f);
        ADD_FAILURE() << "the book was made";
    } catch (const EEstadosPorConocer& e) {
        for (const TDocumentoPorConocer& d : e.Documentos())
            nombrados << TextoDocumentoConEstado(d);
    }
    EXPECT_EQ(nombrados,
              (QStringList{QStringLiteral("FAC A0330100000081 (33): no enviado al SII (") +
                               MotivoSinRegistroElectronico + u')',
                           QStringLiteral("FAC A0330100000082 (33): no enviado al SII"),
                           QStringLiteral("FAC A0330100000083 (33): no enviado al SII"),
                           QStringLiteral("BOL B0390100000502 (39): no enviado al SII (no tiene asociada una "
                                          "autorización de folios (CAF): cárguela en su talonario)")}));
    EXPECT_EQ(Cantidad(Conexion(), QStringLiteral("SELECT COUNT(*) FROM GVA114")), 0);

    // Sent and accepted (the electronic-data row given back): the book is made once, holding them.
    Ejecutar(
        QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, IND_SERVIC, SIN_DETALLE_ARTIC) "
                       "VALUES (1, 'FAC', 'A0330100000081', 'A', 0, 0)"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A', ID_GVA116 = 1 WHERE N_COMP IN ('A0330100000082', "
                            "'A0330100000083', 'B0390100000502')"));
    TFiltroVentas f = demo::VentasDeMarzo();
    ASSERT_TRUE(ventas.GenerarLibroSiFalta(f));
    EXPECT_EQ(Cantidad(Conexion(), QStringLiteral("SELECT COUNT(*) FROM GVA115 WHERE N_COMP IN ('A0330100000081', "
                                                  "'A0330100000082', 'A0330100000083', 'B0390100000502')")),
              4);
    qputenv("TMPDIR", tmpAnterior);
}

// A document of March the accepted March book does not hold (made after it: here, the debit note left out of it) is
// named by the month's step, never sent or accepted alike, with what to do (an adjustment book); the book is not made
// again.
TEST_F(LibrosDemo, UnDocumentoQueElLibroAceptadoNoDeclaraSeNombra)
{
    QTemporaryDir carpeta;
    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(carpeta.path()));
    CertificadoLibros consulta;
    TCertificadoActivo certificado{consulta, QStringLiteral("ANA"), true, false};
    Ejecutar(QStringLiteral("UPDATE GVA43 SET FECHA_VTO = '29991231'"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = 1, ESTADO_DE = 'A' WHERE ESTADO_DE = 'P'"));
    TdmLibroVentas ventas(Conexion());
    demo::EmisorDeLibros(ventas, certificado);
    TFiltroVentas f = demo::VentasDeMarzo();
    ASSERT_TRUE(ventas.GenerarLibroSiFalta(f));
    Ejecutar(QStringLiteral("UPDATE GVA114 SET ESTADO = 'A'"));
    TFiltroVentas otra = demo::VentasDeMarzo();
    EXPECT_FALSE(ventas.GenerarLibroSiFalta(otra));

    // The note made after the book, held back for its authorisation: named with its state and why.
    Ejecutar(QStringLiteral("DELETE FROM GVA115 WHERE N_COMP = 'A0560100000007'"));
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P', ID_GVA116 = NULL WHERE N_COMP = 'A0560100000007'"));
    const auto nombra = [&ventas] {
        TFiltroVentas g = demo::VentasDeMarzo();
        try {
            ventas.GenerarLibroSiFalta(g);
            ADD_FAILURE() << "nothing named";
        } catch (const ELibroAceptadoSinDocumentos& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(nombra(), TextoLibroAceptadoSinDocumentos({QStringLiteral(
                            "N/D A0560100000007 (56): no enviado al SII (no tiene asociada una autorización de "
                            "folios (CAF): cárguela en su talonario)")}));
    // Sent and accepted: named still, until an adjustment book declares it.
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A', ID_GVA116 = 1 WHERE N_COMP = 'A0560100000007'"));
    EXPECT_EQ(nombra(), TextoLibroAceptadoSinDocumentos({QStringLiteral("N/D A0560100000007 (56)")}));
    EXPECT_EQ(Cantidad(Conexion(), QStringLiteral("SELECT COUNT(*) FROM GVA114")), 1);
    qputenv("TMPDIR", tmpAnterior);
}

// The guides' book waits for a guide never sent, but never for the annulled one (it is never sent), which it declares
// as an annulled folio even when its customer lost his RUT: an annulled document is never refused.
TEST_F(LibrosDemo, LaGuiaAnuladaDeUnClienteSinRutSeDeclaraAnulada)
{
    QTemporaryDir carpeta;
    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(carpeta.path()));
    CertificadoLibros consulta;
    TCertificadoActivo certificado{consulta, QStringLiteral("ANA"), true, false};
    Ejecutar(QStringLiteral("UPDATE GVA14 SET CUIT = '' WHERE COD_CLIENT = 'C00002'"));
    Ejecutar(QStringLiteral("UPDATE STA14DE SET ESTADO_DE = 'A' WHERE N_COMP = 'R0520100000007'"));
    TdmLibroDespacho guias(Conexion(), false);
    demo::EmisorDeLibros(guias, certificado);
    TFiltroDespacho f = demo::GuiasDeMarzo();
    try {
        guias.GenerarLibroSiFalta(f);
        ADD_FAILURE() << "the book was made";
    } catch (const EEstadosPorConocer& e) {
        ASSERT_EQ(e.Documentos().size(), 1u);
        EXPECT_EQ(TextoDocumentoConEstado(e.Documentos().front()),
                  QStringLiteral("DEV R0520100000008 (52): no enviado al SII (no tiene asociada una autorización de "
                                 "folios (CAF): cárguela en su talonario)"));
    }
    EXPECT_EQ(Cantidad(Conexion(), QStringLiteral("SELECT COUNT(*) FROM STA40")), 0);

    Ejecutar(QStringLiteral("UPDATE STA14DE SET ESTADO_DE = 'A' WHERE N_COMP = 'R0520100000008'"));
    TFiltroDespacho otra = demo::GuiasDeMarzo();
    ASSERT_TRUE(guias.GenerarLibroSiFalta(otra));
    const QString xml = XmlDelLibro(Conexion(), QStringLiteral("STA40"));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Folio>10</Folio><Anulado>1</Anulado>"))) << xml.toStdString();
    EXPECT_EQ(Cantidad(Conexion(), QStringLiteral("SELECT COUNT(*) FROM STA41")), 3);
    qputenv("TMPDIR", tmpAnterior);
}

// A large sale (invoice 83 with 3,000,006,980 net, receipt 501 of 3,000,004,980) is declared whole in March's sales
// book: the invoice's own entry, its type's totals and the receipts' totals.
TEST_F(LibrosDemo, UnaVentaGrandeSeDeclaraEnteraEnElLibroDeVentas)
{
    QTemporaryDir carpeta;
    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(carpeta.path()));
    CertificadoLibros consulta;
    TCertificadoActivo certificado{consulta, QStringLiteral("ANA"), true, false};
    demo::VentaGrande(Conexion());
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ESTADO_DE = 'P'"));
    TdmLibroVentas ventas(Conexion());
    demo::EmisorDeLibros(ventas, certificado);
    TFiltroVentas f = demo::VentasDeMarzo();
    ASSERT_TRUE(ventas.GenerarLibroSiFalta(f));
    const QString xml = XmlDelLibro(Conexion(), QStringLiteral("GVA114")).remove(u'\r').remove(u'\n');
    // The electronic documents are declared in their type's totals: invoices 81, 82 and 83; the receipts 501, 502,
    // 503, 505 (10 at 950) and 506, the annulled 504 counted apart.
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<TotalesPeriodo><TpoDoc>33</TpoDoc><TotDoc>3</TotDoc><TotMntExe>12900</TotMntExe><TotMntNeto>3000122604"
        "</TotMntNeto><TotMntIVA>570023294</TotMntIVA><TotOtrosImp><CodImp>27</CodImp><TotMntImp>2376</TotMntImp>"
        "</TotOtrosImp><TotMntTotal>3570161174</TotMntTotal></TotalesPeriodo>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<TotalesPeriodo><TpoDoc>39</TpoDoc><TotDoc>6</TotDoc><TotAnulado>1</TotAnulado><TotMntExe>0</TotMntExe>"
        "<TotMntNeto>2521093066</TotMntNeto><TotMntIVA>479007684</TotMntIVA><TotMntTotal>3000100750</TotMntTotal>"
        "</TotalesPeriodo>")));
    qputenv("TMPDIR", tmpAnterior);
}
